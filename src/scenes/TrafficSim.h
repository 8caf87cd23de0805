#pragma once
// The town's traffic as numbers: vehicles on the lanes of a TrafficNetwork, each a distance along
// a link and a speed, moved by the intelligent driver model against whatever is ahead of it in its
// lane (the next vehicle, the player's bus, a stop line it may not cross yet). No scene objects:
// the manager behaviour (Traffic.h) copies the poses out, tests drive it on fixture roads.
//
// Junctions: a vehicle near the end of its lane asks to enter the connector it chose; it may when
// its light (if any) lets it and no other vehicle holds a conflicting connector of that junction
// (on it, committed to it, or with its tail still in it). At a junction without lights the one
// that has waited longest at its stop line goes first, and everybody gives way to the player's
// bus when it is in or about to enter the junction. Once committed, a vehicle drives through.
//
// A vehicle stopped behind the player's bus when the bus stands still pulls out into the oncoming
// lane and round it, but only when that lane is clear far enough both ways; a bus standing across
// the middle of the road is squeezed past on the kerb side where it leaves room; otherwise it waits.
// Cones standing in a lane (SetObstacles) are steered round the same way: drivers slow to a
// weave, and where the way round swings into the oncoming lane they take it only with that lane
// clear, else they wait short of the first cone; one kept waiting there a while by a stream that
// never thins is let through, the oncoming traffic stopping short of the stretch for it.
//
// A vehicle the bus runs into (Hit) stops with its hazard lights on, stands a few seconds and
// drives on. Walkers ask CrossingBlocked before stepping onto a zebra: a vehicle on the stripes,
// or one through the junction already committed to a way over them, is in their way.
//
// Deterministic: the same network, seed and steps give the same traffic, on every run.
//
// Index
//   IdmParams, IdmAcceleration   the car-following model
//   TrafficVehicle, RoadUser      a vehicle; the player's bus as traffic sees it
//   TrafficSignal                 the indicators a vehicle shows
//   PathAhead                     what a driver on a path must stop or slow for
//   CrossingZone                  a zebra's striped band, as walkers cross it
//   TrafficSim                    spawning, stepping, lights, obstacles, queries
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/Math.h"
#include "platform/Random.h"
#include "scenes/TrafficNetwork.h"

struct IdmParams {
    float desiredSpeed = 12.5f;  // m/s on a free road
    float timeHeadway = 1.4f;    // s
    float minGap = 2.0f;         // m, bumper to bumper at a standstill
    float maxAccel = 1.5f;       // m/s^2
    float comfortDecel = 2.0f;   // m/s^2
};

constexpr float kNothingAhead = std::numeric_limits<float>::infinity();

// dv/dt for a vehicle at speed with a leader gap metres ahead (bumper to bumper) moving at
// leaderSpeed; gap kNothingAhead for a free road. Never above maxAccel; strongly negative when
// closing too fast, so a follower stops short of what it follows.
float IdmAcceleration(const IdmParams& p, float speed, float desiredSpeed, float gap, float leaderSpeed);

enum class TrafficKind { Car, Van, Bus };

struct TrafficVehicle {
    TrafficKind kind = TrafficKind::Car;
    float length = 4.3f, width = 1.8f, height = 1.45f;
    IdmParams idm;
    int link = -1;
    float s = 0;       // metres along link, of the vehicle's middle
    float speed = 0;   // m/s along the lane
    int nextLink = -1;
    int prevLink = -1;
    bool committed = false;  // may enter the junction at the end of its lane
    float waitingFor = 0;    // seconds stopped at a stop line
    float stoppedFor = 0;    // seconds at a standstill, whatever held it
    // Passing a stopped bus: metres to the left of the lane centre, and the stretch of lane the
    // pass takes (from, to: distances along the lane).
    float sideOffset = 0;
    bool passing = false;
    float passEnd = 0;
    float passSide = 0;  // the offset the pass swings to: the oncoming lane, or (< 0) the kerb side
    // Round cones through the oncoming lane: the lane and stretch it is committed to, or -1.
    int detourLink = -1, detourStretch = -1;
    // Waiting short of such a stretch for the oncoming lane alone: which one, and for how long
    // at a standstill. After a while the oncoming traffic gives way to it (yielding, while it does).
    int awaitsLink = -1, awaitsStretch = -1;
    float awaitedFor = 0;
    bool yielding = false;
    float hazardFor = 0;  // seconds still to stand after the bus hit it; hazard lights while > 0
    float accel = 0;      // m/s^2 of the last step: brake lights
    engine::Vector3 position;
    engine::Vector3 forward = engine::Vector3::Forward();
    int hint = 0;  // sampling cursor on link
    float ahead = kNothingAhead;  // gap to what held it at the last step, for tests and the HUD
};

enum class TrafficSignal { None, Left, Right, Hazard };

// The player's bus: a box on the ground, moving.
struct RoadUser {
    bool present = false;
    engine::Vector3 position;
    engine::Vector3 forward = engine::Vector3::Forward();
    engine::Vector3 velocity;
    float halfLength = 6, halfWidth = 1.3f;
};

struct PathAhead {
    enum class Cause { Nothing, Vehicle, Light, Junction };
    Cause cause = Cause::Nothing;
    float gap = kNothingAhead;  // metres from the driver's front to where it must stop
    float speed = 0;            // of what is there, along the path
};

struct CrossingZone {
    engine::Vector3 center;   // on the road's centre line
    engine::Vector3 across;   // unit, horizontal, from one kerb to the other
    float halfLength = 6;     // kerb to kerb, halved
    float halfWidth = 1.5f;   // of the striped band, along the road
};

class TrafficSim {
public:
    explicit TrafficSim(const TrafficNetwork& network, std::uint64_t seed = 1);

    // Up to count vehicles of mixed kinds on random lanes, none within clearRadius of any of the
    // points in keepClear (where the bus starts). Returns how many were placed.
    int Spawn(int count, const std::vector<engine::Vector3>& keepClear = {}, float clearRadius = 0);
    // One vehicle at s along a link, for fixtures. Returns its index.
    int Add(TrafficKind kind, int link, float s, float speed = 0);
    TrafficVehicle& vehicle(int index) { return vehicles_[static_cast<size_t>(index)]; }
    const std::vector<TrafficVehicle>& vehicles() const { return vehicles_; }
    const TrafficNetwork& network() const { return net; }

    void SetBus(const RoadUser& bus);
    // A pedestrian crossing over a road next to a junction (a road graph node and edge); nobody
    // enters a way through that junction over that road while it is occupied. Returns its index.
    int AddCrossing(int node, int edge);
    // The same with the band walkers use, so CrossingBlocked can answer for it.
    int AddCrossing(int node, int edge, const CrossingZone& zone);
    void SetCrossingOccupied(int crossing, bool occupied);
    // A vehicle is on the crossing's band, or will be without stopping: committed to (or driving)
    // a way through the junction that runs over it. Vehicles not yet committed stop for walkers.
    bool CrossingBlocked(int crossing) const;

    // Things standing on the road that traffic must not drive into (the level's cones), replacing
    // any before. Each lane with some in it gets, for each kind of vehicle, a way round them.
    void SetObstacles(const std::vector<engine::Vector3>& points, float radius = 0.35f);
    // Metres left of the lane centre a vehicle of that kind drives at s along a link.
    float DetourOffset(int link, TrafficKind kind, float s) const;
    // The bus ran into vehicle i (or it into the bus): it stops, hazard lights on, stands a
    // while and then drives on.
    void Hit(int index);
    TrafficSignal Signal(int index) const;
    // dt seconds of game time (0 does nothing).
    void Step(float dt);

    double time() const { return time_; }
    LightColor Light(int approach) const { return net.Light(approach, time_); }
    // Times the bus's middle crossed a stop line at red, and the sim time of the last one.
    int redLightsRun() const { return redLightsRun_; }
    double lastRedLightRun() const { return lastRedLight_; }

    // For a driver following a dense path (points with distances along it) whose middle stands at
    // path[from]: the nearest traffic vehicle on the path within range, the nearest stop line on it
    // at red (or at amber while there is room to stop), or the entry of a junction a traffic
    // vehicle holds across the driver's way through it.
    PathAhead Ahead(const std::vector<engine::Vector3>& path, const std::vector<float>& along, size_t from,
                    const RoadUser& driver, float range) const;

    // For a driver about to pull out over the centre line: lane is its own lane's centre (in its
    // direction of travel, with distances along it) and [from, to] the part of it alongside which
    // it will be in the oncoming lane. Seconds before the first vehicle coming the other way has
    // its front at to; 0 with one in the stretch already; kNothingAhead when nobody comes within
    // range metres beyond it.
    float OncomingArrival(const std::vector<engine::Vector3>& lane, const std::vector<float>& along, float from, float to,
                          float range) const;

    static IdmParams ParamsFor(TrafficKind kind);
    // Length, width and height of v's kind.
    static void SizeFor(TrafficVehicle& v);
    static constexpr float kHitStandSeconds = 6;
    static constexpr float kMaxBrake = 9.0f;     // m/s^2 the model may ask for at worst
    static constexpr float kStopLineGap = 1.0f;  // a stopped vehicle's front short of its line
    // Seconds a driver waits at the front, short of cones, before the oncoming lane gives way to it.
    static constexpr float kDetourPatience = 8;

private:
    // Where a vehicle of one kind leaves its lane's centre line for cones, and by how much.
    struct Stretch {
        float from = 0, to = 0;      // along the link
        bool oncoming = false;       // the way round takes the vehicle over the centre line
        float overFrom = 0, overTo = 0;  // the part of it that does
    };
    struct Detour {
        std::vector<float> offset;  // metres left of the lane centre, per point of the link
        std::vector<float> speed;   // m/s the swing allows there (huge where it is straight)
        std::vector<Stretch> stretches;
    };
    struct CrossingWay {
        int connector = -1;
        float to = 0;  // along it, where a vehicle's body has left the band
    };
    // Light and Blocked (no room to leave the junction) are everybody's wait and earn no turn.
    enum class Entry { Go, Light, GiveWay, Blocked };
    void Order();
    float Plan(int i, float& room);
    void Move(int i, float dt, float accel, float room);
    void Enter(TrafficVehicle& v, int link);
    int ChooseNext(int lane);
    Entry MayEnter(int i, int connector, float toLine);
    bool Holds(const TrafficVehicle& v, int junction, int& connector) const;
    // Gap from a vehicle's front to the bus along its own path, or kNothingAhead.
    float BusAhead(const TrafficVehicle& v, float range, float& busSpeed) const;
    engine::Vector3 PointFrom(const TrafficVehicle& v, float offset, engine::Vector3* direction = nullptr) const;
    // A pass round what holds vehicle i gap metres ahead (the bus, or a vehicle nose to nose).
    void UpdatePassing(int i, const RoadUser* held, float gap);
    static void Reach(const TrafficVehicle& v, const RoadUser& box, float& lowest, float& highest);
    static RoadUser AsRoadUser(const TrafficVehicle& o);
    const Detour* DetourOf(int link, TrafficKind kind) const;
    // DetourOffset with the link's segment under s known.
    float DetourShift(int link, TrafficKind kind, float s, int segment) const;
    // Plans the way round the cones ahead: a slower desired speed, and a stop short of a stretch
    // through the oncoming lane until it is clear. True when the stop is at this lane's stop line
    // (the stretch starts too close past the junction to wait in front of it).
    bool PlanDetour(int i, float& desired, float& a, float& roomOut);
    // Nobody in the oncoming lane, nor the bus, over [from, to] of a lane vehicle i drives next,
    // nor near enough beyond it to be there before i is through.
    // onlyOncoming: set when the one thing in the way is traffic in the oncoming lane.
    bool OncomingClear(int i, int lane, float from, float to, bool* onlyOncoming = nullptr) const;
    // Where vehicle i, in the oncoming lane of a patient driver's stretch, stops to let it through.
    void GiveWayRoundCones(int i, float& gap, float& leaderSpeed);
    void UpdateBusJunction();
    void CountRedLights();

    struct ZebraCrossing {
        int junction = -1;
        int edge = -1;
        bool occupied = false;
        bool hasZone = false;
        CrossingZone zone;
        std::vector<CrossingWay> ways;  // connectors of the junction that run over the band
    };

    const TrafficNetwork& net;
    engine::Random random;
    std::vector<ZebraCrossing> crossings;
    std::vector<TrafficVehicle> vehicles_;
    std::vector<int> order;        // vehicles sorted by (link, s)
    std::vector<int> rank;         // place of each vehicle in order
    std::vector<int> firstOnLink;  // place in order of the rearmost vehicle per link, or -1
    std::vector<float> accel, room;
    // What this step does to each vehicle's waitingFor, applied when it moves.
    enum WaitChange : std::uint8_t { kWaitKeep, kWaitEarn, kWaitReset };
    std::vector<WaitChange> waitChange;
    std::vector<int> outOfLane;    // vehicles passing the bus or committed round cones, this step
    std::vector<int> patient;      // vehicles the oncoming lane gives way to round cones, this step
    std::vector<Detour> detours;
    std::vector<int> detourAt;     // per link and kind, index into detours or -1 (empty: none)
    RoadUser bus;
    engine::Vector3 lastBusPosition;
    bool hadBus = false;
    int busJunction = -1;  // the junction traffic gives way to the bus at
    double time_ = 0;
    float stepDt = 0;
    int redLightsRun_ = 0;
    double lastRedLight_ = -1;
};

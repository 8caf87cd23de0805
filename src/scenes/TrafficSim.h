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
// lane and round it, but only when that lane is clear far enough both ways; otherwise it waits.
//
// Deterministic: the same network, seed and steps give the same traffic, on every run.
//
// Index
//   IdmParams, IdmAcceleration   the car-following model
//   TrafficVehicle, RoadUser      a vehicle; the player's bus as traffic sees it
//   PathAhead                     what a driver on a path must stop or slow for
//   TrafficSim                    spawning, stepping, lights, queries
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
    engine::Vector3 position;
    engine::Vector3 forward = engine::Vector3::Forward();
    int hint = 0;  // sampling cursor on link
    float ahead = kNothingAhead;  // gap to what held it at the last step, for tests and the HUD
};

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
    void SetCrossingOccupied(int crossing, bool occupied);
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

    static IdmParams ParamsFor(TrafficKind kind);

private:
    enum class Entry { Go, Light, GiveWay };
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
    void UpdatePassing(int i, bool heldByBus, float busGap);
    void UpdateBusJunction();
    void CountRedLights();

    struct ZebraCrossing {
        int junction = -1;
        int edge = -1;
        bool occupied = false;
    };

    const TrafficNetwork& net;
    engine::Random random;
    std::vector<ZebraCrossing> crossings;
    std::vector<TrafficVehicle> vehicles_;
    std::vector<int> order;        // vehicles sorted by (link, s)
    std::vector<int> rank;         // place of each vehicle in order
    std::vector<int> firstOnLink;  // place in order of the rearmost vehicle per link, or -1
    std::vector<float> accel, room;
    RoadUser bus;
    engine::Vector3 lastBusPosition;
    bool hadBus = false;
    int busJunction = -1;  // the junction traffic gives way to the bus at
    double time_ = 0;
    float stepDt = 0;
    int redLightsRun_ = 0;
    double lastRedLight_ = -1;
};

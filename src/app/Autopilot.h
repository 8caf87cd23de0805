#pragma once
// The built-in driver. It plays like a player: it looks where the guidance arrow points and where
// the bus stands, plans a drive over the town's roads, and works the pedals and the wheel through
// the vehicle controller's programmatic input. It never moves the bus itself and never writes
// game state; the one control it presses besides the pedals is the pick-up reminder's close
// button, as a player would.
//
// Index
//   RouteDriver   drives one vehicle to one point: plan, lane following, speed for bends and
//                 for the stop, stuck detection and recovery (reverse, re-plan)
//   Autopilot     the mission: to the arrow's target, hold while boarding, on to the destination
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Vehicle.h"
#include "scenes/RoadGraph.h"
#include "scenes/TrafficSim.h"

namespace engine {
class SceneObject;
}
class GamePlayUI;
class TrafficManager;
class TrafficSim;

struct DriverTuning {
    float cruiseKmh = 42;       // on straight roads
    float lateralAccel = 1.8f;  // m/s^2 allowed in bends
    float brakeAccel = 2.6f;    // m/s^2 planned for slowing down
    float lookaheadMin = 4.5f;    // m, steering look-ahead at a standstill
    float lookaheadPerMps = 0.55f;
    float lookaheadMax = 16;
    float arriveRadius = 1.2f;  // m from the goal counts as there
    float offRouteReplan = 9;   // m from the path: plan again
    float stuckSeconds = 2.0f;  // asking to move but not moving for this long
    float reverseSeconds = 1.6f;
    // Following traffic: a bus keeps more room than a car.
    float headwaySeconds = 1.6f;
    float minGap = 3.5f;        // m, bumper to bumper at a standstill
    // Pulling out over the centre line round cones: only with this many seconds to spare before
    // anybody coming the other way gets there, the pass timed from a standstill behind them.
    float passMarginSeconds = 2.0f;
    float passAccel = 1.2f;     // m/s^2 assumed pulling out
    float passSpeed = 9.0f;     // m/s assumed through the stretch
    // Out round cones and met nose to nose by somebody who cannot get by either: after this long
    // standing there it backs into its own lane behind the cones and lets them through.
    float standoffSeconds = 4.0f;
    float backOutSeconds = 14.0f;  // the longest it backs before looking again
};

class RouteDriver {
public:
    enum class State { Idle, Driving, Arrived, Reversing };

    explicit RouteDriver(const RoadGraph& roads, DriverTuning tuning = {});

    // A new goal: plans from where the car stands the next time it is driven. With noseMetres,
    // the car's nose (that far ahead of its origin) is what must reach the goal: it pulls up on
    // its lane abreast of the goal, stopping short by that much, as a bus comes up to a stop.
    void SetGoal(const engine::Vector3& goal, float noseMetres = 0);
    // Things standing on the road (cones) that the planned path steers round.
    void SetObstacles(std::vector<engine::Vector3> points) { obstacles = std::move(points); }
    void Clear();
    // One frame of dt seconds of game time: reads the car, sets its input.
    State Drive(engine::VehicleController& car, float dt);
    // Brakes to a stop and stays there.
    static void Hold(engine::VehicleController& car);
    // The town's traffic to keep a gap to and give way to (none: an empty town).
    void SetTraffic(const TrafficSim* sim) { traffic = sim; }

    State state() const { return state_; }
    bool HasGoal() const { return hasGoal; }
    const engine::Vector3& goal() const { return goal_; }
    const std::vector<engine::Vector3>& path() const { return path_; }
    int plans() const { return plans_; }
    int recoveries() const { return recoveries_; }
    // Frames in which traffic (a vehicle, a light, a junction) held the speed down.
    int trafficHolds() const { return trafficHolds_; }
    // Frames in which it waited short of cones for the oncoming lane to clear.
    int passWaits() const { return passWaits_; }
    // Times it backed out of a stretch round cones to let an oncoming driver by.
    int backOuts() const { return backOuts_; }
    // Metres left along the path from the nearest point.
    float RemainingDistance() const;
    // How far the car stood from its path when last driven.
    float crossTrack() const { return crossTrack_; }

private:
    void Plan(const engine::VehicleController& car);
    void Advance(const engine::Vector3& position);
    void FindPasses(float halfWidth);
    float TargetSpeed(float speed) const;
    float TrafficSpeed(const engine::VehicleController& car, float speed, float target);
    // Where the planned way round cones crosses the centre line: wait short of it until the
    // oncoming lane leaves time to pass.
    float PassSpeed(const engine::VehicleController& car, float speed, float target);
    // Backing along the path to behind the stretch's swing; false once there (or out of time).
    bool BackOut(engine::VehicleController& car, float dt);
    engine::Vector3 LookaheadPoint(float distance) const;

    const RoadGraph& roads;
    DriverTuning tuning;
    const TrafficSim* traffic = nullptr;
    State state_ = State::Idle;
    bool hasGoal = false;
    bool needsPlan = false;
    engine::Vector3 goal_;
    float nose = 0;
    std::vector<engine::Vector3> path_;
    std::vector<engine::Vector3> obstacles;
    std::vector<float> along;  // metres from the path's start, per point
    // Stretches of the path out over the centre line (round cones), in metres along it: where the
    // swing out begins, where the body is over the line, and where it is back.
    struct PassStretch {
        float swingFrom = 0, overFrom = 0, overTo = 0;
        float laneFrom = 0, laneTo = 0;  // the same stretch along the unshifted lane
        bool committed = false;
    };
    std::vector<PassStretch> passes;
    std::vector<engine::Vector3> lane_;  // the path before it was steered round cones
    std::vector<float> laneAlong_;
    PathAhead lastAhead_;
    int passWaits_ = 0;
    int outOnPass_ = -1;        // the stretch it is out over the line on, if any
    int backingOutOf_ = -1;     // the stretch it is backing out of
    float standoffFor = 0;
    int backOuts_ = 0;
    size_t index = 0;          // nearest path point
    float stuckFor = 0;
    float reverseFor = 0;
    float reverseSteer = 0;
    float lastSteer = 0;
    float crossTrack_ = 0;
    int plans_ = 0;
    int recoveries_ = 0;
    int trafficHolds_ = 0;
};

// Fed by the engine in step 1 of each frame while added as a driver (Engine::AddDriver).
class Autopilot : public engine::InputDriver {
public:
    enum class Phase { Idle, ToTarget, Holding, Finished };

    explicit Autopilot(const RoadGraph& roads, DriverTuning tuning = {});
    ~Autopilot() override;

    // One frame of dt seconds of game time. Drives GameManager::player's vehicle.
    void Update(float dt);
    void Drive(float scaledDelta) override { Update(scaledDelta); }
    // Takes its hands off: clears the programmatic input of the vehicle it drove.
    void Release();

    Phase phase() const { return phase_; }
    const RouteDriver& driver() const { return driver_; }
    int remindersClosed() const { return reminders; }

private:
    RouteDriver driver_;
    Phase phase_ = Phase::Idle;
    engine::Handle<engine::SceneObject> target;
    engine::Handle<engine::VehicleController> car;
    engine::Handle<GamePlayUI> hud;
    engine::Handle<TrafficManager> traffic;
    int reminders = 0;
};

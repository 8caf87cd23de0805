#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "gameplay/GamePlayUI.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Player.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "scenes/Traffic.h"
#include "scenes/LaneDetour.h"

using engine::Vector3;

// Index
//   --- Geometry helpers ---
//   --- RouteDriver ---
//   --- Autopilot ---

namespace {

// --- Geometry helpers ---

constexpr float kHardPassBrake = 4.0f;  // m/s^2: harder than this to stop short of the line, it goes

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
float FlatDistance(const Vector3& a, const Vector3& b) { return Flat(a - b).Magnitude(); }

// Signed heading change from a to b in degrees, -180..180, positive to the right.
float TurnBetween(float fromDeg, float toDeg)
{
    float d = std::fmod(toDeg - fromDeg + 540.0f, 360.0f) - 180.0f;
    return d;
}

struct Axles {
    float front = 0, rear = 0;  // along the vehicle's z
};

Axles AxlesOf(const engine::VehicleSettings& s)
{
    Axles a;
    float steerSum = 0, rearSum = 0;
    int steerCount = 0, rearCount = 0;
    for (const engine::WheelSettings& w : s.wheels) {
        if (w.steer) {
            steerSum += w.position.z;
            ++steerCount;
        } else {
            rearSum += w.position.z;
            ++rearCount;
        }
    }
    a.front = steerCount ? steerSum / static_cast<float>(steerCount) : s.chassisSize.z * 0.3f;
    a.rear = rearCount ? rearSum / static_cast<float>(rearCount) : -s.chassisSize.z * 0.3f;
    if (a.front - a.rear < 1.0f) a.rear = a.front - 1.0f;
    return a;
}

// The controller's lock at a speed: full up to kSteerFadeStartKmh, narrowing to the high-speed
// lock at top speed.
float MaxSteerDeg(const engine::VehicleSettings& s, float speedKmh)
{
    const float v = std::abs(speedKmh);
    if (v <= engine::kSteerFadeStartKmh || s.topSpeedKmh <= engine::kSteerFadeStartKmh) return s.maxSteerLowSpeedDeg;
    const float t = std::min(1.0f, (v - engine::kSteerFadeStartKmh) / (s.topSpeedKmh - engine::kSteerFadeStartKmh));
    return s.maxSteerLowSpeedDeg + (s.maxSteerHighSpeedDeg - s.maxSteerLowSpeedDeg) * t;
}

// Distance from p to the path's segments either side of point i.
float CrossTrack(const std::vector<Vector3>& path, size_t i, const Vector3& p)
{
    auto toSegment = [&](const Vector3& a, const Vector3& b) {
        const Vector3 ab = Flat(b - a), ap = Flat(p - a);
        const float len2 = ab.SqrMagnitude();
        const float t = len2 > 1e-6f ? std::clamp(Vector3::Dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
        return (ap - ab * t).Magnitude();
    };
    float best = FlatDistance(path[i], p);
    if (i > 0) best = std::min(best, toSegment(path[i - 1], path[i]));
    if (i + 1 < path.size()) best = std::min(best, toSegment(path[i], path[i + 1]));
    return best;
}

}  // namespace

// --- RouteDriver ---

RouteDriver::RouteDriver(const RoadGraph& roads_, DriverTuning tuning_) : roads(roads_), tuning(tuning_) {}

void RouteDriver::SetGoal(const Vector3& goal, float noseMetres)
{
    goal_ = Flat(goal);
    nose = std::max(0.0f, noseMetres);
    hasGoal = true;
    needsPlan = true;
    state_ = State::Driving;
}

void RouteDriver::Clear()
{
    hasGoal = false;
    needsPlan = false;
    path_.clear();
    along.clear();
    state_ = State::Idle;
}

void RouteDriver::Hold(engine::VehicleController& car)
{
    engine::VehicleInput in;
    in.brake = 1;
    in.handbrake = std::abs(car.speedKmh()) < 2.0f;
    car.SetProgrammaticInput(in);
}

void RouteDriver::Plan(const engine::VehicleController& car)
{
    const engine::Transform& t = car.transform();
    const Vector3 position = Flat(t.position());
    const Route route = roads.Plan(position, HeadingOf(t.forward()), goal_);
    path_.clear();
    lane_.clear();
    passes.clear();
    const float halfWidth = car.settings.chassisSize.x * 0.5f;
    if (route.found) {
        path_ = route.lane;
        DetourShape shape;
        shape.halfWidth = halfWidth;
        shape.halfLength = car.settings.chassisSize.z * 0.5f;
        if (SteerClear(path_, obstacles, shape) > 0) lane_ = route.lane;
    }
    // The goal itself is the last point: triggers sit where the bus should stop, which need not
    // be the lane centre. A goal off every road is driven to in a straight line. A nose-first
    // goal (a stop across the road) is met on the lane, which ends abreast of it.
    if (path_.empty()) path_.push_back(position);
    else if (nose > 0) goal_ = path_.back();
    const Vector3 end = path_.back();
    const float gap = FlatDistance(end, goal_);
    const int steps = static_cast<int>(gap);
    for (int i = 1; i <= steps; ++i) path_.push_back(Vector3::Lerp(end, goal_, static_cast<float>(i) / (gap + 1e-3f)));
    if (FlatDistance(path_.back(), goal_) > 1e-3f) path_.push_back(goal_);

    along.assign(path_.size(), 0);
    for (size_t i = 1; i < path_.size(); ++i) along[i] = along[i - 1] + FlatDistance(path_[i - 1], path_[i]);
    FindPasses(halfWidth);
    index = 0;
    needsPlan = false;
    stuckFor = 0;
    ++plans_;
}

void RouteDriver::FindPasses(float halfWidth)
{
    laneAlong_.assign(lane_.size(), 0);
    for (size_t i = 1; i < lane_.size(); ++i) laneAlong_[i] = laneAlong_[i - 1] + FlatDistance(lane_[i - 1], lane_[i]);
    // Metres left of the lane's centre at each point of the way round.
    auto left = [&](size_t i) {
        const Vector3 d = Flat(lane_[std::min(i + 1, lane_.size() - 1)] - lane_[i == 0 ? 0 : i - 1]).Normalized();
        return Vector3::Dot(Flat(path_[i] - lane_[i]), {-d.z, 0, d.x});
    };
    const float line = roads.lane.offset + 0.1f;
    for (size_t i = 0; i < lane_.size(); ++i) {
        if (left(i) + halfWidth <= line) continue;
        size_t start = i;
        while (start > 0 && left(start - 1) > 0.02f) --start;
        size_t end = i;
        while (end + 1 < lane_.size() && left(end + 1) + halfWidth > line) ++end;
        PassStretch p;
        p.swingFrom = along[start];
        p.overFrom = along[i];
        p.overTo = along[end];
        p.laneFrom = laneAlong_[i];
        p.laneTo = laneAlong_[end];
        passes.push_back(p);
        i = end;
    }
}

float RouteDriver::RemainingDistance() const
{
    if (path_.empty()) return 0;
    return along.back() - along[std::min(index, along.size() - 1)];
}

void RouteDriver::Advance(const Vector3& position)
{
    // The nearest point, searched a little way ahead so a path that passes close to itself (a
    // loop round a block) is never cut short.
    float best = FlatDistance(position, path_[index]);
    const size_t last = std::min(path_.size(), index + 40);
    for (size_t i = index + 1; i < last; ++i) {
        const float d = FlatDistance(position, path_[i]);
        if (d < best) {
            best = d;
            index = i;
        }
    }
}

Vector3 RouteDriver::LookaheadPoint(float distance) const
{
    const float want = along[index] + distance;
    auto it = std::lower_bound(along.begin() + static_cast<long>(index), along.end(), want);
    if (it == along.end()) return path_.back();
    const size_t i = static_cast<size_t>(it - along.begin());
    if (i == 0) return path_[0];
    const float span = along[i] - along[i - 1];
    const float t = span > 1e-4f ? (want - along[i - 1]) / span : 1.0f;
    return Vector3::Lerp(path_[i - 1], path_[i], t);
}

float RouteDriver::TargetSpeed(float speed) const
{
    float target = tuning.cruiseKmh / 3.6f;
    // Every bend within braking reach caps the speed now at what still allows slowing to its own
    // limit in time.
    const float reach = speed * speed / (2 * tuning.brakeAccel) + 20.0f;
    const float start = along[index];
    for (size_t i = index + 1; i + 1 < path_.size() && along[i] - start < reach; ++i) {
        const Vector3 a = path_[i] - path_[i - 1], b = path_[i + 1] - path_[i];
        const float len = 0.5f * (a.Magnitude() + b.Magnitude());
        if (len < 1e-3f) continue;
        const float turn = std::abs(TurnBetween(HeadingOf(a), HeadingOf(b))) * engine::kDeg2Rad;
        if (turn < 1e-4f) continue;
        const float radius = len / turn;
        const float bend = std::sqrt(tuning.lateralAccel * radius);
        const float d = along[i] - start;
        target = std::min(target, std::sqrt(bend * bend + 2 * tuning.brakeAccel * d));
    }
    // And the stop at the end of the path, where the nose is to be.
    const float toEnd = std::max(0.0f, RemainingDistance() - 0.5f - nose);
    target = std::min(target, std::sqrt(2 * tuning.brakeAccel * toEnd) + 0.3f);
    return target;
}

float RouteDriver::TrafficSpeed(const engine::VehicleController& car, float speed, float target)
{
    if (!traffic || path_.size() < 2) return target;
    RoadUser me;
    me.present = true;
    me.position = car.transform().position();
    me.forward = car.transform().forward();
    if (const engine::RigidBody* body = car.object().GetComponent<engine::RigidBody>()) me.velocity = body->velocity();
    me.halfLength = car.settings.chassisSize.z * 0.5f;
    me.halfWidth = car.settings.chassisSize.x * 0.5f;
    const float range = std::max(45.0f, speed * speed / (2 * tuning.brakeAccel) + 30);
    const PathAhead ahead = traffic->Ahead(path_, along, index, me, range);
    if (ahead.cause == PathAhead::Cause::Nothing) return target;
    // The driver model for the gap; the braking curve so a stop line is met at walking pace.
    IdmParams idm;
    idm.desiredSpeed = std::max(target, 0.1f);
    idm.timeHeadway = tuning.headwaySeconds;
    idm.minGap = tuning.minGap;
    idm.maxAccel = 1.2f;
    idm.comfortDecel = tuning.brakeAccel;
    const float gap = ahead.cause == PathAhead::Cause::Vehicle ? ahead.gap : ahead.gap + tuning.minGap - 0.5f;
    const float a = IdmAcceleration(idm, speed, target, gap, ahead.speed);
    const float room = std::max(0.0f, gap - tuning.minGap);
    float limited = std::min(target, std::sqrt(ahead.speed * ahead.speed + 2 * tuning.brakeAccel * room));
    if (a < 0) limited = std::min(limited, std::max(0.0f, speed + a));
    if (room < 0.3f && ahead.speed < 0.5f) limited = 0;
    if (limited < target - 0.1f) ++trafficHolds_;
    lastAhead_ = ahead;
    return limited;
}

float RouteDriver::PassSpeed(const engine::VehicleController& car, float speed, float target)
{
    if (!traffic || passes.empty()) return target;
    const float half = car.settings.chassisSize.z * 0.5f;
    const float middle = along[index], front = middle + half;
    outOnPass_ = -1;
    for (PassStretch& p : passes) {
        if (middle > p.overTo) continue;  // back in its lane
        // Already out over the line (a plan made there, or let through): on through, as a driver
        // who has pulled out does.
        if (p.committed || front > p.overFrom - 0.5f) {
            p.committed = true;
            if (front > p.swingFrom) outOnPass_ = static_cast<int>(&p - passes.data());
            return target;
        }
        const float stopAt = front < p.swingFrom - 0.5f ? p.swingFrom : p.overFrom - 1.0f;
        const float room = std::max(0.0f, stopAt - front);
        // Planned gentler than a stop at a light: the bus's brakes answer late, and pulling out
        // round the first cone is no place to overshoot.
        const float brake = 0.6f * tuning.brakeAccel;
        if (room > speed * speed / (2 * brake) + 20) return target;  // not there yet
        // The time it takes to be back in its lane, pulling out from where it is, against the
        // time before anybody coming the other way reaches the stretch.
        const float distance = p.overTo + half - middle;  // until the tail is back in
        const float v0 = std::max(0.0f, speed), vmax = std::max(tuning.passSpeed, v0);
        const float rampTime = (vmax - v0) / tuning.passAccel, rampDistance = 0.5f * (v0 + vmax) * rampTime;
        const float through = distance <= rampDistance
                                  ? (std::sqrt(v0 * v0 + 2 * tuning.passAccel * distance) - v0) / tuning.passAccel
                                  : rampTime + (distance - rampDistance) / vmax;
        const float need = through + tuning.passMarginSeconds;
        const float arrival = traffic->OncomingArrival(lane_, laneAlong_, p.laneFrom, p.laneTo, 13 * need + 30);
        // And room to get back in: nobody standing in its lane just past the stretch.
        const bool queued = lastAhead_.cause == PathAhead::Cause::Vehicle && lastAhead_.speed < 1.0f &&
                            front + lastAhead_.gap < p.overTo + half + tuning.minGap;
        // Looked at again every frame until it pulls out: what comes into view on the way up to
        // the works still counts. Too late to stop short of the line without braking hard, it goes.
        if (arrival > need && !queued) return target;
        if (arrival > 0 && room < speed * speed / (2 * kHardPassBrake)) {
            p.committed = true;
            return target;
        }
        ++passWaits_;
        if (room < 0.3f) return 0;
        return std::min(target, std::sqrt(2 * brake * room));
    }
    return target;
}

RouteDriver::State RouteDriver::Drive(engine::VehicleController& car, float dt)
{
    if (!hasGoal) {
        Hold(car);
        return state_ = State::Idle;
    }
    const engine::Transform& t = car.transform();
    const Vector3 position = Flat(t.position());
    const Vector3 forward = Flat(t.forward()).Normalized();
    const float speed = car.speedKmh() / 3.6f;
    const engine::VehicleSettings& settings = car.settings;

    if (state_ == State::Reversing && backingOutOf_ >= 0) {
        if (BackOut(car, dt)) return state_;
        state_ = State::Driving;
    } else if (state_ == State::Reversing) {
        reverseFor -= dt;
        engine::VehicleInput in;
        in.throttle = -0.6f;
        in.steer = reverseSteer;
        car.SetProgrammaticInput(in);
        if (reverseFor > 0) return state_;
        needsPlan = true;
        state_ = State::Driving;
    }
    if (needsPlan) Plan(car);
    Advance(position);

    const Vector3 front = position + forward * nose;
    if (FlatDistance(front, goal_) <= tuning.arriveRadius ||
        (RemainingDistance() < tuning.arriveRadius + nose && FlatDistance(front, path_.back()) < tuning.arriveRadius * 2)) {
        Hold(car);
        return state_ = State::Arrived;
    }
    crossTrack_ = CrossTrack(path_, index, position);
    if (crossTrack_ > tuning.offRouteReplan) {
        Plan(car);
        Advance(position);
        crossTrack_ = CrossTrack(path_, index, position);
    }

    // Pure pursuit about the rear axle: the arc through the look-ahead point gives the wheel angle.
    const Axles axles = AxlesOf(settings);
    const float wheelbase = axles.front - axles.rear;
    const Vector3 rear = position + forward * axles.rear;
    const float lookahead = std::clamp(tuning.lookaheadMin + tuning.lookaheadPerMps * std::abs(speed),
                                       tuning.lookaheadMin, tuning.lookaheadMax);
    const Vector3 aim = LookaheadPoint(lookahead + std::max(0.0f, -axles.rear));
    const Vector3 toAim = Flat(aim - rear);
    const float distance = std::max(1.0f, toAim.Magnitude());
    const float alpha = TurnBetween(HeadingOf(forward), HeadingOf(toAim)) * engine::kDeg2Rad;
    const float wheelDeg = std::atan(2 * wheelbase * std::sin(alpha) / distance) * engine::kRad2Deg;
    const float lock = std::max(1.0f, MaxSteerDeg(settings, car.speedKmh()));
    float steer = std::clamp(wheelDeg / lock, -1.0f, 1.0f);

    float target = TargetSpeed(std::max(0.0f, speed));
    // Well off the path (a start in the other lane, a wide exit from a bend): back onto it
    // before speeding up.
    if (crossTrack_ > 1.0f) target = std::min(target, std::max(4.0f, 12.0f - 3.0f * crossTrack_));
    // A target behind the bus (past it, or a sharp corner right away): creep round it.
    if (std::abs(alpha) > 1.2f) target = std::min(target, 2.0f);
    // What is ahead on the road: the vehicle in front, a red light, a junction someone holds.
    const float free = target;
    lastAhead_ = {};
    target = TrafficSpeed(car, std::max(0.0f, speed), target);
    target = PassSpeed(car, std::max(0.0f, speed), target);
    const bool heldByTraffic = target < free - 0.1f;

    engine::VehicleInput in;
    const float error = target - speed;
    if (speed < -0.3f) {
        in.brake = 1;  // still rolling back from a recovery
    } else if (target < 0.05f && speed < 0.3f) {
        in.brake = 1;  // held by traffic: stand on the brake, not on a throttle too weak to move the bus
    } else if (error >= 0) {
        in.throttle = std::clamp(0.15f + 0.35f * error, 0.0f, 1.0f);
    } else if (error < -0.4f) {
        in.brake = std::clamp(-0.35f * error, 0.0f, 1.0f);
    }
    in.steer = steer;
    car.SetProgrammaticInput(in);
    lastSteer = steer;

    // Nose to nose out over the line: whoever is coming the other way stands in the stretch, and
    // neither can go on.
    const bool facedOnPass = outOnPass_ >= 0 && lastAhead_.cause == PathAhead::Cause::Vehicle &&
                             lastAhead_.speed < 0.5f && std::abs(speed) < 0.4f && target < 0.05f &&
                             traffic->OncomingArrival(lane_, laneAlong_, passes[static_cast<size_t>(outOnPass_)].laneFrom,
                                                      passes[static_cast<size_t>(outOnPass_)].laneTo, 0) <= 0;
    standoffFor = facedOnPass ? standoffFor + dt : 0;
    if (standoffFor > tuning.standoffSeconds) {
        standoffFor = 0;
        backingOutOf_ = outOnPass_;
        reverseFor = tuning.backOutSeconds;
        ++backOuts_;
        return state_ = State::Reversing;
    }

    // Stuck: asking to move, not moving, not held by the game.
    const engine::RigidBody* body = car.object().GetComponent<engine::RigidBody>();
    const bool held = (body && body->isKinematic) || car.brakeHold;
    if (!held && !heldByTraffic && target > 1.0f && std::abs(speed) < 0.4f)
        stuckFor += dt;
    else
        stuckFor = 0;
    if (stuckFor > tuning.stuckSeconds) {
        stuckFor = 0;
        state_ = State::Reversing;
        reverseFor = tuning.reverseSeconds;
        // Backing out with the wheel the other way swings the nose back towards the lane.
        reverseSteer = -std::clamp(lastSteer * 2.0f, -1.0f, 1.0f);
        if (std::abs(reverseSteer) < 0.2f) reverseSteer = 0;
        ++recoveries_;
        return state_;
    }
    return state_ = State::Driving;
}

bool RouteDriver::BackOut(engine::VehicleController& car, float dt)
{
    PassStretch& p = passes[static_cast<size_t>(backingOutOf_)];
    const engine::Transform& t = car.transform();
    const Vector3 position = Flat(t.position());
    const Vector3 forward = Flat(t.forward()).Normalized();
    // The nearest path point, looked for behind as well: it goes backwards now.
    const size_t from = index > 120 ? index - 120 : 0;
    float best = FlatDistance(position, path_[index]);
    for (size_t i = from; i < std::min(path_.size(), index + 10); ++i)
        if (const float d = FlatDistance(position, path_[i]); d < best) best = d, index = i;
    reverseFor -= dt;
    const float front = along[index] + car.settings.chassisSize.z * 0.5f;
    // Back in its own lane, nose and tail, the other way is free again: who it met can come by.
    const float half = car.settings.chassisSize.z * 0.5f, halfWidth = car.settings.chassisSize.x * 0.5f;
    auto overTheLine = [&](const Vector3& at) {
        size_t k = index;
        float near = FlatDistance(at, lane_[k]);
        for (size_t i = index > 40 ? index - 40 : 0; i < std::min(lane_.size(), index + 40); ++i)
            if (const float d = FlatDistance(at, lane_[i]); d < near) near = d, k = i;
        const Vector3 d = Flat(lane_[std::min(k + 1, lane_.size() - 1)] - lane_[k == 0 ? 0 : k - 1]).Normalized();
        return Vector3::Dot(Flat(at - lane_[k]), {-d.z, 0, d.x}) + halfWidth > roads.lane.offset + 0.3f;
    };
    const bool inLane = !overTheLine(position + forward * half) && !overTheLine(position - forward * half);
    // Back in its lane, behind the cones again, or at the start of a plan made out there (no
    // further back to go along it): the stretch is looked at afresh, the oncoming lane first.
    if (inLane || front < p.swingFrom - 1.0f || along[index] < 1.0f || reverseFor <= 0) {
        p.committed = false;
        backingOutOf_ = -1;
        Hold(car);
        return false;
    }
    // Pure pursuit about the rear axle, backwards: the path a few metres behind is the aim, and
    // the wheel goes the other way to bring the tail to it.
    const engine::VehicleSettings& settings = car.settings;
    const Axles axles = AxlesOf(settings);
    const float wheelbase = axles.front - axles.rear;
    const Vector3 rear = position + forward * axles.rear;
    const float want = std::max(0.0f, along[index] + axles.rear - 6.0f);
    size_t k = index;
    while (k > 0 && along[k] > want) --k;
    const Vector3 toAim = Flat(path_[k] - rear);
    const float distance = std::max(1.0f, toAim.Magnitude());
    const float alpha = TurnBetween(HeadingOf(forward * -1.0f), HeadingOf(toAim)) * engine::kDeg2Rad;
    const float wheelDeg = -std::atan(2 * wheelbase * std::sin(alpha) / distance) * engine::kRad2Deg;
    const float lock = std::max(1.0f, MaxSteerDeg(settings, car.speedKmh()));
    engine::VehicleInput in;
    in.steer = std::clamp(wheelDeg / lock, -1.0f, 1.0f);
    const float speed = car.speedKmh() / 3.6f;
    // Walking pace backwards, no faster.
    if (speed < -2.0f) in.brake = 0.5f;
    else in.throttle = -0.5f;
    car.SetProgrammaticInput(in);
    return true;
}

// --- Autopilot ---

Autopilot::Autopilot(const RoadGraph& roads, DriverTuning tuning) : driver_(roads, tuning) {}

Autopilot::~Autopilot() { Release(); }

void Autopilot::Release()
{
    if (engine::VehicleController* c = car.Get()) c->ClearProgrammaticInput();
    car.Reset();
}

void Autopilot::Update(float dt)
{
    GameManager& gm = GameManager::Instance();
    Player* player = GameManager::player.Get();
    engine::VehicleController* vehicle = player ? player->object().GetComponent<engine::VehicleController>() : nullptr;
    if (vehicle != car.Get()) {
        Release();
        car = vehicle;
        target.Reset();
        driver_.Clear();
        // Looked up once per vehicle: a scene-wide search every frame costs more than the driving.
        hud = vehicle ? vehicle->scene().FindFirst<GamePlayUI>() : nullptr;
        traffic = vehicle ? vehicle->scene().FindFirst<TrafficManager>() : nullptr;
    }
    if (!vehicle) {
        phase_ = Phase::Idle;
        return;
    }
    if (gm.gameStatus != GAME_STATUS::GAME_PLAY) {
        RouteDriver::Hold(*vehicle);
        phase_ = gm.gameStatus == GAME_STATUS::PAUSE ? phase_ : Phase::Finished;
        return;
    }

    // The reminder (reached the destination with nobody aboard) is closed at once, as a player
    // would, so the drive to the pickup goes on at full speed; so are the instructions, under which
    // game time stands still.
    auto close = [](const engine::Handle<engine::SceneObject>& panel, const char* button) {
        engine::SceneObject* p = panel.Get();
        if (!p || !p->activeInHierarchy()) return false;
        engine::Transform* t = p->transform.Find(button);
        engine::Button* b = t ? t->object().GetComponent<engine::Button>() : nullptr;
        return b && b->Click();
    };
    if (GamePlayUI* screen = hud.Get()) {
        close(screen->insObj, "OkButton");
        if (close(screen->emptyTankMessage, "CloseButton")) ++reminders;
    }

    // What a player reads off the screen: where the arrow points, and whether the bus is held.
    LookAtBehaviour* arrow = player->Arrow.Get();
    engine::SceneObject* pointsAt = arrow && arrow->object().activeInHierarchy() ? arrow->Target.Get() : nullptr;
    const engine::RigidBody* body = vehicle->object().GetComponent<engine::RigidBody>();
    if (!pointsAt || (body && body->isKinematic)) {
        RouteDriver::Hold(*vehicle);
        phase_ = Phase::Holding;
        return;
    }
    if (pointsAt != target.Get()) {
        target = pointsAt;
        // The cones out on the road, as a player sees them ahead.
        std::vector<Vector3> cones;
        for (const engine::SceneObject* cone : vehicle->scene().FindAllWithTag("Hurdle"))
            cones.push_back(cone->transform.position());
        driver_.SetObstacles(std::move(cones));
        // A stop's trigger is where the bus's nose is to go (its front end): the volume's middle,
        // reached nose first; anything else is driven to by its origin.
        const auto* trigger = pointsAt->GetComponent<engine::Collider>();
        if (trigger && trigger->isTrigger)
            driver_.SetGoal(trigger->bounds().center(), vehicle->settings.chassisSize.z * 0.5f);
        else
            driver_.SetGoal(pointsAt->transform.position());
    }
    phase_ = Phase::ToTarget;
    const TrafficManager* town = traffic.Get();
    driver_.SetTraffic(town ? town->sim() : nullptr);
    driver_.Drive(*vehicle, dt);
}

#include "scenes/TrafficSim.h"

#include <algorithm>
#include <cmath>

using engine::Vector3;

// Index
//   --- The driver model ---
//   --- Spawning ---
//   --- The step ---
//   --- Junctions ---
//   --- The bus ---
//   --- Passing ---
//   --- Queries ---

namespace {

constexpr float kHardBrake = 4.5f;     // m/s^2 a driver will use rather than run an amber light
constexpr float kLookAhead = 120;      // m of lane searched for a leader
constexpr float kBusRange = 45;        // m of path checked for the bus
constexpr float kTailMargin = 1.0f;    // a tail this close to the junction still holds it
constexpr float kPassAfterSeconds = 2.5f;
constexpr float kPassClearBehind = 70;  // m of oncoming lane that must be empty beyond the pass
constexpr float kPassSideSpeed = 2.5f;  // m/s sideways while pulling out or back in
constexpr float kPassMargin = 0.5f;     // m between a passing vehicle's side and the bus's
constexpr float kKerbMargin = 0.25f;    // m a vehicle squeezing past keeps off the kerb
constexpr float kPassBackIn = 15;       // m of lane after a pass to pull back in
constexpr float kHeadOnReach = 25;      // m: a bus coming head on this close is made room for

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
Vector3 LeftOf(const Vector3& d) { return {-d.z, 0, d.x}; }

}  // namespace

// --- The driver model ---

float IdmAcceleration(const IdmParams& p, float speed, float desiredSpeed, float gap, float leaderSpeed)
{
    const float v0 = std::max(desiredSpeed, 0.1f);
    const float ratio = speed / v0;
    const float free = 1 - ratio * ratio * ratio * ratio;
    float a = p.maxAccel * free;
    if (gap != kNothingAhead) {
        const float dv = speed - leaderSpeed;
        const float wanted =
            p.minGap + std::max(0.0f, speed * p.timeHeadway + speed * dv / (2 * std::sqrt(p.maxAccel * p.comfortDecel)));
        const float g = std::max(gap, 0.01f);
        a = p.maxAccel * (free - (wanted / g) * (wanted / g));
    }
    return std::clamp(a, -TrafficSim::kMaxBrake, p.maxAccel);
}

IdmParams TrafficSim::ParamsFor(TrafficKind kind)
{
    switch (kind) {
    case TrafficKind::Car: return {12.5f, 1.3f, 2.0f, 1.6f, 2.2f};
    case TrafficKind::Van: return {11.5f, 1.5f, 2.2f, 1.2f, 2.0f};
    case TrafficKind::Bus: return {10.5f, 1.8f, 2.5f, 0.9f, 1.6f};
    }
    return {};
}

void TrafficSim::SizeFor(TrafficVehicle& v)
{
    switch (v.kind) {
    case TrafficKind::Car: v.length = 4.3f, v.width = 1.8f, v.height = 1.45f; break;
    case TrafficKind::Van: v.length = 5.2f, v.width = 2.0f, v.height = 2.3f; break;
    case TrafficKind::Bus: v.length = 11.0f, v.width = 2.5f, v.height = 3.0f; break;
    }
}

TrafficSim::TrafficSim(const TrafficNetwork& network, std::uint64_t seed) : net(network), random(seed)
{
    firstOnLink.assign(net.links().size(), -1);
}

// --- Spawning ---

int TrafficSim::Add(TrafficKind kind, int link, float s, float speed)
{
    TrafficVehicle v;
    v.kind = kind;
    SizeFor(v);
    v.idm = ParamsFor(kind);
    v.link = link;
    v.s = s;
    v.speed = speed;
    v.nextLink = net.links()[static_cast<size_t>(link)].connector ? net.links()[static_cast<size_t>(link)].next[0]
                                                                   : ChooseNext(link);
    v.position = PointFrom(v, 0, &v.forward);
    vehicles_.push_back(v);
    // Sized here, never in Step: a frame allocates nothing.
    order.resize(vehicles_.size());
    rank.resize(vehicles_.size());
    accel.resize(vehicles_.size());
    room.resize(vehicles_.size());
    waitChange.resize(vehicles_.size());
    outOfLane.reserve(vehicles_.size());
    patient.reserve(vehicles_.size());
    return static_cast<int>(vehicles_.size()) - 1;
}

int TrafficSim::Spawn(int count, const std::vector<Vector3>& keepClear, float clearRadius)
{
    std::vector<int> lanes;
    for (int l = 0; l < static_cast<int>(net.links().size()); ++l)
        if (!net.links()[static_cast<size_t>(l)].connector && net.links()[static_cast<size_t>(l)].length > 16) lanes.push_back(l);
    if (lanes.empty()) return 0;
    int placed = 0;
    for (int attempt = 0; placed < count && attempt < count * 40; ++attempt) {
        const float pick = random.Value();
        const TrafficKind kind = pick < 0.6f ? TrafficKind::Car : pick < 0.85f ? TrafficKind::Van : TrafficKind::Bus;
        TrafficVehicle probe;
        probe.kind = kind;
        SizeFor(probe);
        const int lane = lanes[static_cast<size_t>(random.Index(static_cast<int>(lanes.size())))];
        const TrafficLink& link = net.links()[static_cast<size_t>(lane)];
        float s = random.Range(probe.length, link.length - probe.length);
        // Nobody starts among cones: moved back short of them (the draws stay the same, so the
        // rest of the town's traffic starts where it would without them).
        bool amongCones = false;
        if (const Detour* d = DetourOf(lane, kind))
            for (const Stretch& st : d->stretches)
                if (s + probe.length > st.from - 10 && s - probe.length < st.to + 5) {
                    s = st.from - 10 - probe.length;
                    amongCones = s < probe.length;
                }
        const Vector3 at = net.Sample(lane, s);
        const bool crowded = std::any_of(vehicles_.begin(), vehicles_.end(), [&](const TrafficVehicle& o) {
            return (Flat(o.position - at)).Magnitude() < (o.length + probe.length) * 0.5f + 10;
        });
        const bool inTheWay = std::any_of(keepClear.begin(), keepClear.end(),
                                          [&](const Vector3& p) { return Flat(p - at).Magnitude() < clearRadius; });
        if (crowded || inTheWay || amongCones) continue;
        const int i = Add(kind, lane, s, 0);
        TrafficVehicle& v = vehicles_[static_cast<size_t>(i)];
        // Not every driver wants the same speed: queues form behind the slow ones.
        v.idm.desiredSpeed *= random.Range(0.85f, 1.1f);
        v.speed = std::min(v.idm.desiredSpeed, link.speedLimit) * 0.5f;
        ++placed;
    }
    return placed;
}

int TrafficSim::ChooseNext(int lane)
{
    const std::vector<int>& options = net.links()[static_cast<size_t>(lane)].next;
    if (options.empty()) return -1;
    // Straight on twice as likely as each turn.
    float total = 0;
    for (int c : options) total += std::abs(net.links()[static_cast<size_t>(c)].turnDeg) < 30 ? 2.0f : 1.0f;
    float pick = random.Value() * total;
    for (int c : options) {
        pick -= std::abs(net.links()[static_cast<size_t>(c)].turnDeg) < 30 ? 2.0f : 1.0f;
        if (pick < 0) return c;
    }
    return options.back();
}

void TrafficSim::Enter(TrafficVehicle& v, int link)
{
    if (v.link == v.detourLink) v.detourLink = v.detourStretch = -1;
    v.prevLink = v.link;
    v.link = link;
    v.hint = 0;
    // A pass ends with the lane; what is left of its swing eases out on the next link.
    v.passing = false;
    v.waitingFor = 0;
    const TrafficLink& l = net.links()[static_cast<size_t>(link)];
    if (l.connector) {
        v.nextLink = l.next[0];
    } else {
        v.committed = false;
        v.nextLink = ChooseNext(link);
    }
}

Vector3 TrafficSim::PointFrom(const TrafficVehicle& v, float offset, Vector3* direction) const
{
    const auto& links = net.links();
    int link = v.link;
    float s = v.s + offset;
    if (s > links[static_cast<size_t>(link)].length && v.nextLink >= 0) {
        s -= links[static_cast<size_t>(link)].length;
        link = v.nextLink;
        const TrafficLink& l = links[static_cast<size_t>(link)];
        if (s > l.length && l.connector) {
            s -= l.length;
            link = l.next[0];
        }
    } else if (s < 0 && v.prevLink >= 0) {
        link = v.prevLink;
        s += links[static_cast<size_t>(link)].length;
    }
    Vector3 dir;
    int hint = link == v.link ? v.hint : 0;
    Vector3 p = net.Sample(link, s, &dir, &hint);
    float side = v.sideOffset;
    if (!detours.empty()) side += DetourShift(link, v.kind, s, hint);
    if (side != 0) p = p + LeftOf(dir) * side;
    if (direction) *direction = dir;
    return p;
}

// --- The step ---

void TrafficSim::Order()
{
    for (size_t i = 0; i < vehicles_.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const TrafficVehicle& va = vehicles_[static_cast<size_t>(a)];
        const TrafficVehicle& vb = vehicles_[static_cast<size_t>(b)];
        return va.link != vb.link ? va.link < vb.link : va.s != vb.s ? va.s < vb.s : a < b;
    });
    std::fill(firstOnLink.begin(), firstOnLink.end(), -1);
    for (size_t r = 0; r < order.size(); ++r) {
        const int v = order[r];
        rank[static_cast<size_t>(v)] = static_cast<int>(r);
        int& first = firstOnLink[static_cast<size_t>(vehicles_[static_cast<size_t>(v)].link)];
        if (first < 0) first = static_cast<int>(r);
    }
}

void TrafficSim::Step(float dt)
{
    if (dt <= 0) return;
    time_ += dt;
    stepDt = dt;
    UpdateBusJunction();
    CountRedLights();
    if (vehicles_.empty()) return;
    Order();
    outOfLane.clear();
    for (size_t i = 0; i < vehicles_.size(); ++i)
        if ((vehicles_[i].passing && vehicles_[i].passSide > 0) || vehicles_[i].detourLink >= 0)
            outOfLane.push_back(static_cast<int>(i));
    patient.clear();
    for (size_t i = 0; i < vehicles_.size(); ++i)
        if (vehicles_[i].awaitsLink >= 0 && vehicles_[i].awaitedFor > kDetourPatience) patient.push_back(static_cast<int>(i));
    // Everybody plans from where everybody stood, then everybody moves: the order in which
    // vehicles are visited changes nothing but who is granted a junction first.
    for (size_t i = 0; i < vehicles_.size(); ++i) accel[i] = Plan(static_cast<int>(i), room[i]);
    for (size_t i = 0; i < vehicles_.size(); ++i) Move(static_cast<int>(i), dt, accel[i], room[i]);
}

float TrafficSim::Plan(int i, float& roomOut)
{
    TrafficVehicle& v = vehicles_[static_cast<size_t>(i)];
    const auto& links = net.links();
    const TrafficLink& link = links[static_cast<size_t>(v.link)];
    const float half = v.length * 0.5f;

    // The leader: the next vehicle on this link, else the rearmost on the links ahead, and any
    // vehicle that has just left this lane by another connector with its tail still in it.
    float gap = kNothingAhead, leaderSpeed = 0;
    auto consider = [&](float g, float speed) {
        if (g < gap) {
            gap = g;
            leaderSpeed = speed;
        }
    };
    const int r = rank[static_cast<size_t>(i)];
    if (r + 1 < static_cast<int>(order.size()) && vehicles_[static_cast<size_t>(order[static_cast<size_t>(r) + 1])].link == v.link) {
        const TrafficVehicle& l = vehicles_[static_cast<size_t>(order[static_cast<size_t>(r) + 1])];
        consider(l.s - v.s - (l.length * 0.5f + half), l.speed);
    } else {
        float dist = link.length - v.s;
        if (!link.connector)
            for (int c : link.next) {
                const int f = firstOnLink[static_cast<size_t>(c)];
                if (c == v.nextLink || f < 0) continue;
                const TrafficVehicle& l = vehicles_[static_cast<size_t>(order[static_cast<size_t>(f)])];
                if (l.s - l.length * 0.5f < kTailMargin) consider(dist + l.s - l.length * 0.5f - half, l.speed);
            }
        int next = v.nextLink;
        for (int depth = 0; depth < 3 && dist < kLookAhead && gap == kNothingAhead; ++depth) {
            if (next < 0) {
                consider(dist - half - kStopLineGap, 0);  // the lane just ends
                break;
            }
            const int f = firstOnLink[static_cast<size_t>(next)];
            if (f >= 0) {
                const TrafficVehicle& l = vehicles_[static_cast<size_t>(order[static_cast<size_t>(f)])];
                consider(dist + l.s - l.length * 0.5f - half, l.speed);
                break;
            }
            const TrafficLink& n = links[static_cast<size_t>(next)];
            dist += n.length;
            if (!n.connector) break;  // beyond a lane the way is not chosen yet
            next = n.next[0];
        }
    }
    // Someone in the oncoming lane coming this way out of theirs: passing the bus, or round
    // cones, where this vehicle waits short of the stretch until they are through.
    int headOn = -1;  // such a vehicle that has this one held, nose to nose
    if (!link.connector && link.opposite >= 0)
        for (int k : outOfLane) {
            const TrafficVehicle& o = vehicles_[static_cast<size_t>(k)];
            const float oppLength = links[static_cast<size_t>(link.opposite)].length;
            if (o.passing && o.passSide > 0 && o.link == link.opposite) {
                const float there = oppLength - o.s;
                if (there > v.s) consider(there - v.s - (o.length * 0.5f + half), 0);
            } else if (o.detourLink == link.opposite) {
                const Detour* d = DetourOf(o.detourLink, o.kind);
                const Stretch& st = d->stretches[static_cast<size_t>(o.detourStretch)];
                const float there = oppLength - st.overTo;  // where it is back on its side of the road
                // One standing out there (held by a queue ahead of it) is no reason to wait at
                // the stretch's end for good: only its body is kept clear of, squeezing by it.
                const bool standing = o.link == link.opposite && o.speed < 0.5f;
                if (!standing && there > v.s + half - 1) {
                    consider(there - v.s - half - kStopLineGap, 0);
                } else if (o.link == link.opposite) {
                    // Caught inside the stretch: not into it, at least, unless squeezing by on
                    // the kerb side clear of it.
                    const float at = oppLength - o.s;
                    float lowest = 0, highest = 0;
                    Reach(v, AsRoadUser(o), lowest, highest);
                    const bool clears = lowest > v.width * 0.5f + 0.3f ||
                                        (v.passing && v.passSide < 0 && v.passSide + v.width * 0.5f < lowest);
                    const float g = at - o.length * 0.5f - v.s - half;
                    if (at > v.s && !clears && g < gap) {
                        consider(g, 0);
                        headOn = k;
                    }
                }
            }
        }
    v.yielding = false;
    if (!patient.empty() && !link.connector && v.awaitsLink < 0) {
        float g = gap, speed = leaderSpeed;
        GiveWayRoundCones(i, g, speed);
        consider(g, speed);
    }
    float busSpeed = 0;
    const float busGap = BusAhead(v, kBusRange, busSpeed);
    const bool heldByBus = busGap < gap;
    if (heldByBus) headOn = -1;
    // A bus coming this way closes the gap at both speeds: braked for as such, not as for one
    // standing still.
    consider(busGap, busSpeed);
    roomOut = gap == kNothingAhead ? kNothingAhead : gap - v.idm.minGap;
    waitChange[static_cast<size_t>(i)] = kWaitKeep;

    // Desired speed: the driver's own, this link's curves, and slowing in time for the next one.
    float desired = std::min(v.idm.desiredSpeed, link.speedLimit);
    if (v.nextLink >= 0) {
        const float limit = links[static_cast<size_t>(v.nextLink)].speedLimit;
        const float toNext = std::max(0.0f, link.length - v.s);
        desired = std::min(desired, std::sqrt(limit * limit + 2 * v.idm.comfortDecel * toNext));
    }
    float roundCones = v.idm.maxAccel;
    const bool heldForCones = PlanDetour(i, desired, roundCones, roomOut);
    float a = std::min(roundCones, IdmAcceleration(v.idm, v.speed, desired, gap, leaderSpeed));

    // The stop line at the end of a lane, until the junction lets this vehicle in.
    if (!link.connector && v.nextLink >= 0 && !v.committed) {
        const float toLine = link.length - v.s - half;
        const float brake = v.speed * v.speed / (2 * v.idm.comfortDecel);
        if (toLine < std::max(30.0f, brake + 12)) {
            const Entry entry = MayEnter(i, v.nextLink, toLine);

            if (entry == Entry::Go) {
                waitChange[static_cast<size_t>(i)] = kWaitReset;
                if (toLine < brake + 5 && v.hazardFor <= 0 && !heldForCones) v.committed = true;
            } else {
                IdmParams line = v.idm;
                line.minGap = kStopLineGap;
                a = std::min(a, IdmAcceleration(line, v.speed, desired, std::max(toLine, 0.0f), 0));
                roomOut = std::min(roomOut, std::max(0.0f, toLine));
                // Only a wait for another vehicle earns a turn. A red light is everybody's wait and
                // neither earns nor loses one: a driver kept waiting through a green by the stream
                // the other way goes first at the next, not level with each newcomer again.
                if (entry == Entry::GiveWay && v.speed < 0.5f && toLine < 6)
                    waitChange[static_cast<size_t>(i)] = kWaitEarn;
                else if (entry != Entry::Light)
                    waitChange[static_cast<size_t>(i)] = kWaitReset;
            }
        }
    }
    v.ahead = gap;
    // Round the bus, or past a vehicle stuck nose to nose out of its lane.
    if (heldByBus) {
        UpdatePassing(i, &bus, busGap);
    } else if (headOn >= 0 && gap < kNothingAhead) {
        const RoadUser other = AsRoadUser(vehicles_[static_cast<size_t>(headOn)]);
        UpdatePassing(i, &other, gap);
    } else if (v.passing && v.passSide < 0) {
        UpdatePassing(i, nullptr, gap);
    }
    if (v.passing) {
        // Out first, then along: the nose clears the bus's corner before it draws level.
        const float out = std::clamp(v.sideOffset / v.passSide, 0.0f, 1.0f);
        const float cap = 0.5f + 6.0f * out * out;
        if (v.speed > cap) a = std::min(a, -kHardBrake);
        else a = std::min(a, v.idm.maxAccel);
    }
    // Just hit: an emergency stop where it is.
    if (v.hazardFor > 0) a = -kMaxBrake;
    return a;
}

void TrafficSim::Move(int i, float dt, float a, float roomAhead)
{
    TrafficVehicle& v = vehicles_[static_cast<size_t>(i)];
    const auto& links = net.links();
    // The waits change only now, when everybody has compared theirs with the same figures: one
    // that grew during the planning would make two drivers each give way to the other.
    if (waitChange[static_cast<size_t>(i)] == kWaitEarn) v.waitingFor += dt;
    else if (waitChange[static_cast<size_t>(i)] == kWaitReset) v.waitingFor = 0;
    v.accel = a;
    v.speed = std::max(0.0f, v.speed + a * dt);
    float ds = v.speed * dt;
    // The model keeps its gap by itself; this only stops a discrete step from closing it further.
    if (ds > roomAhead) {
        ds = std::max(0.0f, roomAhead);
        v.speed = std::min(v.speed, ds / dt);
    }
    v.s += ds;
    while (v.s > links[static_cast<size_t>(v.link)].length) {
        if (v.nextLink < 0) {
            v.s = links[static_cast<size_t>(v.link)].length;
            v.speed = 0;
            break;
        }
        v.s -= links[static_cast<size_t>(v.link)].length;
        Enter(v, v.nextLink);
    }
    v.stoppedFor = v.speed < 0.05f ? v.stoppedFor + dt : 0;
    if (v.hazardFor > 0 && v.speed < 0.05f) v.hazardFor = std::max(0.0f, v.hazardFor - dt);
    if (v.detourLink == v.link) {
        const Stretch& st = DetourOf(v.link, v.kind)->stretches[static_cast<size_t>(v.detourStretch)];
        if (v.s - v.length * 0.5f > st.overTo) v.detourLink = v.detourStretch = -1;  // back on its side of the road
    }

    // Pulling out or back in for a pass.
    const float target = v.passing && v.s < v.passEnd ? v.passSide : 0;
    v.sideOffset = engine::Mathf::MoveTowards(v.sideOffset, target, kPassSideSpeed * dt);
    if (v.passing && v.s >= v.passEnd && v.sideOffset == 0) v.passing = false;

    Vector3 dir;
    v.position = PointFrom(v, 0, &dir);
    net.Sample(v.link, v.s, nullptr, &v.hint);
    // Facing from the rear axle to the front one, so a long bus swings round a corner.
    const Vector3 heading = Flat(PointFrom(v, v.length * 0.35f) - PointFrom(v, -v.length * 0.35f));
    v.forward = heading.SqrMagnitude() > 1e-6f ? heading.Normalized() : dir;
}

// --- Junctions ---

bool TrafficSim::Holds(const TrafficVehicle& v, int junction, int& connector) const
{
    const auto& links = net.links();
    const TrafficLink& on = links[static_cast<size_t>(v.link)];
    if (on.connector) {
        connector = v.link;
        return on.junction == junction;
    }
    if (v.committed && v.nextLink >= 0 && links[static_cast<size_t>(v.nextLink)].junction == junction) {
        connector = v.nextLink;
        return true;
    }
    if (v.prevLink >= 0 && links[static_cast<size_t>(v.prevLink)].connector &&
        links[static_cast<size_t>(v.prevLink)].junction == junction && v.s - v.length * 0.5f < kTailMargin) {
        connector = v.prevLink;
        return true;
    }
    return false;
}

TrafficSim::Entry TrafficSim::MayEnter(int i, int connector, float toLine)
{
    const TrafficVehicle& v = vehicles_[static_cast<size_t>(i)];
    const auto& links = net.links();
    const TrafficLink& c = links[static_cast<size_t>(connector)];
    const TrafficJunction& j = net.junctions()[static_cast<size_t>(c.junction)];
    const int approach = links[static_cast<size_t>(v.link)].approach;
    if (approach >= 0) {
        const LightColor light = Light(approach);
        if (light == LightColor::Red) return Entry::Light;
        // At amber: stop if that can be done without braking hard.
        if (light == LightColor::Amber && toLine > v.speed * v.speed / (2 * kHardBrake) + 0.5f) return Entry::Light;
    }
    // The bus queued behind this vehicle waits for it, not the other way round.
    const bool busBehind = Vector3::Dot(bus.forward, v.forward) > 0.7f &&
                           Vector3::Dot(Flat(bus.position - v.position), v.forward) < -v.length * 0.5f;
    if (busJunction == c.junction && !busBehind) return Entry::GiveWay;
    // Not into the junction without room to leave it: a queue standing at the start of the lane
    // out, or someone out round cones coming back in just there, would leave this one in the way
    // of everybody crossing.
    const TrafficLink& exit = links[static_cast<size_t>(c.target)];
    if (const int f = firstOnLink[static_cast<size_t>(c.target)]; f >= 0) {
        const TrafficVehicle& last = vehicles_[static_cast<size_t>(order[static_cast<size_t>(f)])];
        if (last.speed < 1.0f && last.s - last.length * 0.5f < v.length + 2) return Entry::Blocked;
    }
    if (exit.opposite >= 0)
        for (int k : outOfLane) {
            const TrafficVehicle& o = vehicles_[static_cast<size_t>(k)];
            if (o.detourLink != exit.opposite) continue;
            const Stretch& st = DetourOf(o.detourLink, o.kind)->stretches[static_cast<size_t>(o.detourStretch)];
            if (links[static_cast<size_t>(exit.opposite)].length - st.overTo < v.length + 2) return Entry::Blocked;
        }
    const int in = links[static_cast<size_t>(c.source)].edge, out = links[static_cast<size_t>(c.target)].edge;
    for (const ZebraCrossing& z : crossings)
        if (z.occupied && z.junction == c.junction && (z.edge == in || z.edge == out)) return Entry::GiveWay;
    for (size_t k = 0; k < vehicles_.size(); ++k) {
        if (static_cast<int>(k) == i) continue;
        const TrafficVehicle& o = vehicles_[k];
        int held = -1;
        if (Holds(o, c.junction, held)) {
            if (held != connector && j.Conflict(c.local, links[static_cast<size_t>(held)].local)) return Entry::GiveWay;
            continue;
        }
        // Whoever has waited longer at this junction for a conflicting way goes first, once its
        // own light lets it.
        const int theirs = links[static_cast<size_t>(o.link)].approach;
        if (o.waitingFor > 0 && !o.committed && o.nextLink >= 0 && !links[static_cast<size_t>(o.link)].connector &&
            (theirs < 0 || Light(theirs) == LightColor::Green) &&
            links[static_cast<size_t>(o.nextLink)].junction == c.junction && o.nextLink != connector &&
            j.Conflict(c.local, links[static_cast<size_t>(o.nextLink)].local) &&
            (o.waitingFor > v.waitingFor || (o.waitingFor == v.waitingFor && static_cast<int>(k) < i)))
            return Entry::GiveWay;
    }
    return Entry::Go;
}

// --- The bus ---

int TrafficSim::AddCrossing(int node, int edge)
{
    ZebraCrossing z;
    z.edge = edge;
    for (size_t j = 0; j < net.junctions().size(); ++j)
        if (net.junctions()[j].node == node) z.junction = static_cast<int>(j);
    crossings.push_back(z);
    return static_cast<int>(crossings.size()) - 1;
}

void TrafficSim::SetCrossingOccupied(int crossing, bool occupied)
{
    if (crossing >= 0 && crossing < static_cast<int>(crossings.size())) crossings[static_cast<size_t>(crossing)].occupied = occupied;
}

void TrafficSim::SetBus(const RoadUser& user)
{
    bus = user;
    bus.position = Flat(bus.position);
    bus.forward = Flat(bus.forward).SqrMagnitude() > 1e-6f ? Flat(bus.forward).Normalized() : Vector3::Forward();
}

void TrafficSim::UpdateBusJunction()
{
    busJunction = -1;
    if (!bus.present) return;
    const float trim = net.shape().junctionTrim;
    float best = 1e9f;
    const float forwardSpeed = Vector3::Dot(bus.velocity, bus.forward);
    for (size_t j = 0; j < net.junctions().size(); ++j) {
        const TrafficJunction& junction = net.junctions()[j];
        const Vector3 toNode = Flat(junction.position - bus.position);
        const float d = toNode.Magnitude();
        if (d > trim + bus.halfLength + 6) continue;
        const bool inside = d < trim + 1;
        const bool coming = Vector3::Dot(toNode, bus.forward) > 0 && forwardSpeed > -0.5f;
        bool claims = inside;
        if (!claims && coming) {
            if (!junction.lit) {
                claims = true;
            } else {
                // At lights only on its own green: a bus waiting at red blocks nobody.
                for (size_t a = 0; a < net.approaches().size(); ++a) {
                    const TrafficApproach& ap = net.approaches()[a];
                    if (ap.junction != static_cast<int>(j) || Vector3::Dot(ap.direction, bus.forward) < 0.7f) continue;
                    const Vector3 rel = bus.position - ap.stopPoint;
                    const Vector3 right{ap.direction.z, 0, -ap.direction.x};
                    if (std::abs(Vector3::Dot(rel, right)) < 4 && Light(static_cast<int>(a)) != LightColor::Red) claims = true;
                }
            }
        }
        if (claims && d < best) {
            best = d;
            busJunction = static_cast<int>(j);
        }
    }
}

void TrafficSim::CountRedLights()
{
    if (!bus.present) {
        hadBus = false;
        return;
    }
    const Vector3 before = lastBusPosition, now = bus.position;
    lastBusPosition = now;
    const bool moved = hadBus && Flat(now - before).Magnitude() < 5;  // a teleport crosses nothing
    hadBus = true;
    if (!moved) return;
    for (size_t a = 0; a < net.approaches().size(); ++a) {
        const TrafficApproach& ap = net.approaches()[a];
        const float was = Vector3::Dot(before - ap.stopPoint, ap.direction);
        const float is = Vector3::Dot(now - ap.stopPoint, ap.direction);
        if (!(was < 0 && is >= 0)) continue;
        const Vector3 right{ap.direction.z, 0, -ap.direction.x};
        if (std::abs(Vector3::Dot(now - ap.stopPoint, right)) > 3.2f) continue;
        if (Light(static_cast<int>(a)) != LightColor::Red) continue;
        ++redLightsRun_;
        lastRedLight_ = time_;
    }
}

float TrafficSim::BusAhead(const TrafficVehicle& v, float range, float& busSpeed) const
{
    if (!bus.present) return kNothingAhead;
    const float reach = range + bus.halfLength + v.length;
    if (Flat(bus.position - v.position).SqrMagnitude() > reach * reach) return kNothingAhead;
    const Vector3 right{bus.forward.z, 0, -bus.forward.x};
    const float hx = bus.halfWidth + v.width * 0.5f + 0.2f, hz = bus.halfLength + 0.2f;
    auto inside = [&](const Vector3& p) {
        const Vector3 rel = Flat(p - bus.position);
        return std::abs(Vector3::Dot(rel, bus.forward)) < hz && std::abs(Vector3::Dot(rel, right)) < hx;
    };
    const float half = v.length * 0.5f;
    constexpr float kStep = 1.5f;
    float previous = half;
    for (float x = half; x <= half + range; x += kStep) {
        Vector3 dir;
        if (!inside(PointFrom(v, x, &dir))) {
            previous = x;
            continue;
        }
        float hit = x;
        if (x > half) {
            float lo = previous;
            for (int k = 0; k < 4; ++k) {
                const float mid = 0.5f * (lo + hit);
                if (inside(PointFrom(v, mid))) hit = mid;
                else lo = mid;
            }
        }
        busSpeed = Vector3::Dot(bus.velocity, dir);
        return hit - half;
    }
    return kNothingAhead;
}

// --- Passing ---

// How far a box reaches across the road, in metres left of v's lane centre.
void TrafficSim::Reach(const TrafficVehicle& v, const RoadUser& box, float& lowest, float& highest)
{
    const Vector3 left = LeftOf(v.forward), right{box.forward.z, 0, -box.forward.x};
    lowest = 1e9f, highest = -1e9f;
    for (float end : {-1.0f, 1.0f})
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 corner = box.position + box.forward * (end * box.halfLength) + right * (side * box.halfWidth);
            const float lateral = Vector3::Dot(Flat(corner - v.position), left) + v.sideOffset;
            lowest = std::min(lowest, lateral);
            highest = std::max(highest, lateral);
        }
}

RoadUser TrafficSim::AsRoadUser(const TrafficVehicle& o)
{
    RoadUser box;
    box.present = true;
    box.position = o.position;
    box.forward = o.forward;
    box.velocity = o.forward * o.speed;
    box.halfLength = o.length * 0.5f;
    box.halfWidth = o.width * 0.5f;
    return box;
}

void TrafficSim::UpdatePassing(int i, const RoadUser* held, float gap)
{
    TrafficVehicle& v = vehicles_[static_cast<size_t>(i)];
    const auto& links = net.links();
    const TrafficLink& link = links[static_cast<size_t>(v.link)];
    if (v.passing && !(held && v.passSide < 0)) return;
    if (!held || link.connector) return;
    const RoadUser& in = *held;
    // Something coming this way in this lane (a bus out round cones, or lost) is made room for at
    // once; a bus standing in it is waited behind a little before going round.
    const bool headOn = Vector3::Dot(in.forward, v.forward) < -0.5f;
    if (headOn && gap > kHeadOnReach) return;
    if (!headOn && (v.stoppedFor < kPassAfterSeconds || in.velocity.Magnitude() > 0.3f || gap > v.idm.minGap + 3)) return;
    // The stretch the pass takes, all of it on this lane: not into a junction.
    const float passEnd = v.s + v.length * 0.5f + gap + 2 * in.halfLength + v.length + 6;
    const float past = v.s + v.length * 0.5f + gap + 2 * in.halfLength + 1;  // the nose clear of the bus
    if (past > link.length - v.length * 0.5f) return;
    // Not while swinging round cones as well.
    if (const Detour* d = DetourOf(v.link, v.kind))
        for (const Stretch& st : d->stretches)
            if (st.to > v.s - v.length && st.from < passEnd + v.length) return;
    for (const TrafficVehicle& o : vehicles_)
        if (&o != &v && o.link == v.link && o.passing && !v.passing) return;  // one at a time

    float lowest = 0, highest = 0;
    Reach(v, in, lowest, highest);
    const float half = v.width * 0.5f, spacing = net.shape().laneSpacing;

    // Out into the oncoming lane round a bus standing in this one, with that lane clear of
    // traffic and of cones far enough both ways.
    // Back in before the junction: pulling in takes a few metres at a crawl.
    bool outClear = !headOn && link.opposite >= 0 && highest + half + kPassMargin <= spacing && passEnd + kPassBackIn <= link.length;
    if (outClear) {
        const TrafficLink& oncoming = links[static_cast<size_t>(link.opposite)];
        // In the oncoming lane's own distances: from beyond the pass's far end back to just behind us.
        const float from = oncoming.length - passEnd - kPassClearBehind, to = oncoming.length - v.s + v.length;
        for (const TrafficVehicle& o : vehicles_) {
            if (&o == &v) continue;
            float s = -1;
            if (o.link == link.opposite) s = o.s;
            else if (links[static_cast<size_t>(o.link)].connector && links[static_cast<size_t>(o.link)].target == link.opposite)
                s = 0;
            if (o.detourLink == link.opposite) outClear = false;  // coming round cones into our lane
            if (s >= 0 && s + o.length > from && s - o.length < to) outClear = false;
        }
        if (const Detour* d = DetourOf(link.opposite, v.kind))
            for (const Stretch& st : d->stretches)
                if (st.to > oncoming.length - passEnd - v.length && st.from < to) outClear = false;
    }
    if (outClear) {
        v.passing = true;
        v.passEnd = passEnd;
        v.passSide = spacing;
        return;
    }
    // A bus across the middle of the road, nose to nose (one pulled out round cones): squeezed
    // past on the kerb side where it leaves room, else waited for.
    const float squeeze = lowest - half - kPassMargin;
    if (squeeze < 0 && squeeze >= -(spacing * 0.5f - half - kKerbMargin) && lowest > -spacing * 0.5f) {
        // Already squeezing: the bus came on further across, so farther over, and on for longer.
        v.passSide = v.passing ? std::min(v.passSide, squeeze) : squeeze;
        v.passEnd = std::max(v.passing ? v.passEnd : 0.0f, std::min(passEnd, link.length - v.length * 0.5f));
        v.passing = true;
    }
}

// --- Queries ---

PathAhead TrafficSim::Ahead(const std::vector<Vector3>& path, const std::vector<float>& along, size_t from,
                            const RoadUser& driver, float range) const
{
    PathAhead best;
    if (path.size() < 2 || from >= path.size() || along.size() != path.size()) return best;
    size_t end = from;
    while (end + 1 < path.size() && along[end + 1] - along[from] < range) ++end;
    const Vector3 me = Flat(driver.position);
    const Vector3 forward = Flat(driver.forward).Normalized();
    const float mySpeed = std::max(0.0f, Vector3::Dot(driver.velocity, forward));
    auto dirAt = [&](size_t k) {
        const size_t a = k > 0 ? k - 1 : 0, b = std::min(path.size() - 1, a + 1);
        return Flat(path[b] - path[a]).Normalized();
    };
    // The path point nearest to p within the window, and how far p is from it.
    auto nearest = [&](const Vector3& p, float& distance) {
        size_t at = from;
        float d2 = 1e18f;
        for (size_t k = from; k <= end; ++k) {
            const float q = Flat(path[k] - p).SqrMagnitude();
            if (q < d2) {
                d2 = q;
                at = k;
            }
        }
        distance = std::sqrt(d2);
        return at;
    };
    auto consider = [&](PathAhead::Cause cause, float gap, float speed) {
        if (gap < best.gap) best = {cause, gap, speed};
    };

    for (const TrafficVehicle& v : vehicles_) {
        const Vector3 rel = Flat(v.position - me);
        const float reach = range + v.length + driver.halfLength;
        if (rel.SqrMagnitude() > reach * reach || Vector3::Dot(rel, forward) < 0) continue;
        float off = 0;
        const size_t k = nearest(v.position, off);
        if (off > v.width * 0.5f + driver.halfWidth + 0.3f) continue;
        const float gap = along[k] - along[from] - driver.halfLength - v.length * 0.5f;
        consider(PathAhead::Cause::Vehicle, std::max(0.0f, gap), std::max(0.0f, v.speed * Vector3::Dot(v.forward, dirAt(k))));
    }

    for (size_t a = 0; a < net.approaches().size(); ++a) {
        const TrafficApproach& ap = net.approaches()[a];
        const LightColor light = Light(static_cast<int>(a));
        if (light == LightColor::Green) continue;
        const Vector3 rel = Flat(ap.stopPoint - me);
        if (rel.SqrMagnitude() > (range + 5) * (range + 5) || Vector3::Dot(rel, forward) < 0) continue;
        float off = 0;
        const size_t k = nearest(ap.stopPoint, off);
        if (off > 2.5f || Vector3::Dot(dirAt(k), ap.direction) < 0.7f) continue;
        const float gap = along[k] - along[from] - driver.halfLength - kStopLineGap;
        if (gap < -0.5f) continue;  // the front is over the line already: clear the junction
        if (light == LightColor::Amber && gap < mySpeed * mySpeed / (2 * kHardBrake)) continue;
        consider(PathAhead::Cause::Light, std::max(0.0f, gap), 0);
    }

    const float trim = net.shape().junctionTrim;
    for (const TrafficJunction& j : net.junctions()) {
        const Vector3 rel = Flat(j.position - me);
        if (rel.SqrMagnitude() > range * range || rel.Magnitude() < trim + 1 || Vector3::Dot(rel, forward) < 0) continue;
        float off = 0;
        nearest(j.position, off);
        if (off > 4) continue;
        // The driver's way through: the connector whose ends lie on the path.
        int mine = -1;
        float bestFit = 1e9f;
        for (int c : j.connectors) {
            const TrafficLink& l = net.links()[static_cast<size_t>(c)];
            float d0 = 0, d1 = 0;
            nearest(l.points.front(), d0);
            nearest(l.points.back(), d1);
            if (d0 + d1 < bestFit) {
                bestFit = d0 + d1;
                mine = l.local;
            }
        }
        size_t entry = from;
        while (entry < end && Flat(path[entry] - j.position).Magnitude() > trim) ++entry;
        const float gap = along[entry] - along[from] - driver.halfLength - kStopLineGap;
        if (gap < 0) continue;
        for (const TrafficVehicle& v : vehicles_) {
            int held = -1;
            if (!Holds(v, static_cast<int>(&j - net.junctions().data()), held)) continue;
            const int local = net.links()[static_cast<size_t>(held)].local;
            if (mine < 0 || (local != mine && j.Conflict(mine, local))) {
                consider(PathAhead::Cause::Junction, gap, 0);
                break;
            }
        }
    }
    return best;
}

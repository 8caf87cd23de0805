// TrafficSim's dealings with what stands in the road or crosses it: the cones a lane's drivers
// steer round, a vehicle the bus has run into, the indicators, and the zebras walkers ask about.
//
// Index
//   --- Cones in the lanes ---
//   --- Driving round them ---
//   --- Hits and signals ---
//   --- Crossings ---
#include <algorithm>
#include <cmath>

#include "scenes/LaneDetour.h"
#include "scenes/TrafficSim.h"

using engine::Vector3;

namespace {

constexpr float kWeaveSpeed = 5.0f;     // m/s: the slowest through cones, and the planning pace
constexpr float kWeaveAccel = 2.5f;     // m/s^2 sideways allowed swinging round cones
constexpr float kConeLookAhead = 80;    // m of lanes ahead searched for cones
constexpr float kEndTaper = 6;          // m at either end of a lane over which a swing eases out
constexpr float kSteered = 0.02f;       // metres off the lane centre that count as steering round
constexpr float kJoinStretches = 14;    // metres: stretches closer than this are driven as one
constexpr float kOncomingStopRoom = 20; // m beyond an oncoming driver's braking distance kept clear
constexpr float kYieldBrake = 0.8f;     // of a driver's comfortable braking: harder than that, it goes on
constexpr float kSignalAhead = 40;      // m before a turn the indicator goes on
constexpr float kTurnSignalDeg = 30;
constexpr float kBlinkHz = 1.5f;
constexpr float kBandMargin = 0.4f;     // a vehicle this close to the zebra's band is on it
constexpr float kZoneReach = 60;        // m: vehicles farther from a zebra cannot be committed over it
constexpr int kKinds = 3;

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
Vector3 LeftOf(const Vector3& d) { return {-d.z, 0, d.x}; }

int KindIndex(TrafficKind kind) { return static_cast<int>(kind); }

TrafficVehicle Sized(TrafficKind kind)
{
    TrafficVehicle v;
    v.kind = kind;
    TrafficSim::SizeFor(v);
    return v;
}

// Two upright rectangles on the ground overlap: separating axes on their edge normals.
struct Footprint {
    Vector3 center, axis;  // axis: unit, along the first half extent
    float half[2];         // along axis, and across it
};
bool Overlap(const Footprint& a, const Footprint& b)
{
    for (const Footprint* f : {&a, &b})
        for (const Vector3& axis : {f->axis, Vector3{f->axis.z, 0, -f->axis.x}}) {
            auto extent = [&](const Footprint& g) {
                const Vector3 side{g.axis.z, 0, -g.axis.x};
                return std::abs(Vector3::Dot(g.axis, axis)) * g.half[0] + std::abs(Vector3::Dot(side, axis)) * g.half[1];
            };
            if (std::abs(Vector3::Dot(Flat(b.center - a.center), axis)) > extent(a) + extent(b)) return false;
        }
    return true;
}

}  // namespace

// --- Cones in the lanes ---

void TrafficSim::SetObstacles(const std::vector<Vector3>& points, float radius)
{
    detours.clear();
    detourAt.clear();
    for (TrafficVehicle& v : vehicles_) v.detourLink = v.detourStretch = -1;
    if (points.empty()) return;
    const auto& links = net.links();
    detourAt.assign(links.size() * kKinds, -1);
    const float half = net.shape().laneSpacing * 0.5f;
    for (size_t l = 0; l < links.size(); ++l) {
        const TrafficLink& link = links[l];
        if (link.connector || link.points.size() < 3) continue;
        // Only what stands on this lane's half of the road or close to it matters here.
        std::vector<Vector3> near;
        for (const Vector3& p : points) {
            int hint = 0;
            float best = 1e9f;
            for (size_t k = 0; k < link.points.size(); k += 4)
                best = std::min(best, Flat(link.points[k] - p).SqrMagnitude());
            if (best > 40 * 40) continue;
            // The nearest point, then which side of the lane centre, and how far.
            float s = 0, nearest = 1e9f;
            for (size_t k = 0; k < link.points.size(); ++k) {
                const float d = Flat(link.points[k] - p).SqrMagnitude();
                if (d < nearest) nearest = d, s = link.along[k];
            }
            Vector3 dir;
            const Vector3 at = net.Sample(static_cast<int>(l), s, &dir, &hint);
            const float left = Vector3::Dot(Flat(p - at), LeftOf(dir));
            const bool alongside = s > 0.5f && s < link.length - 0.5f;
            if (alongside && left < half + 0.5f && left > -(half + 0.5f)) near.push_back(p);
        }
        if (near.empty()) continue;
        for (int k = 0; k < kKinds; ++k) {
            const TrafficVehicle size = Sized(static_cast<TrafficKind>(k));
            DetourShape shape;
            shape.halfWidth = size.width * 0.5f;
            shape.halfLength = size.length * 0.5f;
            shape.obstacleRadius = radius;
            shape.margin = 0.5f;
            // Into the oncoming lane no farther than its far side, and kept off the near kerb.
            shape.maxLeft = net.shape().laneSpacing + half - shape.halfWidth - 0.6f;
            shape.maxRight = half - shape.halfWidth - 0.3f;
            shape.easePerMetre = 0.4f;  // a car at a crawl swings quicker than the bus's planner
            std::vector<Vector3> path = link.points;
            if (SteerClear(path, near, shape) == 0) continue;
            Detour d;
            d.offset.resize(path.size());
            for (size_t i = 0; i < path.size(); ++i) {
                Vector3 dir;
                net.Sample(static_cast<int>(l), link.along[i], &dir);
                d.offset[i] = Vector3::Dot(Flat(path[i] - link.points[i]), LeftOf(dir));
                // Nothing at the lane's ends, where the junction's way in or out joins it: a
                // vehicle never jumps sideways there.
                const float fromEnd = std::min(link.along[i], link.length - link.along[i]);
                if (fromEnd < kEndTaper) {
                    const float t = fromEnd / kEndTaper;
                    d.offset[i] *= t * t * (3 - 2 * t);
                }
            }
            for (size_t i = 0; i < path.size(); ++i) {
                if (std::abs(d.offset[i]) < kSteered) continue;
                size_t j = i;
                while (j + 1 < path.size() && std::abs(d.offset[j + 1]) >= kSteered) ++j;
                Stretch st{link.along[i], link.along[j], false, 1e9f, -1e9f};
                for (size_t m = i; m <= j; ++m)
                    if (d.offset[m] + shape.halfWidth > half + 0.1f) {
                        st.oncoming = true;
                        st.overFrom = std::min(st.overFrom, link.along[m]);
                        st.overTo = std::max(st.overTo, link.along[m]);
                    }
                if (!d.stretches.empty() && st.from - d.stretches.back().to < kJoinStretches) {
                    Stretch& last = d.stretches.back();
                    last.to = st.to;
                    if (st.oncoming) {
                        last.overFrom = last.oncoming ? last.overFrom : st.overFrom;
                        last.overTo = st.overTo;
                        last.oncoming = true;
                    }
                } else {
                    d.stretches.push_back(st);
                }
                i = j;
            }
            // How fast each point may be driven: the swing's curvature against a gentle sideways
            // acceleration, so a long closed lane is passed at speed and a chicane at a weave.
            d.speed.assign(path.size(), 1e9f);
            for (size_t m = 1; m + 1 < path.size(); ++m) {
                const float h0 = link.along[m] - link.along[m - 1], h1 = link.along[m + 1] - link.along[m];
                if (h0 < 1e-3f || h1 < 1e-3f) continue;
                const float bend = std::abs(2 * ((d.offset[m + 1] - d.offset[m]) / h1 - (d.offset[m] - d.offset[m - 1]) / h0) / (h0 + h1));
                if (bend > 1e-5f) d.speed[m] = std::max(kWeaveSpeed, std::sqrt(kWeaveAccel / bend));
            }
            detourAt[l * kKinds + static_cast<size_t>(k)] = static_cast<int>(detours.size());
            detours.push_back(std::move(d));
        }
    }
    for (TrafficVehicle& v : vehicles_) v.position = PointFrom(v, 0, &v.forward);
}

const TrafficSim::Detour* TrafficSim::DetourOf(int link, TrafficKind kind) const
{
    if (detourAt.empty() || link < 0) return nullptr;
    const int d = detourAt[static_cast<size_t>(link) * kKinds + static_cast<size_t>(KindIndex(kind))];
    return d >= 0 ? &detours[static_cast<size_t>(d)] : nullptr;
}

float TrafficSim::DetourShift(int link, TrafficKind kind, float s, int segment) const
{
    const Detour* d = DetourOf(link, kind);
    if (!d) return 0;
    const TrafficLink& l = net.links()[static_cast<size_t>(link)];
    const size_t i = static_cast<size_t>(std::clamp(segment, 0, static_cast<int>(l.points.size()) - 2));
    const float span = l.along[i + 1] - l.along[i];
    const float t = span > 1e-5f ? std::clamp((s - l.along[i]) / span, 0.0f, 1.0f) : 0.0f;
    return d->offset[i] + (d->offset[i + 1] - d->offset[i]) * t;
}

float TrafficSim::DetourOffset(int link, TrafficKind kind, float s) const
{
    if (!DetourOf(link, kind)) return 0;
    int segment = 0;
    net.Sample(link, s, nullptr, &segment);
    return DetourShift(link, kind, s, segment);
}

// --- Driving round them ---

bool TrafficSim::PlanDetour(int i, float& desired, float& a, float& roomOut)
{
    TrafficVehicle& v = vehicles_[static_cast<size_t>(i)];
    if (detours.empty()) return false;
    const auto& links = net.links();
    const float half = v.length * 0.5f;
    // The stretches of this link and, past its end, of the next ones (a connector and the lane
    // after it), in metres from this vehicle.
    int lane = v.link;
    float base = -v.s;  // where lane starts, from the vehicle's middle
    for (int hop = 0; hop < 3 && lane >= 0 && base < kConeLookAhead; ++hop) {
        const TrafficLink& l = links[static_cast<size_t>(lane)];
        if (const Detour* d = l.connector ? nullptr : DetourOf(lane, v.kind)) {
            for (size_t k = 0; k < d->stretches.size(); ++k) {
                const Stretch& st = d->stretches[k];
                const float start = base + st.from - half;  // from the front
                if (base + st.to + half < 0) continue;      // the tail is past it
                // Slow in time for the swings, whichever way round it goes: the points from the
                // tail to a braking distance ahead of the front.
                const float brakeRoom = v.speed * v.speed / (2 * v.idm.comfortDecel) + 5;
                const float lo = std::max(st.from, -base - half), hi = std::min(st.to, -base + half + brakeRoom);
                for (size_t m = 0; m < l.along.size() && lo <= hi; ++m) {
                    if (l.along[m] < lo || l.along[m] > hi || d->speed[m] > 1e8f) continue;
                    const float ahead = std::max(0.0f, base + l.along[m] - half);
                    desired = std::min(desired, std::sqrt(d->speed[m] * d->speed[m] + 2 * v.idm.comfortDecel * ahead));
                }
                // Nothing to ask of the oncoming lane once the tail is back on this side of the road.
                const bool over = st.oncoming && base + st.overTo + half >= 0;
                if (!over || (v.detourLink == lane && v.detourStretch == static_cast<int>(k))) return false;
                const float brake = v.speed * v.speed / (2 * v.idm.comfortDecel);
                if (start > std::max(30.0f, brake + 12)) return false;
                // Where it would wait: short of the stretch, if the whole vehicle fits on its lane
                // there; else at the stop line before the junction, never in the junction.
                const bool roomBefore = st.from >= v.length + 2;
                const bool intoJunction = links[static_cast<size_t>(v.link)].connector || v.committed;
                // Already in it (it began at a spawn), or in (or committed to) the junction with no
                // room to wait after it: on through, as the clear way it was let in on.
                bool onlyOncoming = false;
                if (start < -0.5f || (intoJunction && !roomBefore) || OncomingClear(i, lane, st.overFrom, st.overTo, &onlyOncoming)) {
                    v.detourLink = lane;
                    v.detourStretch = static_cast<int>(k);
                    v.awaitsLink = v.awaitsStretch = -1;
                    v.awaitedFor = 0;
                    return false;
                }
                const bool atLine = hop == 2 && !roomBefore;
                const float stop = atLine ? links[static_cast<size_t>(v.link)].length - v.s - half : start;
                // Waiting at the front for a stream the other way that never thins: after a while
                // that stream lets it through (GiveWayRoundCones).
                if (onlyOncoming && stop < 3 && v.speed < 0.5f) {
                    if (v.awaitsLink != lane || v.awaitsStretch != static_cast<int>(k)) v.awaitedFor = 0;
                    v.awaitsLink = lane;
                    v.awaitsStretch = static_cast<int>(k);
                    v.awaitedFor += stepDt;
                } else if (!onlyOncoming) {
                    v.awaitsLink = v.awaitsStretch = -1;
                    v.awaitedFor = 0;
                }
                IdmParams line = v.idm;
                line.minGap = kStopLineGap;
                a = std::min(a, IdmAcceleration(line, v.speed, desired, std::max(stop, 0.0f), 0));
                roomOut = std::min(roomOut, std::max(0.0f, stop));
                return atLine;
            }
        }
        base += l.length;
        lane = hop == 0 ? v.nextLink : l.connector && !l.next.empty() ? l.next[0] : -1;
    }
    return false;
}

void TrafficSim::GiveWayRoundCones(int i, float& gap, float& leaderSpeed)
{
    TrafficVehicle& v = vehicles_[static_cast<size_t>(i)];
    const auto& links = net.links();
    const TrafficLink& link = links[static_cast<size_t>(v.link)];
    if (link.opposite < 0) return;
    const float half = v.length * 0.5f;
    for (int k : patient) {
        const TrafficVehicle& w = vehicles_[static_cast<size_t>(k)];
        if (w.awaitsLink != link.opposite) continue;
        const Stretch& st = DetourOf(w.awaitsLink, w.kind)->stretches[static_cast<size_t>(w.awaitsStretch)];
        // Where the stretch begins in this lane's distances; short of it, with room to stop.
        const float there = links[static_cast<size_t>(w.awaitsLink)].length - st.overTo;
        const float room = there - v.s - half - kStopLineGap;
        if (room < -0.5f || room < v.speed * v.speed / (2 * kYieldBrake * v.idm.comfortDecel)) continue;
        v.yielding = true;
        if (room < gap) {
            gap = std::max(0.0f, room);
            leaderSpeed = 0;
        }
    }
}

bool TrafficSim::OncomingClear(int i, int lane, float from, float to, bool* onlyOncoming) const
{
    const TrafficVehicle& v = vehicles_[static_cast<size_t>(i)];
    const auto& links = net.links();
    const TrafficLink& l = links[static_cast<size_t>(lane)];
    // Where v's front is in lane's distances (negative while it is still before the lane).
    float front = v.s + v.length * 0.5f;
    if (v.link != lane) {
        front -= links[static_cast<size_t>(v.link)].length;
        if (v.nextLink >= 0 && v.nextLink != lane && links[static_cast<size_t>(v.nextLink)].connector)
            front -= links[static_cast<size_t>(v.nextLink)].length;
    }
    const float through = std::min(30.0f, (to + v.length - front) / kWeaveSpeed);  // seconds in the way
    // Room to get back in after it: nobody standing in this lane between here and a vehicle's
    // length past the stretch (a queue back from the junction ahead would leave us out there).
    const float backIn = std::min(l.length, to + v.length + 2);
    for (const TrafficVehicle& o : vehicles_)
        if (&o != &v && o.link == lane && o.speed < 1.0f && o.s - o.length * 0.5f > front - 0.5f && o.s - o.length * 0.5f < backIn)
            return false;
    // Too little lane left after it to be back in short of a stop line: only on a green that
    // lasts until it is over the line, or a red ahead would leave it standing out there. Never
    // asking more than a green holds: a long way round is taken at the start of one.
    if (to + v.length + 2 > l.length && l.approach >= 0) {
        const float pace = std::max(kWeaveSpeed, 0.6f * v.idm.desiredSpeed);
        const float over = std::min(net.timing().green - 1, (l.length - front) / pace + 1);
        if (Light(l.approach) != LightColor::Green || net.UntilChange(l.approach, time_) < over) return false;
    }
    // A bus behind (queued, or pulling out to pass this queue) is not in the way ahead.
    auto busInTheWay = [&] {
        if (!bus.present || Vector3::Dot(Flat(bus.position - v.position), v.forward) <= 0) return false;
        const float reach = to + 30 + bus.velocity.Magnitude() * through;
        const float hx = bus.halfWidth + 1.0f, hz = bus.halfLength + 1.0f;
        const Vector3 right{bus.forward.z, 0, -bus.forward.x};
        int hint = 0;
        // The oncoming half of the road over the stretch and beyond it: nobody drives into the bus.
        for (float s = std::max(0.0f, from - 5); s <= std::min(l.length, reach); s += 3) {
            Vector3 dir;
            const Vector3 p = net.Sample(lane, s, &dir, &hint);
            for (float side : {net.shape().laneSpacing * 0.5f, net.shape().laneSpacing}) {
                const Vector3 rel = Flat(p + LeftOf(dir) * side - bus.position);
                if (std::abs(Vector3::Dot(rel, bus.forward)) < hz && std::abs(Vector3::Dot(rel, right)) < hx) return true;
            }
        }
        return false;
    };
    bool oncoming = false;
    if (l.opposite >= 0) {
        const TrafficLink& opp = links[static_cast<size_t>(l.opposite)];
        // The stretch in the oncoming lane's own distances.
        const float near = opp.length - to, far = opp.length - from;
        for (size_t k = 0; k < vehicles_.size(); ++k) {
            if (static_cast<int>(k) == i) continue;
            const TrafficVehicle& o = vehicles_[k];
            if (o.detourLink == l.opposite) {  // round cones of its own, into ours
                oncoming = true;
                continue;
            }
            float s = 0;
            if (o.link == l.opposite) s = o.s;
            else if (links[static_cast<size_t>(o.link)].connector && links[static_cast<size_t>(o.link)].target == l.opposite)
                s = o.s - links[static_cast<size_t>(o.link)].length;
            else
                continue;
            if (s - o.length * 0.5f > far + 1) continue;  // gone by
            if (o.yielding && s + o.length * 0.5f < near) continue;  // stopping short to let us by
            // Near enough that it could not stop short of the stretch once it sees us in it.
            const float stop = o.speed * o.speed / (2 * o.idm.comfortDecel) + kOncomingStopRoom;
            if (s + o.length * 0.5f > near - stop) oncoming = true;
        }
    }
    if (oncoming) {
        if (onlyOncoming) *onlyOncoming = !busInTheWay();
        return false;
    }
    return !busInTheWay();
}

float TrafficSim::OncomingArrival(const std::vector<Vector3>& lane, const std::vector<float>& along, float from, float to,
                                  float range) const
{
    if (lane.size() < 2 || along.size() != lane.size()) return kNothingAhead;
    const size_t first = static_cast<size_t>(std::lower_bound(along.begin(), along.end(), from - 10) - along.begin());
    const size_t last = static_cast<size_t>(std::upper_bound(along.begin(), along.end(), to + range) - along.begin());
    if (first >= last) return kNothingAhead;
    const Vector3 middle = lane[(first + last - 1) / 2];
    const float reach = 0.5f * (along[last - 1] - along[first]) + 15;
    const float spacing = net.shape().laneSpacing;
    float soonest = kNothingAhead;
    for (const TrafficVehicle& v : vehicles_) {
        if (Flat(v.position - middle).SqrMagnitude() > reach * reach) continue;
        size_t k = first;
        float best = 1e18f;
        for (size_t m = first; m < last; ++m) {
            const float d = Flat(lane[m] - v.position).SqrMagnitude();
            if (d < best) best = d, k = m;
        }
        const Vector3 dir = Flat(lane[std::min(k + 1, lane.size() - 1)] - lane[k == 0 ? 0 : k - 1]).Normalized();
        const float left = Vector3::Dot(Flat(v.position - lane[k]), LeftOf(dir));
        // In the oncoming lane, and not going our way (one round the same cones is followed).
        if (left < spacing * 0.5f - v.width * 0.5f - 0.5f || left > spacing * 1.5f + 1) continue;
        const float heading = Vector3::Dot(v.forward, dir);
        if (heading > 0.5f) continue;
        const float at = along[k] + Vector3::Dot(Flat(v.position - lane[k]), dir), half = v.length * 0.5f;
        if (at + half < from) continue;  // gone by
        if (at - half <= to) return 0;   // in the way now
        const float closing = -heading * v.speed;
        if (closing < 0.3f) continue;    // standing beyond it, or going across
        soonest = std::min(soonest, (at - half - to) / closing);
    }
    return soonest;
}

// --- Hits and signals ---

void TrafficSim::Hit(int index)
{
    if (index < 0 || index >= static_cast<int>(vehicles_.size())) return;
    vehicles_[static_cast<size_t>(index)].hazardFor = kHitStandSeconds;
}

TrafficSignal TrafficSim::Signal(int index) const
{
    const TrafficVehicle& v = vehicles_[static_cast<size_t>(index)];
    const auto& links = net.links();
    TrafficSignal on = TrafficSignal::None;
    if (v.hazardFor > 0) {
        on = TrafficSignal::Hazard;
    } else if (v.passing) {
        // Out round the bus, then back in.
        const TrafficSignal out = v.passSide > 0 ? TrafficSignal::Left : TrafficSignal::Right;
        const TrafficSignal in = v.passSide > 0 ? TrafficSignal::Right : TrafficSignal::Left;
        if (v.s >= v.passEnd) on = in;
        else if (v.sideOffset != v.passSide) on = out;
    } else {
        const TrafficLink& l = links[static_cast<size_t>(v.link)];
        const TrafficLink* turn = l.connector ? &l
                                  : v.nextLink >= 0 && l.length - v.s < kSignalAhead ? &links[static_cast<size_t>(v.nextLink)]
                                                                                    : nullptr;
        if (turn && turn->connector && std::abs(turn->turnDeg) > kTurnSignalDeg)
            on = turn->turnDeg > 0 ? TrafficSignal::Right : TrafficSignal::Left;
    }
    if (on == TrafficSignal::None) return on;
    // Blinking: the lamps are lit the first half of each period.
    const double phase = std::fmod(time_ * kBlinkHz, 1.0);
    return phase < 0.5 ? on : TrafficSignal::None;
}

// --- Crossings ---

int TrafficSim::AddCrossing(int node, int edge, const CrossingZone& zone)
{
    const int id = AddCrossing(node, edge);
    ZebraCrossing& z = crossings[static_cast<size_t>(id)];
    z.hasZone = true;
    z.zone = zone;
    if (z.junction < 0) return id;
    // The ways through the junction that run over the band, and where a vehicle on one has left it.
    const Vector3 along{zone.across.z, 0, -zone.across.x};
    const float widest = Sized(TrafficKind::Bus).width * 0.5f;
    for (int c : net.junctions()[static_cast<size_t>(z.junction)].connectors) {
        const TrafficLink& l = net.links()[static_cast<size_t>(c)];
        float last = -1;
        for (size_t k = 0; k < l.points.size(); ++k) {
            const Vector3 rel = Flat(l.points[k] - zone.center);
            if (std::abs(Vector3::Dot(rel, along)) < zone.halfWidth + widest + kBandMargin &&
                std::abs(Vector3::Dot(rel, zone.across)) < zone.halfLength + widest)
                last = l.along[k];
        }
        if (last >= 0) z.ways.push_back({c, last});
    }
    return id;
}

bool TrafficSim::CrossingBlocked(int crossing) const
{
    if (crossing < 0 || crossing >= static_cast<int>(crossings.size())) return false;
    const ZebraCrossing& z = crossings[static_cast<size_t>(crossing)];
    if (!z.hasZone) return false;
    const Footprint band{z.zone.center, z.zone.across, {z.zone.halfLength, z.zone.halfWidth + kBandMargin}};
    const auto& links = net.links();
    for (const TrafficVehicle& v : vehicles_) {
        if (Flat(v.position - z.zone.center).SqrMagnitude() > kZoneReach * kZoneReach) continue;
        if (Overlap(band, {v.position, v.forward, {v.length * 0.5f, v.width * 0.5f}})) return true;
        const int on = links[static_cast<size_t>(v.link)].connector ? v.link : v.committed ? v.nextLink : -1;
        if (on < 0) continue;
        for (const CrossingWay& w : z.ways)
            if (w.connector == on && (on != v.link || v.s - v.length * 0.5f < w.to)) return true;
    }
    return false;
}

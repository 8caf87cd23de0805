/*
 * Turns a road graph into links a vehicle can be driven along, then answers where a distance along
 * a link lies and what colour a light shows. Building happens once, in the constructor: lanes are
 * laid first, then junctions join them with curved connectors appended to the same vector. Lanes,
 * connectors, junctions and approaches refer to each other by index, so nothing may be removed or
 * reordered afterwards. Lengths and headings are taken on the ground plane, ignoring height. The
 * lights keep no state: their colour is computed from the time passed in, and sampling remembers
 * nothing beyond the caller's hint.
 */
#include "scenes/TrafficNetwork.h"

#include <algorithm>
#include <cmath>

#include "scenes/RoadGraph.h"

using engine::Vector3;

namespace {

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
float FlatDistance(const Vector3& a, const Vector3& b) { return Flat(a - b).Magnitude(); }

void Measure(TrafficLink& link)
{
    link.along.assign(link.points.size(), 0);
    for (size_t i = 1; i < link.points.size(); ++i)
        link.along[i] = link.along[i - 1] + FlatDistance(link.points[i - 1], link.points[i]);
    link.length = link.along.empty() ? 0 : link.along.back();
}

// The part of a polyline between two distances along it.
std::vector<Vector3> Cut(const std::vector<Vector3>& pts, float from, float to)
{
    // With points at 0, 10 and 20 m, a cut from 4 to 16 gives points at 4, 10 and 16: both ends
    // are interpolated and corners between them kept.
    std::vector<Vector3> out;
    float walked = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const float len = FlatDistance(pts[i - 1], pts[i]);
        const float a = walked, b = walked + len;
        if (b >= from && a <= to && len > 0) {
            const Vector3 p = Vector3::Lerp(pts[i - 1], pts[i], std::clamp((from - a) / len, 0.0f, 1.0f));
            if (out.empty()) out.push_back(p);
            const Vector3 q = Vector3::Lerp(pts[i - 1], pts[i], std::clamp((to - a) / len, 0.0f, 1.0f));
            // Near-duplicate points are dropped, so an empty range yields a single point, which
            // BuildLanes rejects.
            if (FlatDistance(out.back(), q) > 1e-3f) out.push_back(q);
        }
        walked = b;
    }
    return out;
}

// Both direction helpers need at least two points.
Vector3 EndDirection(const std::vector<Vector3>& pts) { return Flat(pts.back() - pts[pts.size() - 2]).Normalized(); }
Vector3 StartDirection(const std::vector<Vector3>& pts) { return Flat(pts[1] - pts[0]).Normalized(); }

// The tightest radius along a polyline, from the heading change over each pair of segments.
float TightestRadius(const std::vector<Vector3>& pts)
{
    // A straight line keeps this huge radius, so the speed limit derived from it never binds.
    float tightest = 1e9f;
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        const Vector3 a = Flat(pts[i] - pts[i - 1]), b = Flat(pts[i + 1] - pts[i]);
        const float len = 0.5f * (a.Magnitude() + b.Magnitude());
        const float turn = std::abs(engine::Mathf::DeltaAngle(HeadingOf(a), HeadingOf(b))) * engine::kDeg2Rad;
        // Radius is arc length over angle: two 1 m segments meeting at 0.1 rad give 10 m. Tiny
        // turns and lengths are skipped as noise.
        if (turn > 1e-4f && len > 1e-3f) tightest = std::min(tightest, len / turn);
    }
    return tightest;
}

}  // namespace

TrafficNetwork::TrafficNetwork(const RoadGraph& roads, NetworkShape shape, LightTiming timing)
    : shape_(shape), timing_(timing)
{
    // Overwrites whatever spacing the caller passed, so it agrees with the offset the lanes are
    // really laid on.
    shape_.laneSpacing = roads.lane.offset * 2;
    BuildLanes(roads);
    BuildJunctions(roads);
}

int TrafficNetwork::LaneOf(int edge, bool reversed) const
{
    const size_t i = static_cast<size_t>(edge) * 2 + (reversed ? 1 : 0);
    // Also -1 for a road direction whose lane was too short to keep.
    return edge >= 0 && i < laneOfEdge.size() ? laneOfEdge[i] : -1;
}

// --- Lanes ---

void TrafficNetwork::BuildLanes(const RoadGraph& roads)
{
    const auto& edges = roads.edges();
    laneOfEdge.assign(edges.size() * 2, -1);
    for (size_t e = 0; e < edges.size(); ++e) {
        for (int dir = 0; dir < 2; ++dir) {
            std::vector<Vector3> centre = edges[e].points;
            if (dir == 1) std::reverse(centre.begin(), centre.end());
            const std::vector<Vector3> lane = LanePath(centre, roads.lane);
            float total = 0;
            // Measured on the shifted lane, not the road's centre line, because that is what Cut
            // walks and a bend makes their lengths differ.
            for (size_t i = 1; i < lane.size(); ++i) total += FlatDistance(lane[i - 1], lane[i]);
            // A short road keeps at least a few metres of lane between its junctions.
            const float trim = std::min(shape_.junctionTrim, std::max(0.0f, (total - 4.0f) * 0.5f));
            TrafficLink link;
            link.edge = static_cast<int>(e);
            link.reversed = dir == 1;
            link.points = Cut(lane, trim, total - trim);
            if (link.points.size() < 2) continue;
            Measure(link);
            // From v squared over r: at 2 m/s^2 a radius of 8 m allows 4 m/s.
            link.speedLimit = std::sqrt(shape_.turnAccel * TightestRadius(link.points));
            // The size before the push is the index the lane is about to get.
            laneOfEdge[e * 2 + static_cast<size_t>(dir)] = static_cast<int>(links_.size());
            links_.push_back(std::move(link));
        }
        const int a = laneOfEdge[e * 2], b = laneOfEdge[e * 2 + 1];
        if (a >= 0 && b >= 0) {
            links_[static_cast<size_t>(a)].opposite = b;
            links_[static_cast<size_t>(b)].opposite = a;
        }
    }
}

// --- Junctions ---

int TrafficNetwork::AddConnector(int junction, int from, int to, bool lit)
{
    const TrafficLink& in = links_[static_cast<size_t>(from)];
    const TrafficLink& out = links_[static_cast<size_t>(to)];
    const Vector3 p0 = in.points.back(), p3 = out.points.front();
    const Vector3 d0 = EndDirection(in.points), d3 = StartDirection(out.points);
    // A cubic whose handles run along both lanes: straight on it is a line, a turn a near-circle,
    // and a turn back at a dead end a loop across the road.
    const float reach = FlatDistance(p0, p3) * (Vector3::Dot(d0, d3) < -0.5f ? 1.0f : 0.5f);
    const Vector3 p1 = p0 + d0 * reach, p2 = p3 - d3 * reach;
    TrafficLink link;
    link.connector = true;
    link.junction = junction;
    link.source = from;
    link.target = to;
    // About one step per metre of the handles' outline, which is never shorter than the curve. At
    // least two steps, because TightestRadius needs a middle point to see a bend.
    const int steps = std::max(2, static_cast<int>(std::ceil((FlatDistance(p0, p1) + FlatDistance(p1, p2) +
                                                              FlatDistance(p2, p3)) / 1.0f)));
    for (int k = 0; k <= steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps), u = 1 - t;
        link.points.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
    }
    Measure(link);
    link.speedLimit = std::sqrt(shape_.turnAccel * TightestRadius(link.points));
    if (!lit) link.speedLimit = std::min(link.speedLimit, shape_.unlitJunctionSpeed);
    link.turnDeg = engine::Mathf::DeltaAngle(HeadingOf(d0), HeadingOf(d3));
    link.next = {to};
    const int index = static_cast<int>(links_.size());
    links_.push_back(std::move(link));
    // Looked up afresh: the push may have moved the vector's storage, so the references in and out
    // must not be used after it.
    links_[static_cast<size_t>(from)].next.push_back(index);
    return index;
}

void TrafficNetwork::BuildJunctions(const RoadGraph& roads)
{
    const auto& nodes = roads.nodes();
    // Fixed before any connector is appended. Connectors have no road, and their edge of -1 would
    // index outside the edges in the loop below.
    const size_t laneCount = links_.size();
    for (size_t n = 0; n < nodes.size(); ++n) {
        std::vector<int> arriving, leaving;
        for (int l = 0; l < static_cast<int>(laneCount); ++l) {
            const TrafficLink& lane = links_[static_cast<size_t>(l)];
            const RoadEdge& e = roads.edges()[static_cast<size_t>(lane.edge)];
            const int end = lane.reversed ? e.from : e.to, start = lane.reversed ? e.to : e.from;
            if (end == static_cast<int>(n)) arriving.push_back(l);
            if (start == static_cast<int>(n)) leaving.push_back(l);
        }
        // Such a node gets no junction, so junction indices can differ from node indices; the node
        // field links the two.
        if (arriving.empty() || leaving.empty()) continue;
        TrafficJunction j;
        j.node = static_cast<int>(n);
        j.position = nodes[n];
        j.lit = static_cast<int>(roads.EdgesAt(static_cast<int>(n)).size()) >= shape_.litMinRoads;
        // Checking the junctions built so far is enough, as later ones will look back at this one.
        // Three four-way nodes in a row, visited in order, come out lit, unlit, lit.
        for (int e : roads.EdgesAt(static_cast<int>(n))) {
            const RoadEdge& road = roads.edges()[static_cast<size_t>(e)];
            const int other = road.from == static_cast<int>(n) ? road.to : road.from;
            if (std::any_of(junctions_.begin(), junctions_.end(), [&](const TrafficJunction& k) { return k.lit && k.node == other; }))
                j.lit = false;
        }
        const int index = static_cast<int>(junctions_.size());
        // Neighbouring junctions a block apart start their cycles a few seconds apart.
        j.offsetSeconds = std::fmod(static_cast<float>(index) * 7.0f, timing_.Period());
        junctions_.push_back(j);
        const bool deadEnd = roads.EdgesAt(static_cast<int>(n)).size() == 1;
        for (int in : arriving) {
            links_[static_cast<size_t>(in)].junction = index;
            for (int out : leaving)
                if (deadEnd || links_[static_cast<size_t>(out)].edge != links_[static_cast<size_t>(in)].edge) {
                    const int c = AddConnector(index, in, out, j.lit);
                    // Must equal the connector's place in the junction's list, since the conflict
                    // table is indexed by it.
                    links_[static_cast<size_t>(c)].local = static_cast<int>(junctions_.back().connectors.size());
                    junctions_.back().connectors.push_back(c);
                }
            if (j.lit) {
                TrafficApproach a;
                a.junction = index;
                a.lane = in;
                a.stopPoint = links_[static_cast<size_t>(in)].points.back();
                a.direction = EndDirection(links_[static_cast<size_t>(in)].points);
                // The absolute values put opposite directions in one group, so facing approaches
                // are green together. A diagonal such as (0.6, 0.8) counts as along Z, and so does
                // a tie.
                a.group = std::abs(a.direction.z) >= std::abs(a.direction.x) ? 0 : 1;
                links_[static_cast<size_t>(in)].approach = static_cast<int>(approaches_.size());
                approaches_.push_back(a);
            }
        }
        TrafficJunction& built = junctions_.back();
        const size_t count = built.connectors.size();
        // The diagonal stays 0: a connector is not in conflict with itself.
        built.conflict.assign(count * count, 0);
        const float limit2 = shape_.conflictDistance * shape_.conflictDistance;
        for (size_t a = 0; a < count; ++a)
            for (size_t b = a + 1; b < count; ++b) {
                const TrafficLink& ca = links_[static_cast<size_t>(built.connectors[a])];
                const TrafficLink& cb = links_[static_cast<size_t>(built.connectors[b])];
                bool conflict = ca.source == cb.source || ca.target == cb.target;
                // Compares sample points, not segments. That works while the points lie much
                // closer together than the conflict distance, so coarser connectors could let a
                // crossing go unnoticed.
                for (size_t i = 0; !conflict && i < ca.points.size(); ++i)
                    for (size_t k = 0; !conflict && k < cb.points.size(); ++k)
                        conflict = Flat(ca.points[i] - cb.points[k]).SqrMagnitude() < limit2;
                built.conflict[a * count + b] = built.conflict[b * count + a] = conflict ? 1 : 0;
            }
    }
}

// --- Sampling ---

Vector3 TrafficNetwork::Sample(int linkIndex, float s, Vector3* direction, int* hint) const
{
    const TrafficLink& link = links_[static_cast<size_t>(linkIndex)];
    const auto& along = link.along;
    const int last = static_cast<int>(along.size()) - 1;
    s = std::clamp(s, 0.0f, link.length);
    // Clamped because the hint may come from a longer link the vehicle has just left.
    int i = hint ? std::clamp(*hint, 0, std::max(0, last - 1)) : 0;
    // The walk below only goes forward, so a hint already past s has to start over.
    if (i > 0 && along[static_cast<size_t>(i)] > s) i = 0;
    if (!hint || i == 0) {
        // Binary search: a vehicle's first look at a link, or a jump back.
        i = static_cast<int>(std::upper_bound(along.begin(), along.end(), s) - along.begin()) - 1;
    }
    while (i + 1 < last && along[static_cast<size_t>(i) + 1] <= s) ++i;
    // At the very end of the link the search lands on the last point, which starts no segment;
    // step back to the last segment.
    i = std::clamp(i, 0, std::max(0, last - 1));
    if (hint) *hint = i;
    const Vector3 a = link.points[static_cast<size_t>(i)], b = link.points[static_cast<size_t>(i) + 1];
    const float span = along[static_cast<size_t>(i) + 1] - along[static_cast<size_t>(i)];
    // Dividing by the ground length makes the direction a unit vector; a segment without length
    // falls back to a fixed one.
    if (direction) *direction = span > 1e-5f ? Flat(b - a) / span : Vector3::Forward();
    return Vector3::Lerp(a, b, span > 1e-5f ? (s - along[static_cast<size_t>(i)]) / span : 0.0f);
}

// --- Lights ---

namespace {
// Where in its own cycle an approach stands: group 0 starts green at 0, group 1 half a period on.
float CycleTime(const LightTiming& t, float offset, int group, double seconds)
{
    const double period = t.Period();
    // Kept in double so a long running time does not lose fractions of a second. With a 28 s
    // period and offset 7, group 1 at 30 s stands at 51 mod 28, which is 23.
    double local = std::fmod(seconds + offset + (group == 1 ? period * 0.5 : 0.0), period);
    // fmod keeps the sign of its input, so a negative time is brought back into the cycle.
    if (local < 0) local += period;
    return static_cast<float>(local);
}
}  // namespace

LightColor TrafficNetwork::Light(int approach, double seconds) const
{
    const TrafficApproach& a = approaches_[static_cast<size_t>(approach)];
    const float t = CycleTime(timing_, junctions_[static_cast<size_t>(a.junction)].offsetSeconds, a.group, seconds);
    if (t < timing_.green) return LightColor::Green;
    if (t < timing_.green + timing_.amber) return LightColor::Amber;
    // Red covers the other group's green and amber and both all-red gaps. By default group 0 is
    // green until 10, amber until 13 and red until 28, while group 1 turns green at 14.
    return LightColor::Red;
}

float TrafficNetwork::UntilChange(int approach, double seconds) const
{
    const TrafficApproach& a = approaches_[static_cast<size_t>(approach)];
    const float t = CycleTime(timing_, junctions_[static_cast<size_t>(a.junction)].offsetSeconds, a.group, seconds);
    if (t < timing_.green) return timing_.green - t;
    if (t < timing_.green + timing_.amber) return timing_.green + timing_.amber - t;
    // Red runs to the end of the cycle, where green starts again: at 23 of 28 s, 5 remain.
    return timing_.Period() - t;
}

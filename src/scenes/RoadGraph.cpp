/*
 * Holds the road network as nodes joined by polyline edges and plans drives over it. Everything is
 * flattened to the ground plane, and a place on a road is an edge plus a distance along it from
 * the edge's from node. Planning snaps start and goal to their nearest edges, searches for the
 * shortest way between them, joins the centre-line pieces and hands them to LanePath, which shifts
 * them to the driving side, rounds the corners and spaces the points evenly. Nodes must be added
 * before the edges that use them.
 */
#include "scenes/RoadGraph.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <queue>

using engine::Vector3;

namespace {

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
float FlatDistance(const Vector3& a, const Vector3& b) { return Flat(a - b).Magnitude(); }
// Heading +Z (0, 0, 1) gives +X (1, 0, 0), matching headings that grow clockwise from +Z.
Vector3 RightOf(const Vector3& d) { return {d.z, 0, -d.x}; }

// Rotates a horizontal vector by a heading change (positive turns right, as headings grow).
Vector3 Yaw(const Vector3& v, float deg)
{
    const float c = std::cos(deg * engine::kDeg2Rad), s = std::sin(deg * engine::kDeg2Rad);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

float PolylineLength(const std::vector<Vector3>& pts)
{
    float total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += FlatDistance(pts[i - 1], pts[i]);
    return total;
}

void AppendPoint(std::vector<Vector3>& out, const Vector3& p)
{
    // Dropping a point that repeats the last one lets sections be joined end to end without
    // zero-length segments, which would have no direction to offset from.
    if (out.empty() || FlatDistance(out.back(), p) > 1e-3f) out.push_back(p);
}

}  // namespace

float HeadingOf(const Vector3& direction)
{
    // x comes before z so that +Z is 0 and +X is 90; -X comes out as -90 and is lifted to 270.
    float deg = std::atan2(direction.x, direction.z) * engine::kRad2Deg;
    if (deg < 0) deg += 360;
    return deg;
}

Vector3 HeadingVector(float headingDeg)
{
    return {std::sin(headingDeg * engine::kDeg2Rad), 0, std::cos(headingDeg * engine::kDeg2Rad)};
}

// --- Building ---

int RoadGraph::AddNode(const Vector3& position)
{
    nodes_.push_back(Flat(position));
    // Grows in step with nodes_, so one index serves both.
    edgesAt_.emplace_back();
    return static_cast<int>(nodes_.size()) - 1;
}

int RoadGraph::AddEdge(int from, int to, std::vector<Vector3> via)
{
    assert(from >= 0 && to >= 0 && from < static_cast<int>(nodes_.size()) && to < static_cast<int>(nodes_.size()) &&
           from != to && "edge between unknown or identical nodes");
    RoadEdge e;
    e.from = from;
    e.to = to;
    // The end points are copied from the nodes, so via holds only the bends between them, in order
    // from the from node to the to node.
    e.points.push_back(nodes_[from]);
    for (const Vector3& p : via) e.points.push_back(Flat(p));
    e.points.push_back(nodes_[to]);
    e.length = PolylineLength(e.points);
    edges_.push_back(std::move(e));
    const int index = static_cast<int>(edges_.size()) - 1;
    edgesAt_[static_cast<size_t>(from)].push_back(index);
    edgesAt_[static_cast<size_t>(to)].push_back(index);
    return index;
}

bool RoadGraph::IsConnected() const
{
    // An empty graph counts as connected. Otherwise a flood from node 0 follows edges both ways
    // and must reach every node.
    if (nodes_.empty()) return true;
    std::vector<bool> seen(nodes_.size(), false);
    std::vector<int> stack{0};
    seen[0] = true;
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        for (int e : EdgesAt(n)) {
            const int other = edges_[e].from == n ? edges_[e].to : edges_[e].from;
            if (!seen[other]) {
                seen[other] = true;
                stack.push_back(other);
            }
        }
    }
    return std::all_of(seen.begin(), seen.end(), [](bool s) { return s; });
}

// --- Queries ---

RoadPoint RoadGraph::Nearest(const Vector3& point) const
{
    RoadPoint best;
    best.distance = std::numeric_limits<float>::max();
    const Vector3 p = Flat(point);
    for (int ei = 0; ei < static_cast<int>(edges_.size()); ++ei) {
        const RoadEdge& e = edges_[ei];
        float along = 0;
        for (size_t i = 1; i < e.points.size(); ++i) {
            const Vector3 a = e.points[i - 1], b = e.points[i];
            const Vector3 ab = b - a;
            const float len = ab.Magnitude();
            // Projects p onto the segment as a fraction, held to its ends. From (0, 0, 0) to (10,
            // 0, 0), p = (4, 0, 3) gives 40 / 100 = 0.4, so q is (4, 0, 0) at distance 3.
            const float t = len > 0 ? engine::Mathf::Clamp01(Vector3::Dot(p - a, ab) / (len * len)) : 0;
            const Vector3 q = a + ab * t;
            const float d = FlatDistance(p, q);
            if (d < best.distance) best = {ei, along + t * len, q, d};
            along += len;
        }
    }
    return best;
}

float RoadGraph::DistanceToLane(const Vector3& point) const
{
    const RoadPoint rp = Nearest(point);
    if (rp.edge < 0) return std::numeric_limits<float>::max();
    // Nearest measures to the centre line without a side, so the lanes on both sides count: with
    // an offset of 2, a point 3 from the centre is 1 away on either side.
    return std::abs(rp.distance - lane.offset);
}

Vector3 RoadGraph::PointAt(int edge, float along) const
{
    const RoadEdge& e = edges_[edge];
    float walked = 0;
    for (size_t i = 1; i < e.points.size(); ++i) {
        const float len = FlatDistance(e.points[i - 1], e.points[i]);
        // The last segment takes whatever is left, and the clamp below then holds a distance past
        // either end to that end point.
        if (along <= walked + len || i + 1 == e.points.size()) {
            const float t = len > 0 ? engine::Mathf::Clamp01((along - walked) / len) : 0;
            return Vector3::Lerp(e.points[i - 1], e.points[i], t);
        }
        walked += len;
    }
    return e.points.back();
}

Vector3 RoadGraph::Tangent(int edge, float along) const
{
    const RoadEdge& e = edges_[edge];
    float walked = 0;
    for (size_t i = 1; i < e.points.size(); ++i) {
        const float len = FlatDistance(e.points[i - 1], e.points[i]);
        // Points from the from node to the to node whatever the direction of travel. Exactly at a
        // bend it is the direction of the segment that follows.
        if (along < walked + len || i + 1 == e.points.size()) return Flat(e.points[i] - e.points[i - 1]).Normalized();
        walked += len;
    }
    return Vector3::Forward();
}

// --- Planning ---

namespace {

// Points of edge e between two distances along it, in the order from a to b (either way).
void AppendSection(const RoadEdge& e, float a, float b, const RoadGraph& g, int edgeIndex, std::vector<Vector3>& out)
{
    AppendPoint(out, g.PointAt(edgeIndex, a));
    std::vector<std::pair<float, Vector3>> inner;
    float walked = 0;
    for (size_t i = 1; i + 1 < e.points.size(); ++i) {
        walked += FlatDistance(e.points[i - 1], e.points[i]);
        // Strictly between, as both ends are added separately. With bends at 10 and 20, going from
        // 25 to 5 gives 25, 20, 10, 5 after the reversal.
        if (walked > std::min(a, b) && walked < std::max(a, b)) inner.push_back({walked, e.points[i]});
    }
    if (a > b) std::reverse(inner.begin(), inner.end());
    for (const auto& [_, p] : inner) AppendPoint(out, p);
    AppendPoint(out, g.PointAt(edgeIndex, b));
}

}  // namespace

Route RoadGraph::Plan(const Vector3& start, float headingDeg, const Vector3& goal, float maxSnap) const
{
    Route route;
    const RoadPoint sp = Nearest(start);
    const RoadPoint gp = Nearest(goal);
    // The route goes back with found not set when there is no edge at all or either end lies
    // farther than maxSnap from a road.
    if (sp.edge < 0 || gp.edge < 0 || sp.distance > maxSnap || gp.distance > maxSnap) return route;

    const bool forward = Vector3::Dot(HeadingVector(headingDeg), Tangent(sp.edge, sp.along)) >= 0;
    const RoadEdge& se = edges_[sp.edge];

    std::vector<Vector3> centre;
    // Only a goal ahead on the same edge is reached directly. One behind goes through the search,
    // because the drive cannot turn round in mid-edge.
    if (sp.edge == gp.edge && (forward ? gp.along >= sp.along : gp.along <= sp.along)) {
        AppendSection(se, sp.along, gp.along, *this, sp.edge, centre);
        route.nodes = {};
    } else {
        // States are directed edges: "arrived at a node over edge e", index 2e (at e.to) or 2e+1 (at e.from).
        const int stateCount = static_cast<int>(edges_.size()) * 2;
        std::vector<float> cost(stateCount, std::numeric_limits<float>::max());
        std::vector<int> previous(stateCount, -1);
        auto nodeOf = [&](int state) { return state % 2 == 0 ? edges_[state / 2].to : edges_[state / 2].from; };
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        const int first = sp.edge * 2 + (forward ? 0 : 1);
        // The first cost is what remains of the start edge: on one of length 100 at 30 along, 70
        // forwards or 30 backwards.
        cost[first] = forward ? se.length - sp.along : sp.along;
        open.push({cost[first], first});

        float bestGoal = std::numeric_limits<float>::max();
        int goalState = -1;
        const RoadEdge& ge = edges_[gp.edge];
        while (!open.empty()) {
            const auto [c, s] = open.top();
            open.pop();
            // A state is queued again whenever its cost drops, so outdated entries are skipped
            // here, as is anything that can no longer beat the best goal found.
            if (c > cost[s] || c >= bestGoal) continue;
            const int node = nodeOf(s);
            const int via = s / 2;
            const std::vector<int>& out = EdgesAt(node);
            // With a single edge at the node, going back along it is the only way on, so turning
            // is allowed there.
            const bool deadEnd = out.size() == 1;
            for (int e : out) {
                if (e == via && !deadEnd) continue;  // no turning round at a junction
                const RoadEdge& edge = edges_[e];
                const bool alongEdge = edge.from == node;
                if (e == gp.edge) {
                    // The goal lies partway along its edge, so only the part up to it is charged:
                    // at 20 along an edge of 50, entering costs 20 from its from node and 30 from
                    // its to node. goalState is the state before that edge.
                    const float toGoal = c + (alongEdge ? gp.along : ge.length - gp.along);
                    if (toGoal < bestGoal) {
                        bestGoal = toGoal;
                        goalState = s;
                    }
                }
                const int next = e * 2 + (alongEdge ? 0 : 1);
                const float nc = c + edge.length;
                if (nc < cost[next]) {
                    cost[next] = nc;
                    previous[next] = s;
                    open.push({nc, next});
                }
            }
        }
        if (goalState < 0) return route;

        std::vector<int> chain;
        // Ends at the first state, whose previous stays -1 since coming back to it can never be
        // cheaper.
        for (int s = goalState; s >= 0; s = previous[s]) chain.push_back(s);
        std::reverse(chain.begin(), chain.end());

        AppendSection(se, sp.along, forward ? se.length : 0, *this, sp.edge, centre);
        // Starts at 1 because chain[0] is the start edge, whose remaining part has just been
        // added. Each pass records the node where its edge is entered, so nodes lists them in
        // driving order.
        for (size_t i = 1; i < chain.size(); ++i) {
            const int e = chain[i] / 2;
            const bool alongEdge = chain[i] % 2 == 0;
            route.nodes.push_back(nodeOf(chain[i - 1]));
            AppendSection(edges_[e], alongEdge ? 0 : edges_[e].length, alongEdge ? edges_[e].length : 0, *this, e,
                          centre);
        }
        const int lastNode = nodeOf(chain.back());
        route.nodes.push_back(lastNode);
        const bool goalAlong = ge.from == lastNode;
        AppendSection(ge, goalAlong ? 0 : ge.length, gp.along, *this, gp.edge, centre);
    }

    route.found = true;
    route.centre = centre;
    route.lane = LanePath(centre, lane);
    // Measured along the lane, while the search compared centre-line lengths.
    route.length = PolylineLength(route.lane);
    return route;
}

// --- Lane paths ---

std::vector<Vector3> LanePath(const std::vector<Vector3>& centreIn, const LaneShape& shape)
{
    std::vector<Vector3> centre;
    for (const Vector3& p : centreIn) AppendPoint(centre, Flat(p));
    if (centre.size() < 2) return centre;

    // Offset with mitred corners.
    const size_t n = centre.size();
    std::vector<Vector3> dir(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) dir[i] = (centre[i + 1] - centre[i]).Normalized();
    std::vector<Vector3> offset;
    offset.push_back(centre[0] + RightOf(dir[0]) * shape.offset);
    for (size_t i = 1; i + 1 < n; ++i) {
        const Vector3 r1 = RightOf(dir[i - 1]), r2 = RightOf(dir[i]);
        // Dividing by this puts the corner at the full offset from both lines. For a right-angle
        // turn it is 1, so an offset of 2 moves the corner 2 along each right-hand vector; on a
        // straight it is 2, which halves the doubled vector.
        const float denom = 1 + Vector3::Dot(r1, r2);
        if (denom < 0.1f) {  // nearly turning back: a mitre would shoot off, keep both offsets
            AppendPoint(offset, centre[i] + r1 * shape.offset);
            AppendPoint(offset, centre[i] + r2 * shape.offset);
        } else {
            AppendPoint(offset, centre[i] + (r1 + r2) * (shape.offset / denom));
        }
    }
    AppendPoint(offset, centre[n - 1] + RightOf(dir[n - 2]) * shape.offset);

    // Round the corners. Each inner segment lends at most half its length to each end's fillet.
    std::vector<Vector3> rounded;
    const size_t m = offset.size();
    rounded.push_back(offset[0]);
    for (size_t i = 1; i + 1 < m; ++i) {
        const Vector3 din = Flat(offset[i] - offset[i - 1]).Normalized();
        const Vector3 dout = Flat(offset[i + 1] - offset[i]).Normalized();
        const float delta = engine::Mathf::DeltaAngle(HeadingOf(din), HeadingOf(dout));
        const float turn = std::abs(delta);
        // Nearly straight needs no arc, and near a full reversal the tangent of the half angle
        // grows without useful bound.
        if (turn < 0.5f || turn > 175) {
            AppendPoint(rounded, offset[i]);
            continue;
        }
        float radius = turn >= 60 ? (delta > 0 ? shape.turnRadiusRight : shape.turnRadiusLeft) : shape.bendRadius;
        const float half = std::tan(turn * 0.5f * engine::kDeg2Rad);
        // The first and last segments have a corner at one end only, so they may lend their whole
        // length.
        const float lenIn = FlatDistance(offset[i], offset[i - 1]) * (i == 1 ? 1.0f : 0.5f);
        const float lenOut = FlatDistance(offset[i + 1], offset[i]) * (i + 2 == m ? 1.0f : 0.5f);
        // A fillet starts radius * tan(turn / 2) before the corner. At 90 degrees a radius of 8
        // wants 8; if a segment lends only 5, the radius shrinks to 5 and the arc still meets both
        // lines.
        float tangent = std::min({radius * half, lenIn, lenOut});
        radius = tangent / half;
        const Vector3 a = offset[i] - din * tangent;
        const Vector3 toCentre = delta > 0 ? RightOf(din) : -RightOf(din);
        const Vector3 c = a + toCentre * radius;
        const float arc = radius * turn * engine::kDeg2Rad;
        // Chords of at most half the spacing keep the arc round enough to resample.
        const int steps = std::max(2, static_cast<int>(std::ceil(arc / (shape.spacing * 0.5f))));
        for (int k = 0; k <= steps; ++k) AppendPoint(rounded, c + Yaw(a - c, delta * k / steps));
    }
    AppendPoint(rounded, offset[m - 1]);

    // Resample evenly.
    std::vector<Vector3> out{rounded[0]};
    // Distance covered since the last point put out, so spacing runs on across corners. With
    // spacing 2 and segments of 5 and 3, points fall at 2 and 4, 1 is carried, and the next come
    // at 1 and 3. The spacing must be above zero or the inner loop would not end.
    float carried = 0;
    for (size_t i = 1; i < rounded.size(); ++i) {
        const Vector3 a = rounded[i - 1], b = rounded[i];
        const float len = FlatDistance(a, b);
        float s = shape.spacing - carried;
        while (s <= len) {
            out.push_back(Vector3::Lerp(a, b, s / len));
            s += shape.spacing;
        }
        carried = len - (s - shape.spacing);
    }
    // Keeps the exact end of the path, so the last gap may be shorter than the spacing.
    if (FlatDistance(out.back(), rounded.back()) > 1e-3f) out.push_back(rounded.back());
    return out;
}

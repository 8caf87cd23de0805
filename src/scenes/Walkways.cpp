// Pavement loops and crossings from the road graph.
//
// Index
//   --- Junction fans ---    the roads at each node, by heading
//   --- Loops ---            one per face of the graph, walked with the block on the right
//   --- Crossings ---
//   --- Sampling ---
#include "scenes/Walkways.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scenes/Town.h"

using engine::Vector3;

namespace {

// A zebra runs from a block's corner straight over the road, at the junction's mouth: traffic
// stops for the junction behind it, not on it.
constexpr float kCrossingHalfWidth = 1.0f;
// Corners are rounded just enough that a walker's sideways offset never folds back on itself; a
// corner's crossings start from the rounded corner, within this of the corner point.
constexpr float kCornerRadius = 0.8f;
constexpr float kEntryMiss = 0.5f;
// A corner sharper than this would throw the walk line far out along the roads; it is capped.
constexpr float kMaxCornerReach = 3;
constexpr float kArcStepDeg = 15;

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
Vector3 RightOf(const Vector3& d) { return {d.z, 0, -d.x}; }

float Wrap360(float deg)
{
    deg = std::fmod(deg, 360.0f);
    return deg < 0 ? deg + 360 : deg;
}

// --- Junction fans ---

struct Spoke {
    float heading;  // of the road leaving the node
    int edge;
};

// Heading of edge e where it leaves node n.
float LeavingHeading(const RoadEdge& e, int n)
{
    const auto& p = e.points;
    const Vector3 d = e.from == n ? p[1] - p[0] : p[p.size() - 2] - p.back();
    return HeadingOf(Flat(d));
}

std::vector<std::vector<Spoke>> Fans(const RoadGraph& roads)
{
    std::vector<std::vector<Spoke>> fans(roads.nodes().size());
    for (int ei = 0; ei < static_cast<int>(roads.edges().size()); ++ei) {
        const RoadEdge& e = roads.edges()[ei];
        fans[static_cast<size_t>(e.from)].push_back({LeavingHeading(e, e.from), ei});
        fans[static_cast<size_t>(e.to)].push_back({LeavingHeading(e, e.to), ei});
    }
    for (auto& fan : fans)
        std::sort(fan.begin(), fan.end(), [](const Spoke& a, const Spoke& b) {
            return a.heading != b.heading ? a.heading < b.heading : a.edge < b.edge;
        });
    return fans;
}

int SpokeIndex(const std::vector<Spoke>& fan, int edge)
{
    for (size_t k = 0; k < fan.size(); ++k)
        if (fan[k].edge == edge) return static_cast<int>(k);
    return -1;
}

// Turning gap, degrees in (0, 360], from spoke a round to spoke b (headings growing).
float Gap(const std::vector<Spoke>& fan, int a, int b)
{
    if (fan.size() == 1) return 360;
    const float g = Wrap360(fan[static_cast<size_t>(b)].heading - fan[static_cast<size_t>(a)].heading);
    return g <= 0 ? 360 : g;
}

// --- Loops ---

// Half-edge h runs along edge h / 2, forwards (from -> to) when h is even.
int HalfEdgeOf(int edge, bool forwards) { return edge * 2 + (forwards ? 0 : 1); }

struct Walk {
    const RoadGraph& roads;
    const std::vector<std::vector<Spoke>>& fans;
    float d;

    int Dest(int h) const
    {
        const RoadEdge& e = roads.edges()[static_cast<size_t>(h / 2)];
        return h % 2 == 0 ? e.to : e.from;
    }
    // The next half-edge with the block still on the right: at the far node, the road next below
    // the one we came in on, by heading.
    int Next(int h) const
    {
        const int node = Dest(h), edge = h / 2;
        const auto& fan = fans[static_cast<size_t>(node)];
        const int k = SpokeIndex(fan, edge);
        const int pred = (k - 1 + static_cast<int>(fan.size())) % static_cast<int>(fan.size());
        const int next = fan[static_cast<size_t>(pred)].edge;
        return HalfEdgeOf(next, roads.edges()[static_cast<size_t>(next)].from == node);
    }
    // The edge's centre line in travel order.
    std::vector<Vector3> Centre(int h) const
    {
        std::vector<Vector3> p = roads.edges()[static_cast<size_t>(h / 2)].points;
        if (h % 2 == 1) std::reverse(p.begin(), p.end());
        return p;
    }
    // Walk-line points of the bends along half-edge h, mitred, without its two ends.
    void AppendBends(int h, std::vector<Vector3>& out) const
    {
        const std::vector<Vector3> c = Centre(h);
        for (size_t i = 1; i + 1 < c.size(); ++i) {
            const Vector3 r1 = RightOf(Flat(c[i] - c[i - 1]).Normalized()), r2 = RightOf(Flat(c[i + 1] - c[i]).Normalized());
            const float denom = 1 + Vector3::Dot(r1, r2);
            if (denom < 0.1f) {
                out.push_back(Flat(c[i]) + r1 * d);
                out.push_back(Flat(c[i]) + r2 * d);
            } else {
                out.push_back(Flat(c[i]) + (r1 + r2) * (d / denom));
            }
        }
    }
    // The corner at the node half-edge h arrives at, between it and the road the loop goes on by.
    // Inside a block (a gap under 180 degrees) the two walk lines meet in one point; round the
    // outside of a bend or a dead end the corner is an arc about the node.
    void AppendCorner(int h, std::vector<Vector3>& out) const
    {
        const int node = Dest(h);
        const auto& fan = fans[static_cast<size_t>(node)];
        const int k = SpokeIndex(fan, h / 2);
        const int pred = (k - 1 + static_cast<int>(fan.size())) % static_cast<int>(fan.size());
        const float gap = Gap(fan, pred, k);
        const Vector3 at = roads.nodes()[static_cast<size_t>(node)];
        const float inHeading = fan[static_cast<size_t>(k)].heading;
        if (gap <= 180.5f) {
            const float reach = std::min(d / std::sin(gap * 0.5f * engine::kDeg2Rad), d * kMaxCornerReach);
            out.push_back(at + HeadingVector(inHeading - gap * 0.5f) * reach);
            return;
        }
        const float span = gap - 180;
        const int steps = std::max(1, static_cast<int>(std::ceil(span / kArcStepDeg)));
        for (int j = 0; j <= steps; ++j) out.push_back(at + HeadingVector(inHeading - 90 - span * j / steps) * d);
    }
};

// The raised footways among the town's kerbs.
std::vector<const TownBox*> Footways(const TownLayout& town)
{
    std::vector<const TownBox*> out;
    for (const TownBox& k : town.kerbs)
        if (k.texture == "sidewalk") out.push_back(&k);
    return out;
}

// Height of the ground a walker stands on: the raised footways, else the road's level.
float GroundAt(const std::vector<const TownBox*>& footways, const Vector3& p)
{
    float y = 0;
    for (const TownBox* footway : footways) {
        const TownBox& k = *footway;
        const float reach = 0.5f * (k.size.x + k.size.z);
        if (Flat(k.center - p).SqrMagnitude() > reach * reach) continue;
        if (k.FootprintContains(p)) y = std::max(y, k.center.y + k.size.y * 0.5f);
    }
    return y;
}

WalkLoop MakeLoop(const std::vector<const TownBox*>& footways, std::vector<Vector3> raw)
{
    WalkLoop loop;
    if (raw.size() < 3) return loop;
    // Opened in the middle of its longest side, so the seam falls on a straight and every corner
    // is an inner point that gets rounded.
    size_t longest = 0;
    float best = -1;
    for (size_t i = 0; i < raw.size(); ++i) {
        const float len = Flat(raw[(i + 1) % raw.size()] - raw[i]).Magnitude();
        if (len > best) best = len, longest = i;
    }
    const Vector3 seam = (raw[longest] + raw[(longest + 1) % raw.size()]) * 0.5f;
    std::vector<Vector3> open{seam};
    for (size_t j = 1; j <= raw.size(); ++j) open.push_back(raw[(longest + j) % raw.size()]);
    open.push_back(seam);

    LaneShape shape;
    shape.offset = 0;
    shape.turnRadiusRight = shape.turnRadiusLeft = kCornerRadius;
    shape.bendRadius = 6;
    shape.spacing = 0.5f;  // several points round each corner, so the offsets turn smoothly
    std::vector<Vector3> pts = LanePath(open, shape);
    if (pts.size() > 1 && Flat(pts.back() - pts.front()).Magnitude() < 0.25f) pts.pop_back();
    const size_t n = pts.size();
    if (n < 3) return loop;

    loop.points.resize(n);
    loop.at.resize(n);
    loop.outward.resize(n);
    float s = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vector3 p = Flat(pts[i]);
        loop.points[i] = {p.x, GroundAt(footways, p), p.z};
        loop.at[i] = s;
        s += Flat(pts[(i + 1) % n] - pts[i]).Magnitude();
        const Vector3 tangent = Flat(pts[(i + 1) % n] - pts[(i + n - 1) % n]).Normalized();
        loop.outward[i] = RightOf(tangent);
    }
    loop.length = s;
    return loop;
}

// --- Crossings ---

// Distance along the loop of the point on it nearest p, and how far that was.
float NearestOn(const WalkLoop& loop, const Vector3& p, float& distance)
{
    distance = std::numeric_limits<float>::max();
    float best = 0;
    const size_t n = loop.points.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector3 a = Flat(loop.points[i]), b = Flat(loop.points[(i + 1) % n]);
        const Vector3 ab = b - a;
        const float len2 = ab.SqrMagnitude();
        const float t = len2 > 0 ? engine::Mathf::Clamp01(Vector3::Dot(Flat(p) - a, ab) / len2) : 0;
        const float dist = Flat(p - (a + ab * t)).Magnitude();
        if (dist < distance) {
            distance = dist;
            best = loop.at[i] + t * std::sqrt(len2);
        }
    }
    return best;
}

// How far out of a junction the walk lines of a corner of this gap meet the road's.
float CornerSetback(float gapDeg, float d)
{
    if (gapDeg >= 180) return 0;
    return std::min(d / std::tan(gapDeg * 0.5f * engine::kDeg2Rad), d * kMaxCornerReach);
}

void AddCrossings(const RoadGraph& roads, const std::vector<std::vector<Spoke>>& fans, const std::vector<int>& loopOf,
                  WalkNetwork& net)
{
    const float d = net.walkOffset;
    for (int node = 0; node < static_cast<int>(fans.size()); ++node) {
        const auto& fan = fans[static_cast<size_t>(node)];
        if (fan.size() < 3) continue;  // junctions only: a bend has nobody to wait for
        const int deg = static_cast<int>(fan.size());
        for (int k = 0; k < deg; ++k) {
            const int ei = fan[static_cast<size_t>(k)].edge;
            const RoadEdge& e = roads.edges()[static_cast<size_t>(ei)];
            const float out = std::max(CornerSetback(Gap(fan, (k - 1 + deg) % deg, k), d),
                                       CornerSetback(Gap(fan, k, (k + 1) % deg), d));
            // On the straight first stretch of the road, and clear of the far junction's own.
            const auto& p = e.points;
            const float firstStretch = e.from == node ? Flat(p[1] - p[0]).Magnitude()
                                                      : Flat(p[p.size() - 2] - p.back()).Magnitude();
            if (out + kCrossingHalfWidth > firstStretch || out * 2 + 4 > e.length) continue;

            Crossing c;
            c.edge = ei;
            c.node = node;
            c.along = e.from == node ? out : e.length - out;
            c.center = Flat(roads.PointAt(ei, c.along));
            const Vector3 right = RightOf(roads.Tangent(ei, c.along));
            c.roadHalfWidth = roads.roadWidth * 0.5f;
            c.halfWidth = kCrossingHalfWidth;
            c.kerb[0] = c.center + right * d;   // the right of from -> to: the forwards half-edge's loop
            c.kerb[1] = c.center - right * d;
            c.across = -right;
            c.length = 2 * d;
            c.loop[0] = loopOf[static_cast<size_t>(HalfEdgeOf(ei, true))];
            c.loop[1] = loopOf[static_cast<size_t>(HalfEdgeOf(ei, false))];
            bool fits = c.loop[0] >= 0 && c.loop[1] >= 0;
            for (int side = 0; side < 2 && fits; ++side) {
                const WalkLoop& loop = net.loops[static_cast<size_t>(c.loop[side])];
                float miss = 0;
                c.entry[side] = NearestOn(loop, c.kerb[side], miss);
                fits = miss < kEntryMiss;
                // From the loop itself, so stepping off it and back on is seamless.
                int segment = 0;
                c.kerb[side] = Sample(loop, c.entry[side], segment).point;
                c.kerb[side].y = 0;
            }
            if (!fits) continue;
            const Vector3 span = Flat(c.kerb[1] - c.kerb[0]);
            c.length = span.Magnitude();
            c.across = span * (1.0f / c.length);
            c.center = (c.kerb[0] + c.kerb[1]) * 0.5f;
            const int id = static_cast<int>(net.crossings.size());
            net.crossings.push_back(c);
            for (int side = 0; side < 2; ++side) net.loops[static_cast<size_t>(c.loop[side])].crossings.push_back(id);
        }
    }
    for (WalkLoop& loop : net.loops) {
        const int self = static_cast<int>(&loop - net.loops.data());
        auto entryOf = [&](int id) {
            const Crossing& c = net.crossings[static_cast<size_t>(id)];
            return c.loop[0] == self ? c.entry[0] : c.entry[1];
        };
        std::sort(loop.crossings.begin(), loop.crossings.end(), [&](int a, int b) { return entryOf(a) < entryOf(b); });
    }
}

}  // namespace

// --- Sampling ---

LoopPose Sample(const WalkLoop& loop, float s, int& segment)
{
    const int n = static_cast<int>(loop.points.size());
    if (n == 0) return {};
    // The walkers keep s on the loop already; fmod is the dearest part of a look-up.
    if (s < 0 || s >= loop.length) {
        s = std::fmod(s, loop.length);
        if (s < 0) s += loop.length;
    }
    int i = std::clamp(segment, 0, n - 1);
    // Walkers move less than a segment a frame: the hint is right or one off.
    for (int guard = 0; guard < n; ++guard) {
        const float end = i + 1 < n ? loop.at[static_cast<size_t>(i + 1)] : loop.length;
        if (s < loop.at[static_cast<size_t>(i)]) i = i == 0 ? n - 1 : i - 1;
        else if (s >= end) i = i + 1 < n ? i + 1 : 0;
        else break;
    }
    segment = i;
    const size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % n);
    const float start = loop.at[a];
    const float end = i + 1 < n ? loop.at[b] : loop.length;
    const float t = end > start ? (s - start) / (end - start) : 0;
    LoopPose pose;
    pose.point = Vector3::Lerp(loop.points[a], loop.points[b], t);
    pose.outward = Vector3::Lerp(loop.outward[a], loop.outward[b], t).Normalized();
    pose.forward = {-pose.outward.z, 0, pose.outward.x};
    return pose;
}

WalkNetwork BuildWalkNetwork(const TownLayout& town)
{
    WalkNetwork net;
    const RoadGraph& roads = town.roads;
    const auto fans = Fans(roads);
    const Walk walk{roads, fans, net.walkOffset};
    const int halfEdges = static_cast<int>(roads.edges().size()) * 2;
    std::vector<int> loopOf(static_cast<size_t>(halfEdges), -1);
    const std::vector<const TownBox*> footways = Footways(town);
    for (int start = 0; start < halfEdges; ++start) {
        if (loopOf[static_cast<size_t>(start)] >= 0) continue;
        const int id = static_cast<int>(net.loops.size());
        std::vector<Vector3> raw;
        int h = start;
        for (int guard = 0; guard <= halfEdges; ++guard) {
            loopOf[static_cast<size_t>(h)] = id;
            walk.AppendBends(h, raw);
            walk.AppendCorner(h, raw);
            h = walk.Next(h);
            if (h == start) break;
        }
        net.loops.push_back(MakeLoop(footways, std::move(raw)));
    }
    AddCrossings(roads, fans, loopOf, net);
    return net;
}

const WalkNetwork& GameWalkways()
{
    static const WalkNetwork net = BuildWalkNetwork(GameTown());
    return net;
}

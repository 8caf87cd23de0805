/*
 * Plans a passenger's walk round the bus to its door. FootprintOf measures the body as a rectangle
 * in the bus's own frame; BoardingRoute widens it by the clearance, searches for the shortest way
 * round it and turns the points back into world positions. Working in the bus's frame keeps the
 * rectangle's sides parallel to the axes whichever way the bus faces.
 */
#include "gameplay/BoardingRoute.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/Physics.h"
#include "platform/SceneObject.h"

using engine::Vector3;

namespace {

// A ground position in the bus's frame; height is left out until the route is built.
struct Point {
    float x, z;
};

struct Box2 {
    float minX, maxX, minZ, maxZ;
};

float Length(Point a, Point b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Whether the segment passes through the box's inside; running along its edges or touching a
// corner does not count, so a walk round the corners is allowed.
bool CutsThrough(Point a, Point b, const Box2& box)
{
    constexpr float kEdge = 1e-3f;
    // Shrinking the box slightly puts its own edges and corners outside the tested area.
    const Box2 inner{box.minX + kEdge, box.maxX - kEdge, box.minZ + kEdge, box.maxZ - kEdge};
    float t0 = 0, t1 = 1;
    const float dx = b.x - a.x, dz = b.z - a.z;
    // Liang-Barsky clipping: each side of the box limits the part of the segment, from t0 to t1,
    // that can lie inside.
    const float p[4] = {-dx, dx, -dz, dz};
    const float q[4] = {a.x - inner.minX, inner.maxX - a.x, a.z - inner.minZ, inner.maxZ - a.z};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // The segment runs parallel to this side and lies on or beyond it, so it can never
            // enter.
            if (q[i] <= 0) return false;
            continue;
        }
        const float t = q[i] / p[i];
        // A negative p means the segment is entering across this side, a positive one that it is
        // leaving. From x = -5 to 15 across a box from 0 to 10, it enters at 0.25 and leaves at
        // 0.75.
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 >= t1) return false;
    }
    return t1 - t0 > 1e-6f;
}

// A point on the outline counts as outside, so a start that has been pushed out is not inside any
// more.
bool Inside(Point p, const Box2& box) { return p.x > box.minX && p.x < box.maxX && p.z > box.minZ && p.z < box.maxZ; }

// The nearest point of the box's outline to a point inside it.
Point PushOut(Point p, const Box2& box)
{
    // The order of the distances matches the cases below, and a tie goes to the earlier one. The
    // point must be inside, or a negative distance would win.
    const float toEdge[4] = {p.x - box.minX, box.maxX - p.x, p.z - box.minZ, box.maxZ - p.z};
    const int nearest = static_cast<int>(std::min_element(toEdge, toEdge + 4) - toEdge);
    switch (nearest) {
    case 0: return {box.minX, p.z};
    case 1: return {box.maxX, p.z};
    case 2: return {p.x, box.minZ};
    default: return {p.x, box.maxZ};
    }
}

}  // namespace

// Takes the solid box with the largest floor area as the body, and the first one on a tie.
// Triggers are skipped, and a bus without solid boxes gives nullopt.
std::optional<BusFootprint> FootprintOf(const engine::SceneObject& bus)
{
    std::vector<engine::BoxCollider*> boxes;
    bus.GetComponentsInChildren<engine::BoxCollider>(boxes);
    std::optional<BusFootprint> best;
    for (const engine::BoxCollider* box : boxes) {
        if (box->isTrigger) continue;
        const engine::Transform& at = box->object().transform;
        const Vector3 scale = at.lossyScale();
        // The centre goes from the collider's frame to the world and then into the bus's frame, so
        // boxes on nested children land in the right place.
        const Vector3 center = bus.transform.InverseTransformPoint(at.TransformPoint(box->center));
        // A mirrored object has a negative scale, hence the absolute values.
        BusFootprint f{center.x, center.z, 0.5f * std::abs(box->size.x * scale.x), 0.5f * std::abs(box->size.z * scale.z)};
        if (!best || f.halfWidth * f.halfLength > best->halfWidth * best->halfLength) best = f;
    }
    return best;
}

std::vector<Vector3> BoardingRoute(const engine::SceneObject& bus, const BusFootprint& body, const Vector3& door,
                                   const Vector3& start, float clearance)
{
    const engine::Transform& frame = bus.transform;
    const Vector3 doorLocal = frame.InverseTransformPoint(door);
    const Vector3 startLocal = frame.InverseTransformPoint(start);
    const Box2 keepOut{body.centerX - body.halfWidth - clearance, body.centerX + body.halfWidth + clearance,
                       body.centerZ - body.halfLength - clearance, body.centerZ + body.halfLength + clearance};

    // The door's side of the body is where people wait for it: the walk joins the body there.
    const float side = doorLocal.x >= body.centerX ? 1.0f : -1.0f;
    // For a body centred on 0 with half-width 1.25 and clearance 0.5, a door at x = 1.3 is joined
    // from x = 1.75. The clamp keeps the point on the outline when the door lies past either end.
    const Point beside{side > 0 ? keepOut.maxX : keepOut.minX, std::clamp(doorLocal.z, keepOut.minZ, keepOut.maxZ)};

    std::vector<Point> lead;  // points walked before the search starts
    Point from{startLocal.x, startLocal.z};
    if (Inside(from, keepOut)) {
        // From inside the rectangle nearly every line would count as cutting through it, so the
        // walk first steps out to the nearest edge and the search starts there.
        from = PushOut(from, keepOut);
        lead.push_back(from);
    }

    // The shortest walk round a rectangle bends only at its corners: a search over the start, the
    // four corners and the point beside the door finds it.
    constexpr int kNodes = 6, kBeside = 5;
    // The order matters: the start must be node 0 and the point beside the door node kBeside, as
    // the walk back through the nodes relies on both.
    const std::array<Point, kNodes> nodes{from,
                                          Point{keepOut.minX, keepOut.minZ},
                                          Point{keepOut.maxX, keepOut.minZ},
                                          Point{keepOut.maxX, keepOut.maxZ},
                                          Point{keepOut.minX, keepOut.maxZ},
                                          beside};
    std::array<float, kNodes> cost;
    cost.fill(std::numeric_limits<float>::infinity());
    std::array<int, kNodes> previous;
    previous.fill(-1);
    std::array<bool, kNodes> done{};
    cost[0] = 0;
    // Dijkstra's search with a plain scan for the cheapest open node, which is enough for six. It
    // stops early once the nodes left cannot be reached.
    for (int round = 0; round < kNodes; ++round) {
        int u = -1;
        for (int i = 0; i < kNodes; ++i)
            if (!done[i] && (u < 0 || cost[i] < cost[u])) u = i;
        if (u < 0 || std::isinf(cost[u])) break;
        done[u] = true;
        for (int v = 0; v < kNodes; ++v) {
            // This rules out the diagonals between opposite corners, while walks along the sides
            // pass because of the margin in CutsThrough.
            if (done[v] || CutsThrough(nodes[u], nodes[v], keepOut)) continue;
            const float through = cost[u] + Length(nodes[u], nodes[v]);
            if (through < cost[v]) {
                cost[v] = through;
                previous[v] = u;
            }
        }
    }
    std::vector<Point> walk;
    // Collects the points backwards from the door and stops before node 0, so the start, where the
    // passenger already stands, is not part of the route.
    for (int at = kBeside; at > 0 && previous[at] >= 0; at = previous[at]) walk.push_back(nodes[at]);
    std::reverse(walk.begin(), walk.end());
    // The step out of the rectangle has to come before the searched points.
    walk.insert(walk.begin(), lead.begin(), lead.end());

    std::vector<Vector3> route;
    route.reserve(walk.size() + 1);
    // Every point takes the door's height in the bus's frame, not the height of the ground there.
    for (const Point& p : walk) route.push_back(frame.TransformPoint({p.x, doorLocal.y, p.z}));
    // The last step crosses the clearance strip to the door itself, so the route is never empty.
    route.push_back(door);
    return route;
}

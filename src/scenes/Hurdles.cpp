#include "scenes/Hurdles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/Town.h"

using engine::Vector3;

namespace {

constexpr float kSpacing = 30;          // metres of drive between two hurdles, at least
constexpr float kClearOfNodes = 28;     // from junctions: the lane path is rounded there
constexpr float kClearOfStops = 24;     // from the pickup and the destination
constexpr float kEdgeOffset = 5.4f;     // from the centre line: inside the kerb, outside the lanes
constexpr float kStraightDeg = 3;       // heading change over the stretch that still counts as straight

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

float NearestNode(const RoadGraph& roads, const Vector3& p)
{
    float best = 1e9f;
    for (const Vector3& n : roads.nodes()) best = std::min(best, (Flat(n) - Flat(p)).Magnitude());
    return best;
}

void Collect(const TownLayout& town, const Route& route, const Vector3& pickup, const Vector3& destination,
             float& sinceLast, int& side, std::vector<HurdleSpot>& out)
{
    // The centre line has points only where it turns: walk it in short steps.
    std::vector<Vector3> c;
    for (size_t i = 1; i < route.centre.size(); ++i) {
        const Vector3 a = Flat(route.centre[i - 1]), b = Flat(route.centre[i]);
        const int steps = std::max(1, static_cast<int>((b - a).Magnitude() / 2.0f));
        for (int k = 0; k < steps; ++k) c.push_back(Vector3::Lerp(a, b, static_cast<float>(k) / static_cast<float>(steps)));
    }
    if (!route.centre.empty()) c.push_back(Flat(route.centre.back()));
    for (size_t i = 1; i + 1 < c.size(); ++i) {
        sinceLast += (Flat(c[i]) - Flat(c[i - 1])).Magnitude();
        if (sinceLast < kSpacing) continue;
        const Vector3 p = Flat(c[i]);
        if (NearestNode(town.roads, p) < kClearOfNodes) continue;
        if ((p - Flat(pickup)).Magnitude() < kClearOfStops || (p - Flat(destination)).Magnitude() < kClearOfStops)
            continue;
        const Vector3 before = Flat(c[i] - c[i - 1]), after = Flat(c[i + 1] - c[i]);
        if (before.SqrMagnitude() < 1e-6f || after.SqrMagnitude() < 1e-6f) continue;
        const float turn = std::abs(HeadingOf(after) - HeadingOf(before));
        if (std::min(turn, 360 - turn) > kStraightDeg) continue;
        const Vector3 d = after.Normalized();
        const Vector3 right{d.z, 0, -d.x};
        // Kerb side of this drive, the far edge, then the centre line, in turn.
        const float offsets[] = {kEdgeOffset, -kEdgeOffset, 0.0f};
        const Vector3 spot = p + right * offsets[side % 3];
        ++side;
        out.push_back({spot, HeadingOf(d)});
        sinceLast = 0;
    }
}

}  // namespace

std::vector<HurdleSpot> PlanHurdles(const TownLayout& town, const Vector3& spawn, float spawnHeading,
                                    const Vector3& pickup, const Vector3& destination, int count)
{
    std::vector<HurdleSpot> all;
    float sinceLast = kSpacing * 0.5f;
    int side = 0;
    const Route toPickup = town.roads.Plan(spawn, spawnHeading, pickup);
    if (toPickup.found) Collect(town, toPickup, pickup, destination, sinceLast, side, all);
    // On from the pickup whichever way the bus stood there: both directions' roads get hurdles.
    const Vector3 arrival = toPickup.centre.size() >= 2 ? toPickup.centre.back() - toPickup.centre[toPickup.centre.size() - 2]
                                                        : Vector3{0, 0, 1};
    const Route toDestination = town.roads.Plan(pickup, HeadingOf(arrival), destination);
    if (toDestination.found) Collect(town, toDestination, pickup, destination, sinceLast, side, all);

    if (static_cast<int>(all.size()) <= count) return all;
    // Spread the count evenly over the drive.
    std::vector<HurdleSpot> picked;
    for (int k = 0; k < count; ++k)
        picked.push_back(all[static_cast<size_t>(static_cast<double>(k) * all.size() / count)]);
    return picked;
}

void AddHurdles(engine::Scene& scene, engine::SceneObject& level, int number, const TownLayout& town)
{
    engine::Transform* spawn = level.transform.Find("PlayerSpawningPoint");
    engine::Transform* pickup = level.transform.Find("PickupPoint");
    engine::Transform* destination = level.transform.Find("Destination");
    if (!spawn || !pickup || !destination) return;
    const std::vector<HurdleSpot> spots = PlanHurdles(town, spawn->position(), HeadingOf(spawn->forward()),
                                                      pickup->position(), destination->position(), 3 + number);
    engine::SceneObject& group = scene.CreateObject("Hurdles", &level);
    int n = 0;
    for (const HurdleSpot& spot : spots) {
        engine::SceneObject& cone = scene.CreateObject("Hurdle" + std::to_string(++n), &group);
        cone.tag = "Hurdle";
        cone.transform.SetPositionAndRotation(spot.position, engine::Quaternion::Euler(0, spot.heading, 0));
        auto& volume = cone.AddComponent<engine::BoxCollider>(Vector3{0.7f, 1.0f, 0.7f}, Vector3{0, 0.5f, 0});
        volume.isTrigger = true;
        auto& body = cone.AddComponent<engine::MeshRenderer>();
        body.primitive = engine::Primitive::Cone;
        body.size = {0.6f, 0.9f, 0.6f};
        body.color = engine::Color::Hex(0xff6a13);
        body.offset = {0, 0.45f, 0};
        engine::SceneObject& base = scene.CreateObject("Base", &cone);
        auto& foot = base.AddComponent<engine::MeshRenderer>();
        foot.primitive = engine::Primitive::Box;
        foot.size = {0.75f, 0.06f, 0.75f};
        foot.color = engine::Color::Hex(0x202020);
        foot.offset = {0, 0.03f, 0};
    }
}

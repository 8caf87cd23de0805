// Street props along a level's drive, the buses' knock volumes and the damage bar's wiring.
//
// Index
//   --- Planning ---
//   --- Props ---
//   --- Damage on the buses and the HUD ---
#include "scenes/StreetProps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "gameplay/Damage.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/VehicleSettings.h"
#include "scenes/MeshParts.h"
#include "scenes/Town.h"
#include "scenes/UiBuilder.h"

using engine::Color;
using engine::MeshRenderer;
using engine::Primitive;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {

constexpr float kPropOffset = 7.3f;     // from the centre line: on the pavement, 1.3 m past the road's edge
constexpr float kCarOffset = 7.0f;      // parked cars stand half on the pavement
constexpr float kPropSpacing = 30;      // metres of drive between two props on one side
// Every prop is a static collider the physics world looks at each step: a long drive gets this
// many at most, spread over it.
constexpr size_t kMaxProps = 36;
constexpr float kClearOfJunctions = 17; // the kerbs stop there and buses cut the corner
constexpr float kClearOfStops = 18;     // passengers walk there
constexpr float kClearOfOthers = 3;     // between two props, and from trees

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

// --- Planning ---

bool Clear(const TownLayout& town, const Vector3& p, float offset, const std::vector<PropSpot>& placed,
           const Vector3& pickup, const Vector3& destination)
{
    for (const Vector3& n : town.roads.nodes())
        if ((Flat(n) - p).Magnitude() < kClearOfJunctions) return false;
    if ((Flat(pickup) - p).Magnitude() < kClearOfStops || (Flat(destination) - p).Magnitude() < kClearOfStops) return false;
    // Where a bend or another road comes closer than planned, or in a plaza, or off the town.
    if (town.roads.DistanceToRoad(p) < offset - 0.1f) return false;
    if (town.PlazaAt(p, 2) >= 0 || !town.Contains(p)) return false;
    for (const TownBox& tree : town.trees)
        if (tree.FootprintDistance(p) < kClearOfOthers) return false;
    for (const TownBox& b : town.buildings)
        if (b.FootprintContains(p, 1.5f)) return false;
    return std::none_of(placed.begin(), placed.end(),
                        [&](const PropSpot& s) { return (Flat(s.position) - p).Magnitude() < kClearOfOthers * 2; });
}

void Collect(const TownLayout& town, const Route& route, const Vector3& pickup, const Vector3& destination,
             int& turn, std::vector<PropSpot>& out)
{
    // The lane path is dense (about 1 m) and runs lane.offset right of the centre line.
    const float laneOffset = town.roads.lane.offset;
    float since[2] = {kPropSpacing * 0.5f, 0};
    static constexpr PropKind kCycle[] = {PropKind::LampPost, PropKind::Bench,   PropKind::Bollard, PropKind::ParkedCar,
                                          PropKind::Bin,      PropKind::LampPost, PropKind::Bollard, PropKind::ParkedCar};
    for (size_t i = 1; i + 1 < route.lane.size(); ++i) {
        const Vector3 a = Flat(route.lane[i - 1]), b = Flat(route.lane[i]), c = Flat(route.lane[i + 1]);
        const float step = (b - a).Magnitude();
        since[0] += step;
        since[1] += step;
        const Vector3 d = c - b;
        if (d.SqrMagnitude() < 1e-6f) continue;
        const Vector3 dir = d.Normalized();
        const Vector3 right{dir.z, 0, -dir.x};
        for (int side = 0; side < 2; ++side) {
            if (since[side] < kPropSpacing) continue;
            const PropKind kind = kCycle[turn % 8];
            const float offset = kind == PropKind::ParkedCar ? kCarOffset : kPropOffset;
            // From the lane back to the centre line, then out to this side's pavement.
            const Vector3 p = b + right * (side == 0 ? offset - laneOffset : -(offset + laneOffset));
            if (!Clear(town, p, offset, out, pickup, destination)) continue;
            out.push_back({kind, p, HeadingOf(dir)});
            since[side] = 0;
            ++turn;
        }
    }
}

}  // namespace

std::vector<PropSpot> PlanStreetProps(const TownLayout& town, const Vector3& spawn, float spawnHeading,
                                      const Vector3& pickup, const Vector3& destination)
{
    std::vector<PropSpot> out;
    int turn = 0;
    const Route toPickup = town.roads.Plan(spawn, spawnHeading, pickup);
    if (toPickup.found) Collect(town, toPickup, pickup, destination, turn, out);
    const Vector3 arrival = toPickup.centre.size() >= 2 ? toPickup.centre.back() - toPickup.centre[toPickup.centre.size() - 2]
                                                        : Vector3{0, 0, 1};
    const Route toDestination = town.roads.Plan(pickup, HeadingOf(arrival), destination);
    if (toDestination.found) Collect(town, toDestination, pickup, destination, turn, out);
    if (out.size() <= kMaxProps) return out;
    std::vector<PropSpot> picked;
    for (size_t k = 0; k < kMaxProps; ++k) picked.push_back(out[k * out.size() / kMaxProps]);
    return picked;
}

// --- Props ---

namespace {

void Solid(SceneObject& o, const Vector3& size, float lift = 0)
{
    o.AddComponent<engine::BoxCollider>(size, Vector3(0, size.y * 0.5f + lift, 0));
}

void DrawProp(SceneObject& o, PropKind kind, int index)
{
    const Color metal = Color::Hex(0x3b4148), wood = Color::Hex(0x8a5a32);
    switch (kind) {
    case PropKind::LampPost:
        mesh_parts::AddMesh(o, Primitive::Cylinder, {0.18f, 4.6f, 0.18f}, metal, {0, 2.3f, 0});
        mesh_parts::AddMesh(o, Primitive::Box, {0.25f, 0.12f, 1.1f}, metal, {0, 4.6f, -0.5f});
        mesh_parts::AddMesh(o, Primitive::Box, {0.3f, 0.1f, 0.4f}, Color::Hex(0xfff2b0), {0, 4.52f, -0.9f}).unlit = true;
        Solid(o, {0.35f, 4.6f, 0.35f});
        break;
    case PropKind::Bench:
        mesh_parts::AddMesh(o, Primitive::Box, {0.5f, 0.08f, 1.8f}, wood, {0, 0.48f, 0});
        mesh_parts::AddMesh(o, Primitive::Box, {0.08f, 0.45f, 1.8f}, wood, {0.24f, 0.75f, 0});
        mesh_parts::AddMesh(o, Primitive::Box, {0.45f, 0.45f, 0.08f}, metal, {0, 0.22f, -0.8f});
        mesh_parts::AddMesh(o, Primitive::Box, {0.45f, 0.45f, 0.08f}, metal, {0, 0.22f, 0.8f});
        Solid(o, {0.6f, 1.0f, 1.9f});
        break;
    case PropKind::Bin:
        mesh_parts::AddMesh(o, Primitive::Cylinder, {0.55f, 0.95f, 0.55f}, Color::Hex(0x2f6b3a), {0, 0.475f, 0});
        mesh_parts::AddMesh(o, Primitive::Cylinder, {0.6f, 0.06f, 0.6f}, metal, {0, 0.97f, 0});
        Solid(o, {0.6f, 1.0f, 0.6f});
        break;
    case PropKind::Bollard:
        mesh_parts::AddMesh(o, Primitive::Cylinder, {0.26f, 1.0f, 0.26f}, Color::Hex(0x2a2a2e), {0, 0.5f, 0});
        mesh_parts::AddMesh(o, Primitive::Cylinder, {0.27f, 0.12f, 0.27f}, Color::Hex(0xe8e8e0), {0, 0.82f, 0}).unlit = true;
        Solid(o, {0.3f, 1.0f, 0.3f});
        break;
    case PropKind::ParkedCar: {
        const Color paints[] = {Color::Hex(0xc0392b), Color::Hex(0xecf0f1), Color::Hex(0x34495e), Color::Hex(0x16a085),
                                Color::Hex(0xf1c40f)};
        const Color paint = paints[index % 5];
        mesh_parts::AddMesh(o, Primitive::Box, {1.75f, 0.75f, 4.2f}, paint, {0, 0.6f, 0});
        mesh_parts::AddMesh(o, Primitive::Box, {1.55f, 0.6f, 2.2f}, Color::Hex(0x1f3447), {0, 1.25f, -0.2f});
        for (float x : {-0.8f, 0.8f})
            for (float z : {-1.35f, 1.35f}) mesh_parts::AddMesh(o, Primitive::Cylinder, {0.25f, 0.6f, 0.6f}, Color::Hex(0x151515), {x, 0.3f, z});
        Solid(o, {1.75f, 1.55f, 4.2f});
        break;
    }
    }
}

const char* NameOf(PropKind kind)
{
    switch (kind) {
    case PropKind::LampPost: return "LampPost";
    case PropKind::Bench: return "Bench";
    case PropKind::Bin: return "Bin";
    case PropKind::Bollard: return "Bollard";
    case PropKind::ParkedCar: return "ParkedCar";
    }
    return "Prop";
}

// The game's town stays as it was built, and the gameplay scene is built again at every level with
// all ten levels' props: each drive's are planned once a run. Other towns are planned each time.
std::vector<PropSpot> PlannedProps(const TownLayout& town, const Vector3& spawn, float spawnHeading, const Vector3& pickup,
                                   const Vector3& destination)
{
    if (&town != &GameTown()) return PlanStreetProps(town, spawn, spawnHeading, pickup, destination);
    struct Plan {
        Vector3 spawn, pickup, destination;
        float spawnHeading;
        std::vector<PropSpot> spots;
    };
    static std::vector<Plan> planned;
    for (const Plan& p : planned)
        if (p.spawn == spawn && p.spawnHeading == spawnHeading && p.pickup == pickup && p.destination == destination)
            return p.spots;
    if (planned.size() >= 64) planned.clear();  // other content than the game's: tests, tools
    planned.push_back({spawn, pickup, destination, spawnHeading, PlanStreetProps(town, spawn, spawnHeading, pickup, destination)});
    return planned.back().spots;
}

}  // namespace

void AddStreetProps(engine::Scene& scene, SceneObject& level, const TownLayout& town)
{
    engine::Transform* spawn = level.transform.Find("PlayerSpawningPoint");
    engine::Transform* pickup = level.transform.Find("PickupPoint");
    engine::Transform* destination = level.transform.Find("Destination");
    if (!spawn || !pickup || !destination) return;
    const std::vector<PropSpot> spots =
        PlannedProps(town, spawn->position(), HeadingOf(spawn->forward()), pickup->position(), destination->position());
    SceneObject& group = scene.CreateObject("Props", &level);
    int n = 0;
    for (const PropSpot& spot : spots) {
        SceneObject& o = scene.CreateObject(std::string(NameOf(spot.kind)) + std::to_string(++n), &group);
        o.tag = Damage::kKnockTag;
        o.transform.SetPositionAndRotation(spot.position, Quaternion::Euler(0, spot.heading, 0));
        DrawProp(o, spot.kind, n);
    }
}

// --- Damage on the buses and the HUD ---

void AddDamage(engine::Scene& scene, SceneObject& bus, const engine::VehicleSettings& s)
{
    // On the body's object, so it moves with the body; a trigger adds nothing to the body's shape.
    // It starts at the body's underside, clear of the kerbs, and reaches a hand's width past it.
    constexpr float kReach = 0.15f;
    SceneObject& volume = scene.CreateObject("KnockVolume", &bus);
    const Vector3 size = s.chassisSize + Vector3(2 * kReach, kReach, 2 * kReach);
    auto& trigger = volume.AddComponent<engine::BoxCollider>(size, Vector3(0, s.groundClearance + size.y * 0.5f, 0));
    trigger.isTrigger = true;
    bus.AddComponent<Damage>();
}

SceneObject& BuildFireTemplate(engine::Scene& scene)
{
    SceneObject* effects = scene.Find("Effects");
    if (!effects) effects = &scene.CreateObject("Effects");
    SceneObject& fire = scene.CreateObject("FireOnDamage", effects);
    // Tall enough to show over a bus roof when it burns at the bus's own position. One emitter a
    // fire: copies are never removed, and a hundred of them must stay cheap.
    auto& flames = fire.AddComponent<engine::ParticleEmitter>();
    flames.seed = 7;
    flames.rate = 30;
    flames.lifetime = 1.1f;
    flames.startVelocity = {0, 3.0f, 0};
    flames.velocitySpread = {0.6f, 0.8f, 0.6f};
    flames.spawnSpread = {0.6f, 0.2f, 0.6f};
    flames.startSize = 1.6f;
    flames.endSize = 0.3f;
    flames.maxParticles = 48;
    fire.SetActive(false);
    return fire;
}

void WireDamage(engine::Scene& scene)
{
    using namespace ui_build;
    SceneObject& fire = BuildFireTemplate(scene);
    engine::Image* bar = nullptr;
    engine::Image* background = nullptr;
    if (SceneObject* hud = scene.Find("Canvas/GamePlay")) {
        // Under the hurdle meter and the refill button, and unlike the meter: a continuous fill, no
        // steps.
        SceneObject& group = MakeRect(*hud, "KnockMeter", {20, -222}, {240, 40}, kTopLeft);
        MakeMeterBacking(group);
        MakeText(group, "Label", "KNOCKS", {0, 12}, {240, 20}, 16, palette::kMuted);
        background = &MakeImage(group, "damgeBarBG", {0, -8}, {240, 16}, Color::Hex(0x3a1a14),
                                kCenter, engine::Image::Shape::RoundedRectangle);
        bar = &MakeImage(group, "damgeBar", {0, -8}, {236, 12}, Color::Hex(0xff5a1f), kCenter,
                         engine::Image::Shape::RoundedRectangle);
        bar->fillMethod = engine::Image::FillMethod::Horizontal;
        bar->SetFillAmount(0);
    }
    for (Damage* damage : scene.FindAll<Damage>(true)) {
        damage->damgeBar = bar;
        damage->damgeBarBG = background;
        damage->fireOnDamage = &fire;
    }
}

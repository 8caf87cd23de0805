// Bays, their HUD circle and the minimap.
//
// Index
//   --- Bays ---
//   --- Minimap and HUD ---
#include "scenes/ParkingBays.h"

#include <algorithm>
#include <string>

#include "core/GameManager.h"
#include "gameplay/Parking.h"
#include "gameplay/Player.h"
#include "platform/Minimap.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/Town.h"
#include "scenes/UiBuilder.h"

using engine::Color;
using engine::MeshRenderer;
using engine::Primitive;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {
constexpr float kStopHalf = 7.0f;   // the stop's trigger runs 7 m either way along the road
constexpr float kGapToStop = 4.0f;  // between the bay's end and the stop
constexpr float kVolumeHeight = 4.0f;

// Flat, unlit and shadowless paint. Layers are kept apart by offset.y alone: the fill at 0.025,
// the lines at 0.03 and the marks at 0.035 above the bay, so that overlapping planes don't
// flicker. Keep the heights distinct when adding a layer.
MeshRenderer& Paint(SceneObject& o, const Vector3& size, Color color, const Vector3& offset)
{
    auto& r = o.AddComponent<MeshRenderer>();
    r.primitive = Primitive::Plane;
    r.size = size;
    r.color = color;
    r.offset = offset;
    r.unlit = true;
    r.castShadows = false;
    return r;
}
}  // namespace

// --- Bays ---

BayPlacement BayOf(const Plaza& plaza)
{
    // Plaza frame: +x along the road, against the traffic of the lane next to the square; the
    // kerbside lane's centre is 3 m out from the road edge.
    BayPlacement b;
    // Along the road this is 7 + 4 + 7.5 = 18.5 m from the plaza's origin, so the bay runs from 11
    // m to 26 m and its near end stays 4 m clear of the stop's trigger.
    b.center = plaza.ToWorld({kStopHalf + kGapToStop + kBayLength * 0.5f, 0, -3.0f});
    // A quarter turn lays the bay's length (+z) along the plaza's -x, which is the way the
    // kerbside traffic runs, towards the stop.
    b.heading = plaza.heading - 90;
    return b;
}

void AddParkingBay(engine::Scene& scene, SceneObject& level, const Plaza& plaza)
{
    const BayPlacement at = BayOf(plaza);
    SceneObject& bay = scene.CreateObject("ParkingBay", &level);
    // BayOf gives a world pose, while everything added below is placed in the bay's own frame.
    bay.transform.SetPositionAndRotation(at.center, Quaternion::Euler(0, at.heading, 0));
    // Half a metre larger than the painted bay on each side, and raised by half its height so that
    // it stands on the ground, from 0 to 4 m, instead of being half buried.
    auto& volume = bay.AddComponent<engine::BoxCollider>(Vector3(kBayWidth + 1, kVolumeHeight, kBayLength + 1),
                                                         Vector3(0, kVolumeHeight * 0.5f, 0));
    volume.isTrigger = true;
    auto& parking = bay.AddComponent<Parking>();

    // The outline: two side lines and the two ends, and "P" blocks at both ends of the bay.
    const Color line = Color::Hex(0xf4f4f0), markPaint = Color::Hex(0xf2c522, 0.9f);
    Paint(bay, {0.15f, 1, kBayLength}, line, {-kBayWidth * 0.5f, 0.03f, 0});
    Paint(bay, {0.15f, 1, kBayLength}, line, {kBayWidth * 0.5f, 0.03f, 0});
    Paint(bay, {kBayWidth, 1, 0.15f}, line, {0, 0.03f, kBayLength * 0.5f});
    Paint(bay, {kBayWidth, 1, 0.15f}, line, {0, 0.03f, -kBayLength * 0.5f});
    // The fill ends 1.95 m from the middle and the side lines begin at 2.025 m, which leaves a
    // thin unpainted gap between them.
    Paint(bay, {kBayWidth - 0.3f, 1, kBayLength - 0.3f}, Color::Hex(0x2f80c8, 0.25f), {0, 0.025f, 0});

    auto mark = [&](const char* name, const Vector3& center) -> engine::Collider& {
        SceneObject& m = scene.CreateObject(name, &bay);
        m.transform.localPosition = center;
        auto& box = m.AddComponent<engine::BoxCollider>(kMarkSize);
        box.isTrigger = true;
        // Subtracting center.y cancels the height of the mark's own object: -0.05 + 0.035 puts the
        // paint 0.035 m above the bay's origin, however high the trigger box sits.
        Paint(m, {kMarkSize.x, 1, kMarkSize.z}, markPaint, {0, -center.y + 0.035f, 0});
        return box;
    };
    // The marks sit diagonally opposite, at (-0.95, 3) and (0.95, -3), so half a turn of the bay
    // swaps one for the other. Keep them symmetric, or parking the other way round no longer fits.
    parking.parkingFL = &mark("MarkFL", kMarkFLCenter);
    parking.parkingRR = &mark("MarkRR", kMarkRRCenter);

    SceneObject& item = scene.CreateObject("MinimapItem", &bay);
    auto& marker = item.AddComponent<engine::MinimapMarker>();
    marker.icon = "parking";
    marker.shape = engine::MinimapMarker::Shape::Lettered;
    marker.letter = 'P';
    marker.color = Color::Hex(0x2f80c8);
    parking.miniMapItemObj = &item;

    SceneObject& logic = scene.CreateObject("GameLogic", &bay);
    parking.gameLogic = &logic.AddComponent<GameLogic>();
}

// --- Minimap and HUD ---

namespace {

void AddStopMarker(SceneObject* stop, const char* icon, engine::MinimapMarker::Shape shape, Color color)
{
    // A level may lack a pickup or a destination; it then simply gets no such marker.
    if (!stop) return;
    auto& marker = stop->AddComponent<engine::MinimapMarker>();
    marker.icon = icon;
    marker.shape = shape;
    marker.color = color;
}

void BuildMinimap(SceneObject& hud, const TownLayout& town)
{
    using namespace ui_build;
    // Top right, left of the pause and driving buttons.
    SceneObject& panel = MakeRect(hud, "Minimap", {-230, -20}, {210, 210}, kTopRight);
    auto& map = panel.AddComponent<engine::Minimap>();
    // Each edge's polyline becomes separate ground-plane segments, with y dropped: four points
    // give three. Starting at 1 means an edge with no points or one point adds nothing.
    for (const RoadEdge& e : town.roads.edges())
        for (size_t i = 1; i < e.points.size(); ++i)
            map.roads.push_back({{e.points[i - 1].x, e.points[i - 1].z}, {e.points[i].x, e.points[i].z}});
    map.roadWidth = town.roads.roadWidth;
    map.worldMin = {town.minX, town.minZ};
    map.worldMax = {town.maxX, town.maxZ};
    // Looks the player up on every call instead of keeping a pointer, so a player that is gone
    // yields null and a new one is picked up.
    map.follow = []() -> SceneObject* {
        Player* p = GameManager::player.Get();
        return p ? &p->object() : nullptr;
    };
}

}  // namespace

void WireParkingAndMinimap(engine::Scene& scene, const TownLayout& town)
{
    using namespace ui_build;
    SceneObject* hud = scene.Find("Canvas/GamePlay");
    // Both stay null without a HUD, and the bays are then wired to null; the stop markers are
    // still added.
    SceneObject* indicator = nullptr;
    engine::Image* circle = nullptr;
    if (hud) {
        BuildMinimap(*hud, town);
        // The bay's circle, bottom right beside the brake pedal and under the bus's own buttons:
        // clear of the bus, the speedometer and every control.
        indicator = &MakeRect(*hud, "ParkingIndicator", {-252, 165}, {120, 120}, kBottomRight);
        // The ring is built from stacked discs: a 120 backing, the 104 disc that fills, and a 76
        // hole in the backing's colour. What shows of the fill is a band 14 wide, so the order of
        // creation matters.
        MakeImage(*indicator, "Ring", {0, 0}, {120, 120}, palette::kPanel, kCenter, engine::Image::Shape::Circle);
        circle = &MakeImage(*indicator, "parkingCircle", {0, 0}, {104, 104}, palette::kSecondary, kCenter,
                            engine::Image::Shape::Circle);
        circle->fillMethod = engine::Image::FillMethod::Radial360;
        // Starts empty; the fill amount is the part of the full turn that is shown.
        circle->SetFillAmount(0);
        MakeImage(*indicator, "Hole", {0, 0}, {76, 76}, palette::kPanel, kCenter, engine::Image::Shape::Circle);
        MakeText(*indicator, "Label", "P", {0, 0}, {72, 72}, 44, palette::kText).bold = true;
        indicator->SetActive(false);
    }
    for (Parking* bay : scene.FindAll<Parking>(true)) {
        bay->parkingParent = indicator;
        bay->parkingCircle = circle;
    }
    if (SceneObject* levels = scene.Find("Levels"))
        for (engine::Transform* level : levels->transform.Children()) {
            engine::Transform* pickup = level->Find("PickupPoint");
            engine::Transform* destination = level->Find("Destination");
            AddStopMarker(pickup ? &pickup->object() : nullptr, "pickup", engine::MinimapMarker::Shape::Ring,
                          Color::Hex(0x36d96b));
            AddStopMarker(destination ? &destination->object() : nullptr, "destination", engine::MinimapMarker::Shape::Flag,
                          Color::Hex(0xf2a922));
        }
}

// Bus models made of primitives. One object carries many meshes where parts never move against
// each other (every object costs the frame something); lamps and door leaves get their own
// objects because they change.
#include "scenes/BusLook.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/DestinationBoard.h"
#include "platform/AnimatedPart.h"
#include "platform/Animator.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/VehicleSettings.h"
#include "scenes/MeshParts.h"

using engine::Color;
using engine::MeshRenderer;
using engine::Primitive;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {

struct Style {
    Color stripe;
    int decks = 1;          // rows of side windows
    bool band = false;      // one long tinted band (coach) instead of single panes
    Color roof;
};

Style StyleOf(int number)
{
    switch (number) {
    case 1: return {Color::Hex(0xf5f5f0), 1, false, Color::Hex(0xe8e8e0)};
    case 2: return {Color::Hex(0xf2d03b), 1, false, Color::Hex(0xdfe6e9)};
    case 3: return {Color::Hex(0x2d2d33), 1, false, Color::Hex(0xdcdde1)};
    case 4: return {Color::Hex(0x111111), 1, false, Color::Hex(0xf1c40f)};
    case 5: return {Color::Hex(0xf5f0e6), 2, false, Color::Hex(0x8e44ad)};
    default: return {Color::Hex(0xc0c6cc), 1, true, Color::Hex(0x4a6178)};
    }
}

const Color kGlass = Color::Hex(0x2b4a63, 0.55f);
const Color kFrame = Color::Hex(0x222328);

using mesh_parts::AddMesh;
using mesh_parts::AddPart;

// Glass is a one-sided quad facing out: from outside it is tinted glass, from the driver's seat
// it is culled and the town shows through.
void Pane(engine::Scene& scene, SceneObject& parent, const std::string& name, const Vector3& at, const Vector3& outward,
          float width, float height)
{
    // A plane faces +Y: turn +Y onto the outward direction.
    Quaternion q = Quaternion::Identity();
    if (outward.z > 0.5f) q = Quaternion::Euler(90, 0, 0);
    else if (outward.z < -0.5f) q = Quaternion::Euler(-90, 0, 0);
    else if (outward.x > 0.5f) q = Quaternion::Euler(0, 0, -90);
    else if (outward.x < -0.5f) q = Quaternion::Euler(0, 0, 90);
    SceneObject& pane = AddPart(scene, parent, name, at, q);
    auto& r = AddMesh(pane, Primitive::Plane, {outward.x != 0 ? height : width, 1, outward.x != 0 ? width : height},
                   kGlass, {});
    r.castShadows = false;
}

MeshRenderer& Lamp(engine::Scene& scene, SceneObject& lamps, const std::string& name, const Vector3& at,
                   const Vector3& size, Color color)
{
    SceneObject& o = AddPart(scene, lamps, name, at);
    auto& r = AddMesh(o, Primitive::Box, size, color, {});
    r.unlit = true;
    r.castShadows = false;
    return r;
}

}  // namespace

void BuildBusLook(engine::Scene& scene, SceneObject& root, SceneObject& body, const engine::VehicleSettings& s,
                   int number)
{
    const Style style = StyleOf(number);
    const float w = s.chassisSize.x, h = s.chassisSize.y, l = s.chassisSize.z, base = s.groundClearance;
    const float top = base + h, front = l * 0.5f, back = -l * 0.5f;

    // Body, roof, skirt and the livery stripe.
    AddMesh(body, Primitive::Box, s.chassisSize, s.color, {0, base + h * 0.5f, 0});
    AddMesh(body, Primitive::Box, {w - 0.12f, 0.14f, l - 0.4f}, style.roof, {0, top + 0.07f, -0.1f});
    AddMesh(body, Primitive::Box, {w * 0.55f, 0.28f, l * 0.22f}, style.roof, {0, top + 0.2f, -l * 0.2f});  // air unit
    AddMesh(body, Primitive::Box, {w + 0.04f, 0.3f, l + 0.1f}, kFrame, {0, base + 0.15f, 0});               // skirt, bumpers
    AddMesh(body, Primitive::Box, {w + 0.03f, h * 0.07f, l - 0.3f}, style.stripe, {0, base + h * 0.33f, 0});

    // Windscreen, the frame round it and the destination board above it.
    const float screenH = h * (style.decks == 2 ? 0.3f : 0.42f);
    const float screenY = base + h * (style.decks == 2 ? 0.38f : 0.58f);
    // The frame is four bars, not a panel behind the glass: the driver looks out through it.
    for (float v : {-1.0f, 1.0f}) {
        AddMesh(body, Primitive::Box, {w - 0.1f, 0.08f, 0.05f}, kFrame, {0, screenY + v * (screenH * 0.5f + 0.04f), front + 0.02f});
        AddMesh(body, Primitive::Box, {0.08f, screenH + 0.16f, 0.05f}, kFrame, {v * (w * 0.5f - 0.09f), screenY, front + 0.02f});
    }
    Pane(scene, body, "Windscreen", {0, screenY, front + 0.04f}, Vector3::Forward(), w - 0.26f, screenH);
    const float boardY = style.decks == 2 ? base + h * 0.6f : top - h * 0.09f;
    AddMesh(body, Primitive::Box, {w - 0.5f, h * 0.1f, 0.05f}, Color::Hex(0x111111), {0, boardY, front + 0.02f});
    // Amber letters on the black board, as the LED boards go; the words come with the mission.
    SceneObject& board = AddPart(scene, body, "DestinationBoard", {0, boardY, front + 0.055f});
    auto& words = board.AddComponent<engine::TextMesh>();
    words.height = h * 0.085f;
    words.maxWidth = w - 0.7f;
    words.color = Color::Hex(0xffa020);
    board.AddComponent<DestinationBoard>();
    Pane(scene, body, "RearWindow", {0, base + h * 0.7f, back - 0.03f}, Vector3(0, 0, -1), w - 0.6f, h * 0.25f);

    // Side windows: panes between pillars, or the coach's one band; a second row on a double deck.
    for (int deck = 0; deck < style.decks; ++deck) {
        const float rowH = style.decks == 2 ? h * 0.22f : h * 0.3f;
        const float rowY = style.decks == 2 ? base + h * (deck == 0 ? 0.42f : 0.78f) : base + h * 0.66f;
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 outward(side, 0, 0);
            const float x = side * (w * 0.5f + 0.02f);
            if (style.band) {
                Pane(scene, body, "Band" + std::to_string(deck), {x, rowY, -0.3f}, outward, l - 1.6f, rowH);
                continue;
            }
            const float from = back + 0.8f, to = front - (deck == 0 ? 1.6f : 0.8f);
            const int panes = std::max(2, static_cast<int>((to - from) / 1.5f));
            const float pitch = (to - from) / static_cast<float>(panes);
            for (int i = 0; i < panes; ++i)
                Pane(scene, body, "Window", {x, rowY, from + pitch * (static_cast<float>(i) + 0.5f)}, outward,
                     pitch - 0.18f, rowH);
        }
    }

    // Wheel arches: dark wells round each axle, a little proud of the sides.
    const float archR = s.wheelRadius * 1.2f;
    std::vector<float> axles;
    for (const engine::WheelSettings& wheel : s.wheels)
        if (std::none_of(axles.begin(), axles.end(), [&](float z) { return std::abs(z - wheel.position.z) < 0.3f; }))
            axles.push_back(wheel.position.z);
    for (float z : axles)
        for (float side : {-1.0f, 1.0f}) {
            SceneObject& arch = AddPart(scene, body, "Arch", {side * (w * 0.5f + 0.005f), s.wheelRadius, z},
                                     Quaternion::Euler(0, 0, 90));
            AddMesh(arch, Primitive::Cylinder, {archR * 2, 0.04f, archR * 2}, Color::Hex(0x16171a), {}).castShadows = false;
        }

    // Mirrors on arms at the front corners.
    for (float side : {-1.0f, 1.0f}) {
        AddMesh(body, Primitive::Box, {0.32f, 0.05f, 0.05f}, kFrame, {side * (w * 0.5f + 0.16f), top - h * 0.2f, front - 0.2f});
        AddMesh(body, Primitive::Box, {0.1f, 0.4f, 0.22f}, kFrame, {side * (w * 0.5f + 0.34f), top - h * 0.3f, front - 0.2f});
    }

    // Lamps, each its own object: the lights behaviour changes their colour.
    SceneObject& lamps = AddPart(scene, root, "Lamps", {});
    const float lampY = base + 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        const std::string lr = side < 0 ? "L" : "R";
        Lamp(scene, lamps, "Head" + lr, {side * (w * 0.5f - 0.35f), lampY, front + 0.03f}, {0.42f, 0.22f, 0.05f},
             Color::Hex(0xcfcab0));
        Lamp(scene, lamps, "Tail" + lr, {side * (w * 0.5f - 0.25f), lampY + 0.3f, back - 0.03f}, {0.22f, 0.4f, 0.05f},
             Color::Hex(0x7a1010));
        Lamp(scene, lamps, "IndicatorF" + lr, {side * (w * 0.5f - 0.05f), lampY, front + 0.02f}, {0.14f, 0.16f, 0.08f},
             Color::Hex(0x7a5310));
        Lamp(scene, lamps, "IndicatorR" + lr, {side * (w * 0.5f - 0.05f), lampY + 0.65f, back - 0.02f},
             {0.14f, 0.2f, 0.08f}, Color::Hex(0x7a5310));
    }
    // Headlight beams: faint cones ahead, shown while the headlights are on.
    SceneObject& beams = AddPart(scene, lamps, "Beams", {0, lampY, front + 0.1f});
    for (float side : {-1.0f, 1.0f}) {
        SceneObject& beam = AddPart(scene, beams, side < 0 ? "BeamL" : "BeamR", {side * (w * 0.5f - 0.35f), 0, 4.0f},
                                 Quaternion::Euler(-90, 0, 0));
        auto& r = AddMesh(beam, Primitive::Cone, {2.6f, 8.0f, 1.6f}, Color::Hex(0xfff6c8, 0.14f), {});
        r.unlit = true;
        r.castShadows = false;
        // What lights the road: a spot from each lamp, a little down so it meets the road ahead.
        SceneObject& spot = AddPart(scene, beams, side < 0 ? "SpotL" : "SpotR", {side * (w * 0.5f - 0.35f), 0, 0},
                                    Quaternion::Euler(4, 0, 0));
        auto& light = spot.AddComponent<engine::Light>();
        light.type = engine::LightType::Spot;
        light.color = Color::Hex(0xfff4dc);
        light.intensity = 5;  // the road takes it at a grazing angle
        light.range = 34;
        light.spotAngleDeg = 56;
    }
    beams.SetActive(false);

    // Driver on the left (traffic keeps right), eyes a little below the windscreen's top.
    AddPart(scene, root, "DriverSeat", {-w * 0.25f, screenY + screenH * 0.25f, front - 1.0f});
}

void BuildDoorLeaves(engine::Scene& scene, SceneObject& door, const engine::VehicleSettings& s)
{
    door.AddComponent<engine::Animator>().SetBool("IsOpen", false);
    // The door object stands where people board, out from the body; the leaves sit on the body.
    const float towardsBody = door.transform.localPosition->x > 0 ? -1.0f : 1.0f;
    const float gap = std::abs(door.transform.localPosition->x) - s.chassisSize.x * 0.5f;
    const float leafH = s.chassisSize.y * 0.72f;
    for (float along : {-1.0f, 1.0f}) {
        SceneObject& leaf = AddPart(scene, door, along < 0 ? "LeafRear" : "LeafFront",
                                 {towardsBody * (gap - 0.03f), s.groundClearance + leafH * 0.5f + 0.05f, along * 0.31f});
        AddMesh(leaf, Primitive::Box, {0.05f, leafH, 0.6f}, Color::Hex(0x26323d), {});
        AddMesh(leaf, Primitive::Box, {0.06f, leafH * 0.6f, 0.44f}, kGlass, {0, leafH * 0.12f, 0}).castShadows = false;
        auto& part = leaf.AddComponent<engine::AnimatedPart>();
        // Out from the side a little, then apart along it, as plug doors do.
        part.openOffset = {-towardsBody * 0.12f, 0, along * 0.56f};
        part.seconds = 0.7f;
    }
}

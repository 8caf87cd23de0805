#include "scenes/BusStops.h"

#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/MeshParts.h"

using engine::Color;
using engine::Primitive;
using engine::SceneObject;
using engine::Vector3;
using mesh_parts::AddMesh;
using mesh_parts::AddPart;

namespace {
constexpr float kLaneWidth = 3.4f;   // the bay: the kerb-side lane
constexpr float kLineWidth = 0.2f;
const Color kBayLine = Color::Hex(0xf2d03b);
const Color kSteel = Color::Hex(0x5a6066);
const Color kShelterGlass = Color::Hex(0x9fc7de, 0.35f);
const Color kPlate = Color::Hex(0x1d2b3a);

// headingDeg turns the line's reading side (+Z) about the vertical.
void NameLine(engine::Scene& scene, SceneObject& parent, const std::string& name, const Vector3& at, float headingDeg,
              float height, float maxWidth)
{
    if (name.empty()) return;
    SceneObject& line = AddPart(scene, parent, "StopName", at, engine::Quaternion::Euler(0, headingDeg, 0));
    auto& text = line.AddComponent<engine::TextMesh>();
    text.text = name;
    text.height = height;
    text.maxWidth = maxWidth;
    text.color = Color::Hex(0xf4f6f8);
}

void Paint(SceneObject& o, const Vector3& size, Color color, const Vector3& at)
{
    auto& r = AddMesh(o, Primitive::Plane, size, color, at);
    r.unlit = true;
    r.castShadows = false;
}
}  // namespace

void DrawStop(engine::Scene& scene, SceneObject& stop, SceneObject& marker, const StopLook& look)
{
    const float ground = -look.height * 0.5f, kerb = look.roadHalf;
    const float bayZ = kerb - kLaneWidth * 0.5f;

    // The bay: a tinted lane with a yellow frame and the word-free zigzag ends a bus driver knows.
    Paint(stop, {look.length, 1, kLaneWidth}, Color(look.color.r, look.color.g, look.color.b, 0.35f),
          {0, ground + 0.02f, bayZ});
    Paint(stop, {look.length, 1, kLineWidth}, kBayLine, {0, ground + 0.025f, kerb - kLaneWidth});
    for (float end : {-1.0f, 1.0f})
        Paint(stop, {kLineWidth, 1, kLaneWidth}, kBayLine, {end * look.length * 0.5f, ground + 0.025f, bayZ});

    // The sign at the kerb, at the bay's front end, where the front door stops.
    const float signX = -look.length * 0.5f + 1.0f, signZ = kerb + 0.8f;
    AddMesh(stop, Primitive::Cylinder, {0.12f, 3.0f, 0.12f}, kSteel, {signX, ground + 1.5f, signZ});
    AddMesh(stop, Primitive::Cylinder, {0.9f, 0.08f, 0.9f}, look.color, {signX, ground + 3.0f, signZ})
        .unlit = true;
    AddMesh(stop, Primitive::Box, {0.5f, 0.5f, 0.1f}, Color::Hex(0xffffff), {signX, ground + 3.0f, signZ}).unlit = true;
    // The name plate stands across the footway like a flag, so a driver coming up to the bay reads
    // it ahead, and it reads the same from either way along the road.
    const float plateY = ground + 2.4f;
    AddMesh(stop, Primitive::Box, {0.06f, 0.42f, 1.6f}, kPlate, {signX, plateY, signZ});
    for (float facing : {-1.0f, 1.0f})
        NameLine(scene, stop, look.name, {signX + facing * 0.035f, plateY, signZ}, facing * 90.0f, 0.26f, 1.45f);

    // A column of light over the bay: it stands above the roofs, so the stop shows from afar.
    auto& column = AddMesh(marker, Primitive::Cylinder, {3.0f, 60.0f, 3.0f},
                           Color(look.color.r, look.color.g, look.color.b, 0.22f), {0, ground + 30.0f, bayZ});
    column.unlit = true;
    column.castShadows = false;

    if (!look.shelter) return;
    // The shelter: roof, glass back and ends, a bench; behind the kerb at the bay's rear half.
    SceneObject& shelter = AddPart(scene, stop, "Shelter", {look.length * 0.25f, ground, kerb + 1.7f});
    const float w = 4.0f, d = 1.5f, h = 2.5f;
    AddMesh(shelter, Primitive::Box, {w + 0.3f, 0.12f, d + 0.3f}, look.color, {0, h, 0});
    AddMesh(shelter, Primitive::Box, {w, h - 0.2f, 0.05f}, kShelterGlass, {0, (h - 0.2f) * 0.5f + 0.1f, d * 0.5f})
        .castShadows = false;
    for (float end : {-1.0f, 1.0f}) {
        AddMesh(shelter, Primitive::Box, {0.05f, h - 0.2f, d}, kShelterGlass, {end * w * 0.5f, (h - 0.2f) * 0.5f + 0.1f, 0})
            .castShadows = false;
        for (float side : {-1.0f, 1.0f})
            AddMesh(shelter, Primitive::Box, {0.08f, h, 0.08f}, kSteel, {end * w * 0.5f, h * 0.5f, side * d * 0.5f});
    }
    // The fascia over the front edge of the roof carries the name towards the road.
    AddMesh(shelter, Primitive::Box, {w, 0.42f, 0.06f}, kPlate, {0, h + 0.3f, -d * 0.5f - 0.15f});
    NameLine(scene, shelter, look.name, {0, h + 0.3f, -d * 0.5f - 0.185f}, 180.0f, 0.3f, w - 0.3f);
    AddMesh(shelter, Primitive::Box, {w - 0.6f, 0.08f, 0.45f}, Color::Hex(0x8a5a34), {0, 0.48f, d * 0.5f - 0.3f});
    AddMesh(shelter, Primitive::Box, {w - 0.6f, 0.45f, 0.06f}, kSteel, {0, 0.22f, d * 0.5f - 0.1f});
}

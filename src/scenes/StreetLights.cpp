/*
 * Puts up the town's street lamps and picks the sky a level is played under. Each lamp is drawn
 * with its lit parts in an inactive child, so lighting a lamp means activating that child. The sky
 * is chosen separately from the level's time of day and stored on the level's lighting component.
 */
#include "scenes/StreetLights.h"

#include <string>

#include "gameplay/LevelLighting.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/MeshParts.h"
#include "scenes/Town.h"

using engine::Color;
using mesh_parts::AddMesh;
using engine::Primitive;
using engine::SceneObject;
using engine::Vector3;

namespace {

constexpr float kPoleHeight = 6.5f;
constexpr float kArm = 1.8f;  // from the pole out over the footway, towards the road
const Color kMetal = Color::Hex(0x3b4148);
const Color kLens = Color::Hex(0xffd98a);
const Color kLensOff = Color::Hex(0x8a8576);

}  // namespace

// The returned group must stay at the origin, unturned: BuildTown hangs the poles' collider mesh
// on it, with vertices taken straight from the same layout boxes.
SceneObject& BuildStreetLights(engine::Scene& scene, SceneObject& town, const TownLayout& layout)
{
    SceneObject& group = scene.CreateObject("StreetLights", &town);
    int k = 0;
    for (const TownBox& spot : layout.streetLights) {
        // Local +Z faces the road.
        SceneObject& lamp = scene.CreateObject("Lamp" + std::to_string(++k), &group);
        // The box's centre is the middle of its volume, so its height is dropped and the lamp's
        // origin rests on the ground.
        lamp.transform.localPosition = {spot.center.x, 0, spot.center.z};
        lamp.transform.localRotation = engine::Quaternion::Euler(0, spot.heading, 0);
        AddMesh(lamp, Primitive::Cylinder, {0.2f, kPoleHeight, 0.2f}, kMetal, {0, kPoleHeight * 0.5f, 0});
        AddMesh(lamp, Primitive::Box, {0.14f, 0.12f, kArm}, kMetal, {0, kPoleHeight - 0.1f, kArm * 0.5f});
        AddMesh(lamp, Primitive::Box, {0.5f, 0.18f, 0.7f}, kMetal, {0, kPoleHeight - 0.15f, kArm});
        AddMesh(lamp, Primitive::Box, {0.4f, 0.06f, 0.55f}, kLensOff, {0, kPoleHeight - 0.27f, kArm});
        SceneObject& glow = scene.CreateObject("Glow", &lamp);
        glow.transform.localPosition = {0, kPoleHeight - 0.3f, kArm};
        // Slightly larger and lower than the dull lens, so it covers that lens's underside when
        // active: its bottom is at 6.165 m against 6.2 m.
        auto& lens = AddMesh(glow, Primitive::Box, {0.42f, 0.07f, 0.57f}, kLens, {});
        lens.unlit = true;
        lens.castShadows = false;
        auto& light = glow.AddComponent<engine::Light>();
        light.type = engine::LightType::Point;
        light.color = Color::Hex(0xffd08a);
        light.intensity = 1.4f;
        light.range = 16;
        glow.SetActive(false);
    }
    return group;
}

// Fields a case leaves unset keep SkyLook's defaults, which are the whole of the day look. Sun
// directions point the way the light travels: dusk's drops 0.3 over about 0.87 across, a sun some
// 19 degrees up.
SkyLook SkyFor(TimeOfDay time)
{
    SkyLook s;
    switch (time) {
    case TimeOfDay::Day:
        break;
    case TimeOfDay::Dusk:
        // A low sun in the west, orange light and a pink haze; dark enough in the streets for lamps.
        s.sunDirection = {0.85f, -0.3f, 0.2f};
        s.sunColor = Color::Hex(0xff9a5a);
        s.sunIntensity = 0.3f;
        s.ambient = Color::Hex(0x4a4258);
        s.sky = Color::Hex(0xd9865f);
        s.fogColor = Color::Hex(0x8c6a72);
        s.fogStart = 90;
        s.fogEnd = 400;
        break;
    case TimeOfDay::Night:
        s.sunDirection = {-0.3f, -0.8f, -0.5f};  // the moon
        s.sunColor = Color::Hex(0x9fb2ff);
        s.sunIntensity = 0.12f;
        s.ambient = Color::Hex(0x1e2640);
        s.sky = Color::Hex(0x0b1022);
        s.fogColor = Color::Hex(0x121a30);
        s.fogStart = 60;
        s.fogEnd = 330;
        s.shadows = false;
        break;
    }
    return s;
}

void AddLevelLighting(SceneObject& level, const LevelRecord& record)
{
    level.AddComponent<LevelLighting>().look = SkyFor(record.time);
}

/*
 * Picks a passenger's colours and builds the figure: torso and head sit directly on the person's
 * object, each limb hangs from its own joint object that carries the swing. The look supplies the
 * colours, the stride phase and the pace.
 */
#include "scenes/PersonLook.h"

#include <string>

#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/MeshParts.h"

using engine::Color;
using engine::Primitive;
using engine::SceneObject;
using mesh_parts::AddMesh;
using mesh_parts::AddPart;

PersonLook PassengerLook(int index)
{
    const Color shirts[] = {Color::Hex(0xd2453c), Color::Hex(0x2f80c8), Color::Hex(0x3fae5a), Color::Hex(0xf2a922),
                            Color::Hex(0x8e5bc2), Color::Hex(0x20a4a4), Color::Hex(0xe07bb0), Color::Hex(0x6b6b6b)};
    const Color skin[] = {Color::Hex(0xf1c27d), Color::Hex(0xc68642), Color::Hex(0x8d5524), Color::Hex(0xe0ac69)};
    PersonLook look;
    // index must not be negative, since the remainder would then fall outside the arrays. As 4
    // divides 8, looks repeat every 8: passenger 9 gets shirt 1 and skin 1, like passenger 1.
    look.shirt = shirts[index % 8];
    look.skin = skin[index % 4];
    look.trousers = Color::Hex(0x2d3a4f);
    return look;
}

void DrawPerson(engine::Scene& scene, SceneObject& p, const PersonLook& look)
{
    AddMesh(p, Primitive::Capsule, {0.5f, 0.75f, 0.32f}, look.shirt, {0, 1.22f, 0});  // torso
    AddMesh(p, Primitive::Sphere, {0.26f, 0.28f, 0.26f}, look.skin, {0, 1.75f, 0});   // head
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -0.12f : 0.12f;
        SceneObject& leg = AddPart(scene, p, side == 0 ? "LegL" : "LegR", {x, 0.88f, 0});
        // Centred half its height below the hip, so the leg turns about its top and the foot
        // reaches the ground: 0.88 - 0.44 - 0.44 = 0.
        AddMesh(leg, Primitive::Capsule, {0.17f, 0.88f, 0.17f}, look.trousers, {0, -0.44f, 0});
        auto& legSwing = leg.AddComponent<engine::LimbSwing>();
        legSwing.amplitudeDeg = 28;
        legSwing.phase = look.stridePhaseDeg + (side == 0 ? 0.0f : 180.0f);
        legSwing.cyclesPerSecond = look.stepsPerSecond;

        SceneObject& arm = AddPart(scene, p, side == 0 ? "ArmL" : "ArmR", {side == 0 ? -0.3f : 0.3f, 1.48f, 0});
        AddMesh(arm, Primitive::Capsule, {0.13f, 0.62f, 0.13f}, look.shirt, {0, -0.3f, 0});
        auto& armSwing = arm.AddComponent<engine::LimbSwing>();
        armSwing.amplitudeDeg = 22;
        // Half a cycle off the leg on the same side, so each arm swings with the opposite leg.
        armSwing.phase = look.stridePhaseDeg + (side == 0 ? 180.0f : 0.0f);
        armSwing.cyclesPerSecond = look.stepsPerSecond;
    }
}

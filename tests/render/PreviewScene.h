/*
 * Builds a complete scene in one call to Build: sun and town first, then the bus, and then the
 * things placed relative to it. The bus's settings drive both its vehicle and its look, so the
 * body panels follow a change of chassis size or ground clearance. Arrow and camera are children
 * of the bus root and move with it, while the passengers stand free in the scene. Shapes go
 * through Mesh, which adds one renderer per call, so a single object can carry several parts at
 * different offsets.
 */
#pragma once
// A drive-through scene for the window's tests and benchmark: the game's town, a bus on the
// free-ride point with a follow camera, waiting passengers who walk on the spot, a guidance arrow
// and a sun. It stands in for the gameplay scene's content where that is not built yet, and gives
// the renderer tests a scene whose every placement they know.
#include <string>

#include "platform/Animator.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Vehicle.h"
#include "platform/VehicleSettings.h"
#include "scenes/Town.h"

namespace preview {

inline engine::VehicleSettings BusSettings()
{
    engine::VehicleSettings s;
    s.name = "Preview bus";
    s.color = engine::Color::Hex(0xf2a922);
    s.massKg = 9000;
    s.chassisSize = {2.5f, 2.8f, 11.0f};
    s.groundClearance = 0.45f;
    s.centerOfMass = {0, 0.9f, 0};
    s.wheelRadius = 0.52f;
    // The wheel centres sit at a height equal to the wheel radius, 0.52, so the tyres touch y = 0.
    s.wheels = {{"FL", {-1.1f, 0.52f, 3.6f}, true, false, false},
                {"FR", {1.1f, 0.52f, 3.6f}, true, false, false},
                {"RL", {-1.1f, 0.52f, -3.4f}, false, true, true},
                {"RR", {1.1f, 0.52f, -3.4f}, false, true, true}};
    s.torqueCurve = {{700, 900}, {1400, 1500}, {2200, 1200}};
    s.gearRatios = {4.0f, 2.5f, 1.6f, 1.1f};
    s.doors = {{1.6f, 0, 3.8f}, {1.6f, 0, -0.5f}};
    return s;
}

// Returns the new renderer so that a caller can set more on it in the same statement, as the
// headlights do with unlit.
inline engine::MeshRenderer& Mesh(engine::SceneObject& o, engine::Primitive p, engine::Vector3 size,
                                  engine::Color color, engine::Vector3 offset = engine::Vector3::Zero())
{
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.primitive = p;
    r.size = size;
    r.color = color;
    r.offset = offset;
    return r;
}

// Body, window band, doors and lights as meshes on a vehicle built by CreateVehicleObject.
inline void DressBus(engine::Scene& scene, const engine::VehicleObject& v, const engine::VehicleSettings& s)
{
    using engine::Color;
    using engine::Primitive;
    const engine::Vector3 body = s.chassisSize;
    const float bottom = s.groundClearance;
    engine::SceneObject& look = scene.CreateObject("Look", v.root);
    // A box is centred on its offset, so half the height is added: 0.45 + 1.4 = 1.85 for the
    // preview bus, whose body then spans 0.45 to 3.25.
    Mesh(look, Primitive::Box, body, s.color, {0, bottom + body.y * 0.5f, 0});
    // The extra 0.04 of width puts each side 0.02 outside the body; at equal width the two
    // surfaces would coincide and flicker.
    Mesh(look, Primitive::Box, {body.x + 0.04f, body.y * 0.36f, body.z - 1.2f}, Color::Hex(0x23313f),
         {0, bottom + body.y * 0.66f, -0.3f});
    Mesh(look, Primitive::Box, {body.x - 0.2f, body.y * 0.5f, 0.06f}, Color::Hex(0x2c4256),
         {0, bottom + body.y * 0.6f, body.z * 0.5f + 0.01f});
    Mesh(look, Primitive::Box, {body.x + 0.02f, 0.18f, body.z + 0.02f}, Color::Hex(0xffffff),
         {0, bottom + body.y * 0.38f, 0});
    // Only a door's z is used. The panel's x comes from the body's side, since the door points at
    // x = 1.6 lie outside the 1.25 half width.
    for (const engine::Vector3& d : s.doors)
        Mesh(look, Primitive::Box, {0.08f, body.y * 0.8f, 1.1f}, Color::Hex(0x34495c),
             {body.x * 0.5f + 0.01f, bottom + body.y * 0.42f, d.z});
    for (float x : {-0.85f, 0.85f})
        Mesh(look, Primitive::Box, {0.4f, 0.22f, 0.06f}, Color::Hex(0xfff6c8), {x, bottom + 0.45f, body.z * 0.5f + 0.02f})
            .unlit = true;
    // Its front reaches z = 5.56 against 5.54 for the front window, so it stays visible where the
    // two overlap, at heights 2.7 to 2.83.
    Mesh(look, Primitive::Box, {body.x - 0.3f, 0.4f, 0.08f}, Color::Hex(0x111111),
         {0, bottom + body.y - 0.35f, body.z * 0.5f + 0.02f});
}

// Builds a figure standing on the point at, with heights measured up from the feet. The limbs are
// child objects so that each can swing by itself.
inline engine::SceneObject& AddPassenger(engine::Scene& scene, engine::Vector3 at, engine::Color shirt, bool walking)
{
    using engine::Color;
    using engine::Primitive;
    engine::SceneObject& p = scene.CreateObject("Passenger");
    p.tag = "Passenger";
    p.transform.localPosition = at;
    p.AddComponent<engine::Animator>().SetBool("IsWalk", walking);
    Mesh(p, Primitive::Capsule, {0.5f, 0.75f, 0.32f}, shirt, {0, 1.22f, 0});
    Mesh(p, Primitive::Sphere, {0.32f, 0.32f, 0.32f}, Color::Hex(0xe0b48c), {0, 1.78f, 0});
    struct Limb {
        const char* name;
        float x, y, length, width, phase;
        Color color;
    };
    // Left leg and right arm have opposite phases to right leg and left arm within each pair, so a
    // leg swings together with the arm on the other side.
    for (const Limb& l : {Limb{"LegL", -0.12f, 0.86f, 0.86f, 0.17f, 0, Color::Hex(0x2d3e66)},
                          Limb{"LegR", 0.12f, 0.86f, 0.86f, 0.17f, 180, Color::Hex(0x2d3e66)},
                          Limb{"ArmL", -0.33f, 1.52f, 0.66f, 0.12f, 180, shirt},
                          Limb{"ArmR", 0.33f, 1.52f, 0.66f, 0.12f, 0, shirt}}) {
        engine::SceneObject& limb = scene.CreateObject(l.name, &p);
        limb.transform.localPosition = {l.x, l.y, 0};
        // The mesh hangs from the limb's origin, making that the joint it turns about: a leg runs
        // from the hip at 0.86 down to 0.
        Mesh(limb, Primitive::Capsule, {l.width, l.length, l.width}, l.color, {0, -l.length * 0.5f, 0});
        auto& swing = limb.AddComponent<engine::LimbSwing>();
        swing.phase = l.phase;
        // The first letter tells legs from arms, so a renamed leg must still begin with L.
        swing.amplitudeDeg = l.name[0] == 'L' ? 30.0f : 22.0f;
    }
    return p;
}

// Handles to objects that live in the scene; they are of use only as long as the scene is.
struct Preview {
    engine::VehicleObject bus;
    engine::SceneObject* camera = nullptr;
    engine::SceneObject* arrow = nullptr;
};

inline Preview Build(engine::Scene& scene)
{
    using engine::Color;
    using engine::Primitive;
    Preview out;
    engine::SceneObject& sun = scene.CreateObject("Sun");
    sun.AddComponent<engine::Environment>();
    const TownLayout& town = GameTown();
    BuildTown(scene, town);

    const engine::VehicleSettings s = BusSettings();
    out.bus = engine::CreateVehicleObject(scene, s, "Bus");
    out.bus.root->tag = "Player";
    out.bus.root->transform.localPosition = town.freeRidePosition;
    out.bus.root->transform.localRotation = engine::Quaternion::Euler(0, town.freeRideHeading, 0);
    DressBus(scene, out.bus, s);

    // The guidance arrow floats over the roof, as the game's does.
    engine::SceneObject& arrow = scene.CreateObject("Arrow", out.bus.root);
    // For the preview bus this is 0.45 + 2.8 + 1.6 = 4.85, which is 1.6 above the roof.
    arrow.transform.localPosition = {0, s.groundClearance + s.chassisSize.y + 1.6f, 1.0f};
    Mesh(arrow, Primitive::Box, {0.5f, 0.16f, 1.6f}, Color::Hex(0x31d158), {0, 0, -0.4f}).unlit = true;
    engine::SceneObject& head = scene.CreateObject("Head", &arrow);
    head.transform.localPosition = {0, 0, 0.4f};
    // The quarter turn about X sends the cone's +Y tip to +Z, the arrow's forward. With its 0.5
    // offset the cone starts at z = 0.4, just where the shaft ends, and reaches 1.4.
    head.transform.localRotation = engine::Quaternion::Euler(90, 0, 0);
    Mesh(head, Primitive::Cone, {1.3f, 1.0f, 0.3f}, Color::Hex(0x31d158), {0, 0.5f, 0}).unlit = true;
    out.arrow = &arrow;

    // The camera trails behind and above the bus: a child, so it follows without a behaviour.
    engine::SceneObject& cam = scene.CreateObject("Main Camera", out.bus.root);
    cam.tag = "MainCamera";
    cam.transform.localPosition = {0, 7.5f, -16};
    cam.transform.localRotation = engine::Quaternion::Euler(16, 0, 0);
    cam.AddComponent<engine::Camera>().fieldOfView = 55;
    out.camera = &cam;

    const engine::Vector3 base = town.freeRidePosition;
    const Color shirts[] = {Color::Hex(0xd2453c), Color::Hex(0x2f80c8), Color::Hex(0x7a4fb0), Color::Hex(0x3fae5a)};
    // The count must match shirts. Offsets follow the world axes whatever the bus's heading: x
    // alternates between 4.2 and 5.1, z runs from 14 to 18.8, and the first and third passengers
    // walk.
    for (int i = 0; i < 4; ++i)
        AddPassenger(scene, {base.x + 4.2f + 0.9f * static_cast<float>(i % 2), 0, base.z + 14 + 1.6f * static_cast<float>(i)},
                     shirts[i], i % 2 == 0);
    return out;
}

}  // namespace preview

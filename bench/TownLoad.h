#pragma once
// Extra moving content for the window benchmark, so a full town's drawing load can be measured
// with or without the game's own traffic and pedestrians: walking people on the pavements and
// boxy vehicles in the lanes, each going to and fro along one road of the town, and a night mode
// (a dark sky, the street lamps and headlights on). Deterministic from the index.
#include <algorithm>
#include <string>

#include "platform/Animator.h"
#include "platform/Component.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "scenes/MeshParts.h"
#include "scenes/PersonLook.h"
#include "scenes/Town.h"

namespace townload {

using engine::Color;
using engine::Primitive;
using engine::SceneObject;
using engine::Vector3;
using mesh_parts::AddMesh;

// Walks an object to and fro along one road edge, a fixed distance right of its centre line.
class ToAndFro : public engine::Behaviour {
public:
    int edge = 0;
    float along = 0, offset = 0, speed = 1.4f;
    void OnUpdate() override
    {
        const RoadGraph& roads = GameTown().roads;
        const float length = roads.edges()[static_cast<size_t>(edge)].length;
        along += speed * engine::Time::delta;
        if (along > length || along < 0) {
            speed = -speed;
            along = std::clamp(along, 0.0f, length);
        }
        const Vector3 dir = roads.Tangent(edge, along) * (speed >= 0 ? 1.0f : -1.0f);
        const Vector3 right{dir.z, 0, -dir.x};
        // Keep to the right of the way it is going, as traffic and people do.
        transform().localPosition = roads.PointAt(edge, along) + right * offset;
        transform().localRotation = engine::Quaternion::LookRotation(dir);
    }
};

inline void AddFigures(engine::Scene& scene, int count)
{
    const RoadGraph& roads = GameTown().roads;
    if (roads.edges().empty()) return;
    SceneObject& group = scene.CreateObject("BenchFigures");
    for (int i = 0; i < count; ++i) {
        SceneObject& p = scene.CreateObject("Figure" + std::to_string(i), &group);
        p.AddComponent<engine::Animator>().SetBool("IsWalk", true);
        DrawPerson(scene, p, PassengerLook(i));
        auto& walk = p.AddComponent<ToAndFro>();
        walk.edge = (i * 7) % static_cast<int>(roads.edges().size());
        walk.along = static_cast<float>((i * 37) % 100) / 100.0f * roads.edges()[static_cast<size_t>(walk.edge)].length;
        walk.offset = roads.roadWidth * 0.5f + 1.2f;
        walk.speed = 1.2f + 0.1f * static_cast<float>(i % 5);
    }
}

inline void AddVehicles(engine::Scene& scene, int count)
{
    const RoadGraph& roads = GameTown().roads;
    if (roads.edges().empty()) return;
    const Color paints[] = {Color::Hex(0xc0392b), Color::Hex(0xecf0f1), Color::Hex(0x34495e), Color::Hex(0x16a085),
                            Color::Hex(0xf1c40f), Color::Hex(0x7f8c8d)};
    SceneObject& group = scene.CreateObject("BenchVehicles");
    for (int i = 0; i < count; ++i) {
        SceneObject& v = scene.CreateObject("Vehicle" + std::to_string(i), &group);
        AddMesh(v, Primitive::Box, {1.8f, 0.8f, 4.3f}, paints[i % 6], {0, 0.65f, 0});
        AddMesh(v, Primitive::Box, {1.6f, 0.62f, 2.3f}, Color::Hex(0x1f3447), {0, 1.35f, -0.2f});
        for (float x : {-0.82f, 0.82f})
            for (float z : {-1.4f, 1.4f})
                AddMesh(v, Primitive::Cylinder, {0.62f, 0.24f, 0.62f}, Color::Hex(0x151515), {x, 0.31f, z});
        for (float x : {-0.6f, 0.6f}) {
            AddMesh(v, Primitive::Box, {0.35f, 0.16f, 0.05f}, Color::Hex(0xfffdf0), {x, 0.75f, 2.16f}).unlit = true;
            AddMesh(v, Primitive::Box, {0.3f, 0.14f, 0.05f}, Color::Hex(0xb01c12), {x, 0.8f, -2.16f}).unlit = true;
        }
        auto& drive = v.AddComponent<ToAndFro>();
        drive.edge = (i * 11 + 3) % static_cast<int>(roads.edges().size());
        drive.along = static_cast<float>((i * 53) % 100) / 100.0f * roads.edges()[static_cast<size_t>(drive.edge)].length;
        drive.offset = roads.lane.offset;
        drive.speed = 6.0f + static_cast<float>(i % 4);
    }
}

// A dark sky, a dim moon, and a lamp under the head of every lamp post that has none yet.
inline void MakeNight(engine::Scene& scene)
{
    if (auto* env = scene.FindFirst<engine::Environment>()) {
        env->sunDirection = {0.3f, -0.5f, 0.6f};
        env->sunColor = Color::Hex(0x9fb4ff);
        env->sunIntensity = 0.12f;
        env->ambient = Color::Hex(0x1c2436);
        env->sky = Color::Hex(0x0b1224);
        env->fogColor = Color::Hex(0x0f1628);
        env->fogStart = 60;
        env->fogEnd = 260;
    }
    std::vector<SceneObject*> posts;
    for (SceneObject* root : scene.Roots()) {
        std::vector<engine::Transform*> open{&root->transform};
        while (!open.empty()) {
            engine::Transform* t = open.back();
            open.pop_back();
            if (t->object().name.rfind("LampPost", 0) == 0 && !t->object().GetComponentInChildren<engine::Light>())
                posts.push_back(&t->object());
            for (engine::Transform* c : t->Children()) open.push_back(c);
        }
    }
    for (SceneObject* post : posts) {
        SceneObject& lamp = scene.CreateObject("Lamp", post);
        lamp.transform.localPosition = {0, 4.4f, -0.9f};
        auto& light = lamp.AddComponent<engine::Light>();
        light.color = Color::Hex(0xffd9a0);
        light.intensity = 1.1f;
        light.range = 14;
    }
}

}  // namespace townload

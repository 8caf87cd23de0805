// The showcase's 3D models: the first four buses of assets/vehicles.json, each a body, a window
// band and its wheels, on a turntable (SelectionVehicle) with a drag-to-turn body (TouchRotation).
#include <string>

#include "garage/SelectionVehicle.h"
#include "garage/TouchRotation.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/VehicleSettings.h"
#include "scenes/BusModel.h"
#include "scenes/GameContent.h"
#include "scenes/MenuScreens.h"

namespace {

// Also sizes the plain colour table in ShowcaseBuses, which lists four colours; with a larger
// count the entries beyond them would be 0.
constexpr int kShowcaseModels = 4;

// Returns exactly kShowcaseModels buses, whatever the source holds, so callers can index the list
// without checking for a short file. Loaded content comes first; otherwise the file is read
// directly into the local list.
std::vector<engine::VehicleSettings> ShowcaseBuses()
{
    std::vector<engine::VehicleSettings> buses;
    // The program checks the vehicles file at start-up; a menu built without that (a test) reads it.
    const GameContent* content = GameContent::Current();
    const std::string error = content ? std::string()
                                      : engine::LoadVehicleSettings(AssetFile("vehicles.json"), buses);
    if (content) buses = content->vehicles;
    if (!error.empty()) {
        // Start-up checks the vehicles file before any scene; here a missing one only costs looks.
        engine::Log::Info("Showcase: " + error + "; showing plain models");
        // Drops whatever a failed read may have left, so that the loop below fills all the places
        // with plain buses.
        buses.clear();
    }
    static constexpr unsigned kPlainColors[kShowcaseModels] = {0xf2a922, 0x2f80c8, 0x3fae5a, 0xd2453c};
    // The current size picks both name and colour: if two buses were read, the next is "Bus 3"
    // with the third colour.
    while (buses.size() < kShowcaseModels) {
        engine::VehicleSettings plain;
        plain.name = "Bus " + std::to_string(buses.size() + 1);
        plain.color = engine::Color::Hex(kPlainColors[buses.size()]);
        buses.push_back(plain);
    }
    // The list has at least kShowcaseModels entries by now, so this only cuts off extra ones.
    buses.resize(kShowcaseModels);
    return buses;
}

engine::MeshRenderer& AddMesh(engine::SceneObject& o, engine::Primitive shape, engine::Color color,
                              engine::Vector3 size, engine::Vector3 offset)
{
    auto& mesh = o.AddComponent<engine::MeshRenderer>();
    mesh.primitive = shape;
    mesh.color = color;
    mesh.size = size;
    mesh.offset = offset;
    return mesh;
}

}  // namespace

// Windows and wheels are children of the body, which carries TouchRotation, so a drag turns the
// whole bus. Heights count from the root's y = 0 as the ground: with a clearance of 0.3 and a box
// 2.5 high, the box is centred at 0.3 + 1.25 = 1.55.
void BuildBusModel(engine::Scene& scene, engine::SceneObject& root, const engine::VehicleSettings& bus)
{
    engine::SceneObject& body = scene.CreateObject("Body", &root);
    body.AddComponent<TouchRotation>();
    const engine::Vector3 box = bus.chassisSize;
    const float bottom = bus.groundClearance;
    AddMesh(body, engine::Primitive::Box, bus.color, box, {0, bottom + box.y / 2, 0});

    engine::SceneObject& windows = scene.CreateObject("Windows", &body);
    // The band is 0.02 wider than the body on each side, so its faces don't coincide with the
    // body's and flicker. Centred at 68% of the box height and 30% high, it covers 53% to 83%.
    AddMesh(windows, engine::Primitive::Box, engine::Color::Hex(0x1c2733), {box.x + 0.04f, box.y * 0.3f, box.z * 0.86f},
            {0, bottom + box.y * 0.68f, -box.z * 0.02f});

    int n = 0;
    // The counter advances only for wheels without a name: "FL", "" and "" become WheelFL, Wheel1
    // and Wheel2.
    for (const engine::WheelSettings& w : bus.wheels) {
        engine::SceneObject& wheel = scene.CreateObject("Wheel" + (w.name.empty() ? std::to_string(++n) : w.name), &body);
        wheel.transform.localPosition = w.position;
        wheel.transform.SetLocalEulerAngles({0, 0, 90});  // the cylinder stands along +Y
        const float d = bus.wheelRadius * 2;
        AddMesh(wheel, engine::Primitive::Cylinder, engine::Color::Hex(0x202020), {d, 0.35f, d}, {});
    }
}

std::vector<engine::Handle<engine::SceneObject>> BuildTurntableBuses(engine::Scene& scene, engine::SceneObject& parent,
                                                                     const std::vector<std::string>& names)
{
    std::vector<engine::Handle<engine::SceneObject>> models;
    const auto buses = ShowcaseBuses();
    // Stops at the shorter list, so more than four names still give four models. The names are for
    // the scene objects; the buses' display names come from ShowcaseBusNames in the same order.
    for (size_t i = 0; i < names.size() && i < buses.size(); ++i) {
        engine::SceneObject& root = scene.CreateObject(names[i], &parent);
        root.AddComponent<SelectionVehicle>();
        BuildBusModel(scene, root, buses[i]);
        root.SetActive(false);
        models.push_back(&root);
    }
    return models;
}

std::vector<engine::Handle<engine::SceneObject>> BuildShowcaseModels(engine::Scene& scene)
{
    engine::SceneObject& stage = scene.CreateObject("Showcase");
    engine::SceneObject& floor = scene.CreateObject("Turntable", &stage);
    // The disc is 0.2 thick and lowered by 0.1, which puts its top at y = 0, where the buses'
    // wheels are measured from.
    AddMesh(floor, engine::Primitive::Cylinder, engine::Color::Hex(0x5a6b7d), {16, 0.2f, 16}, {0, -0.1f, 0});
    std::vector<std::string> names;
    for (int i = 0; i < kShowcaseModels; ++i) names.push_back("Bus" + std::to_string(i + 1));
    return BuildTurntableBuses(scene, stage, names);
}

// Without loaded content, each call reads the vehicles file again through ShowcaseBuses.
std::vector<std::string> ShowcaseBusNames()
{
    std::vector<std::string> names;
    for (const engine::VehicleSettings& bus : ShowcaseBuses()) names.push_back(bus.name);
    return names;
}

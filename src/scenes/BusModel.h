#pragma once
// A bus's show model under root: its body (drag to turn), window band and wheels, sized from its
// settings.
namespace engine {
class Scene;
class SceneObject;
struct VehicleSettings;
}

void BuildBusModel(engine::Scene& scene, engine::SceneObject& root, const engine::VehicleSettings& bus);

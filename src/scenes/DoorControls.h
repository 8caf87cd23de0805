#pragma once
// Working the bus doors by hand, when the player chose it in the settings: the settings panel's
// switch, and in the drive the HUD's door button (key O) with every bus's doors left to it.
namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

void BuildDoorControlSwitch(engine::SceneObject& settingsPanel);
// Reads the setting once for the drive. Call it after the buses and the HUD are built.
void BuildDoorControl(engine::Scene& scene, engine::SceneObject& controls);

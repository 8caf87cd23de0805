#pragma once
// The drive's own controls beside the HUD's: the recover button with its notice, and the view
// switch. Call it after the buses and the HUD are built.
namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

void BuildDriveAssists(engine::Scene& scene, engine::SceneObject& controls);

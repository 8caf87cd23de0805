#pragma once
// The gameplay scene's frame screens: HUD, pause and game-over panels (and later the results),
// under one canvas with the scene's UIManager.
namespace engine {
class Scene;
}

void BuildGameplayScreens(engine::Scene& scene);

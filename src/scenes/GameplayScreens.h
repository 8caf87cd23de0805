#pragma once
// The gameplay scene's frame screens under one canvas with the scene's UIManager: the HUD (coins,
// countdown, pause, damage meter, refill button and bar, danger flash, instructions, pick-up
// reminder), the pause, game-over and level-complete panels. Call it after
// the vehicles are built: it hands every vehicle's Player the HUD's damage meter.
namespace engine {
class Scene;
}

void BuildGameplayScreens(engine::Scene& scene);

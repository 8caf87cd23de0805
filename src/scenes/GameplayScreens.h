#pragma once
// The gameplay scene's frame screens under one canvas with the scene's UIManager: the HUD (coins,
// countdown, pause, damage meter, refill button and bar, danger flash, instructions, pick-up
// reminder), the pause, game-over and level-complete panels. Call it after
// the vehicles are built: it hands every vehicle's Player the HUD's damage meter.
namespace engine {
class Scene;
}

void BuildGameplayScreens(engine::Scene& scene);
// Puts the HUD's modal panels (instructions, pick-up reminder) above every control added to the
// HUD since, so they cover it and take its presses. Call it once the HUD is complete.
void RaiseHudPanels(engine::Scene& scene);

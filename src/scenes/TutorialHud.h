#pragma once
// The level-1 tutorial: four instruction panels over one background on the HUD
// ("Canvas/GamePlay/Tutorial"), and the "Tutorial" object under level 1 with the GameTutorial and
// the cues that answer it. Only level 1 teaches; it starts afresh with every load of the scene.
namespace engine {
class Scene;
}

void AddTutorial(engine::Scene& scene);

#pragma once
// The build list of the main flow: 0 "SplashScreen", 1 the menu scene, 2 "GamePlay", then the
// diagnostics scene "AdTestConsole".
#include <vector>

#include "platform/SceneManager.h"

namespace engine {
class Scene;
class SceneObject;
}

constexpr int kSplashSceneIndex = 0;
constexpr int kMenuSceneIndex = 1;
constexpr int kGameplaySceneIndex = 2;
constexpr const char* kAdTestConsoleSceneName = "AdTestConsole";

std::vector<engine::SceneEntry> MainBuildList();

// Scene builders, one per scene of the build list.
void BuildSplashScene(engine::Scene& scene);
void BuildMenuScene(engine::Scene& scene);
void BuildGameplayScene(engine::Scene& scene);
void BuildAdTestConsoleScene(engine::Scene& scene);

// Every scene carries a game-state object; only the first one created survives (the later copies
// remove themselves), so any scene can be the one the program starts in.
engine::SceneObject& AddGameManager(engine::Scene& scene);

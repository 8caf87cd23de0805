#pragma once
// The simple menu flow (--flow simple): its own build list, whose indices are the values of Scenes:
// 0 "SplashScreen", 1 "MainMenu", 2 "LevelSelection", 3 "PlayerSelection", 4 "GamePlay" (the main
// flow's gameplay scene).
#include <functional>
#include <vector>

#include "platform/Handle.h"
#include "platform/SceneManager.h"
#include "platform/Ui.h"

namespace engine {
class Scene;
class SceneObject;
}

std::vector<engine::SceneEntry> SimpleBuildList();

void BuildSimpleSplashScene(engine::Scene& scene);
void BuildSimpleMainMenuScene(engine::Scene& scene);
void BuildSimplePickerScene(engine::Scene& scene);
void BuildSimpleLevelGridScene(engine::Scene& scene);

namespace simple_flow {

// Wait times and targets of the flow's scenes.
constexpr float kSplashWaitSeconds = 2.0f;
constexpr int kPlayableLevels = 10;
// The picker's three entries: a small city bus, a double decker and a long coach, so the bars differ.
constexpr int kPickerVehicles[] = {1, 5, 6};  // 1-based, as in assets/vehicles.json

// A full-screen loading screen under canvas, hidden until a load starts: a title and a bar.
struct LoadingScreenParts {
    engine::SceneObject* screen = nullptr;
    engine::Slider* bar = nullptr;
};
LoadingScreenParts BuildLoadingScreen(engine::SceneObject& canvas);

// A click listener that calls target's handler while target lives.
template <class T>
std::function<void()> Call(T& target, void (T::*handler)())
{
    engine::Handle<T> live = &target;
    return [live, handler] {
        if (T* t = live.Get()) (t->*handler)();
    };
}

// The shared click sound after a button's own listeners, as every menu button of the game has.
void AddClickSound(engine::Button& button);

}  // namespace simple_flow

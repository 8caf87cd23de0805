#pragma once
// The frame loop. Engine::Step is the one place that owns the frame order:
//   1 input, 2 fixed steps (OnFixedUpdate, physics, triggers), 3 pending OnStarts, 4 OnUpdate
//   (then per-scene systems such as the navigation crowd), 5 routines then scheduled calls,
//   6 OnLateUpdate, 7 removal of destroyed objects, 8 rendering and OnGui (window only),
//   9 end-of-frame routines, 10 a requested scene load; then the preference commit.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Pointer.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace engine {

class Engine {
public:
    explicit Engine(std::vector<SceneEntry> buildList);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Instance();  // the running engine, or none

    // Builds the first scene at once (no frame runs). False if the index is not in the build list.
    bool Start(int buildIndex = 0);
    void Step(float unscaledDelta = kDefaultHeadlessFrame);

    Scene& ActiveScene() { return *active; }
    bool HasScene() const { return static_cast<bool>(active); }
    const std::vector<SceneEntry>& BuildList() const { return buildList; }
    int IndexOf(std::string_view name) const;

    bool RequestLoad(int buildIndex);
    std::shared_ptr<LoadOperation> RequestBackgroundLoad(int buildIndex);

    // The UI's pointer path: the window's mouse and fingers and the scripts' clicks go through it.
    PointerEvents& pointers() { return pointerEvents; }

    void RequestQuit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

    // Window front end: step 8. Headless runs leave it empty.
    std::function<void(Scene&)> render;
    // Called right after Input::BeginFrame, so a driver can feed this frame's input.
    std::function<void()> pollInput;
    // Called after a scene has been built and its objects created (tests, the app's bookkeeping).
    std::function<void(Scene&)> onSceneLoaded;
    int maxFixedStepsPerFrame = 8;
    double wallSecondsLastLoad = 0;

private:
    void PerformLoad(int buildIndex);

    std::vector<SceneEntry> buildList;
    std::unique_ptr<Scene> active;
    int pendingLoad = -1;
    std::shared_ptr<LoadOperation> backgroundLoad;
    double fixedAccumulator = 0;
    bool quitRequested = false;
    PointerEvents pointerEvents;
};

}  // namespace engine

#pragma once
// The frame loop. Engine::Step is the one place that owns the frame order:
//   1 input: the front end polls its devices, the drivers feed theirs, then the input is latched
//     once for the frame, 2 fixed steps (OnFixedUpdate, physics, triggers), 3 pending OnStarts,
//   4 OnUpdate (then per-scene systems such as the navigation crowd), 5 routines then scheduled
//   calls, 6 OnLateUpdate, 7 removal of destroyed objects, 8 drawing: the front end begins the
//   frame, the scene's OnGui pass (headless too: the GUI layer records what it draws), the front
//   end ends and presents it, 9 end-of-frame
//   routines, 10 a requested scene load; then the preference commit. Every pass is timed.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/FrameProfile.h"
#include "platform/Pointer.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace engine {

class Engine;

// What a front end (the window) does for the engine each frame. Headless runs have none.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Step 1: this frame's device events into Input and the pointer path.
    virtual void PollInput(Engine& engine) = 0;
    // Step 8: the scene and its UI trees; the scene's OnGui pass follows, then EndDraw presents.
    virtual void BeginDraw(Scene& scene) = 0;
    virtual void EndDraw(Scene& scene) = 0;
};

// Something that plays in place of a person (the autopilot, a test's driver). Fed in step 1,
// after the front end's devices and before the input is latched, with this frame's scaled time.
class InputDriver {
public:
    virtual ~InputDriver() = default;
    virtual void Drive(float scaledDelta) = 0;
};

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

    void SetFrontEnd(FrontEnd* frontEnd) { front = frontEnd; }
    FrontEnd* frontEnd() const { return front; }
    // A driver stays until removed; remove it before it dies.
    void AddDriver(InputDriver& driver);
    void RemoveDriver(InputDriver& driver);
    const FrameProfile& profile() const { return frameProfile; }
    FrameProfile& profile() { return frameProfile; }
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
    FrontEnd* front = nullptr;
    std::vector<InputDriver*> drivers;
    FrameProfile frameProfile;
};

}  // namespace engine

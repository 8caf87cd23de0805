/*
 * Runs the game frame by frame and swaps scenes between frames. Start builds the first scene at
 * once and must succeed before Step is called; later load requests only record an index or an
 * operation, which Step carries out near its end, when no pass is walking the old scene. The
 * SceneManager functions reach the one live engine through a file-level pointer and do nothing, or
 * return an empty result, when there is none.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "platform/Application.h"
#include "platform/Input.h"
#include "platform/KeyShortcut.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace engine {

namespace {
Engine* running = nullptr;
constexpr int kBackgroundLoadFrames = 9;  // progress 0.1 a frame up to 0.9, then the switch
// The switch waits until the frame after 0.9 was reached has ended: that frame draws the finished
// bar, and what looks between frames (a screenshot, a script's check) sees it still up.
constexpr int kFramesHeldAtTheEnd = 1;
}  // namespace

Engine::Engine(std::vector<SceneEntry> list) : buildList(std::move(list))
{
    assert(!running && "one engine at a time");
    running = this;
    Time::Reset();
}

Engine::~Engine()
{
    // The scene goes first, while Instance() still answers and the other members are alive,
    // because its objects' teardown hooks may use them.
    active.reset();
    if (running == this) running = nullptr;
}

Engine* Engine::Instance() { return running; }

int Engine::IndexOf(std::string_view name) const
{
    for (size_t i = 0; i < buildList.size(); ++i)
        if (buildList[i].name == name) return static_cast<int>(i);
    return -1;
}

bool Engine::Start(int buildIndex)
{
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList.size())) {
        Log::Error("Scene " + std::to_string(buildIndex) + " is not in the build list");
        return false;
    }
    PerformLoad(buildIndex);
    return true;
}

bool Engine::RequestLoad(int buildIndex)
{
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList.size())) {
        Log::Error("Cannot load scene " + std::to_string(buildIndex) + ": not in the build list; staying in " +
                   (active ? active->name() : std::string("no scene")));
        return false;
    }
    // Only the latest request counts: a second call before the end of the frame overwrites the
    // first.
    pendingLoad = buildIndex;
    return true;
}

std::shared_ptr<LoadOperation> Engine::RequestBackgroundLoad(int buildIndex)
{
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList.size())) {
        Log::Error("Cannot load scene " + std::to_string(buildIndex) + " in the background: not in the build list");
        return nullptr;
    }
    // A new request replaces one under way, and Step advances only the newest operation.
    backgroundLoad = std::make_shared<LoadOperation>();
    backgroundLoad->targetIndex = buildIndex;
    return backgroundLoad;
}

void Engine::AddDriver(InputDriver& driver)
{
    // Adding a driver twice has no effect, so it is fed once per frame.
    if (std::find(drivers.begin(), drivers.end(), &driver) == drivers.end()) drivers.push_back(&driver);
}

void Engine::RemoveDriver(InputDriver& driver) { std::erase(drivers, &driver); }

void Engine::Step(float unscaledDelta)
{
    assert(active && "Start the engine before stepping it");
    FrameProfile::Marks marks;
    size_t pass = 0;
    // The number of mark() calls in Step must equal marks.size(); a new timed pass needs both
    // changed.
    auto mark = [&] { marks[pass++] = FrameProfile::Ticks(); };
    mark();
    Time::unscaledDelta = unscaledDelta;
    Time::delta = unscaledDelta * Time::scale;
    Time::unscaledNow += unscaledDelta;
    Time::now += Time::delta;
    ++Time::frame;

    // 1. input: devices, then drivers, then latched once for the whole frame
    if (front) front->PollInput(*this);
    // Iterates over a copy, so Drive may add or remove drivers. One removed during the loop still
    // gets its call this frame and must live until then.
    for (InputDriver* driver : std::vector<InputDriver*>(drivers)) driver->Drive(Time::delta);
    Input::BeginFrame();
    KeyShortcut::FirePass(*active, pointerEvents);
    pointerEvents.UpdateHover(*active);
    mark();

    // 2. fixed steps in scaled time
    fixedAccumulator += Time::delta;
    // With fixedDelta 0.02 and 0.05 accumulated, two steps run and 0.01 carries over. The 1e-7
    // keeps rounding from delaying a step that is due.
    for (int i = 0; i < maxFixedStepsPerFrame && fixedAccumulator + 1e-7 >= Time::fixedDelta; ++i) {
        fixedAccumulator -= Time::fixedDelta;
        active->FixedPass(Time::fixedDelta);
    }
    // A 0.5 s stall at fixedDelta 0.02 and a limit of 8 steps uses 0.16; the remaining 0.34
    // exceeds one step and is cleared.
    if (fixedAccumulator > Time::fixedDelta) fixedAccumulator = 0;  // a long stall is dropped, not replayed
    mark();

    // 3. pending OnStarts, 4. OnUpdate (then systems)
    active->StartPass();
    mark();
    active->UpdatePass(Time::delta);
    mark();

    // 5. routines whose wait is over, then scheduled calls
    active->ResumeRoutines();
    active->RunScheduled();
    mark();

    // 6. late update, 7. removals
    active->LateUpdatePass();
    mark();
    active->RemoveDestroyed();
    mark();

    // 8. drawing and the immediate-mode GUI; headless, the GUI pass still runs (it records)
    if (front) front->BeginDraw(*active);
    active->GuiPass();
    if (front) front->EndDraw(*active);
    mark();

    // 9. end-of-frame routines; what they destroy goes now too
    active->ResumeEndOfFrame();
    active->RemoveDestroyed();
    mark();

    // 10. scene load
    if (backgroundLoad && !backgroundLoad->isDone) {
        LoadOperation& op = *backgroundLoad;
        op.framesLoading++;
        op.progress = static_cast<float>(std::min(op.framesLoading, kBackgroundLoadFrames)) / 10.0f;
        // framesLoading 1 shows 0.1, 9 shows 0.9, 10 still 0.9, and 11 makes the switch. A pending
        // direct load takes precedence.
        if (op.framesLoading > kBackgroundLoadFrames + kFramesHeldAtTheEnd && pendingLoad < 0) {
            // keep also holds the operation alive for the writes through op below. The member is
            // cleared before the load so that a background request made during the build is not
            // lost, and isDone is set last, once the new scene stands.
            auto keep = backgroundLoad;  // routines of kept objects may wait on it
            backgroundLoad.reset();
            PerformLoad(op.targetIndex);
            op.progress = 1.0f;
            op.isDone = true;
        }
    }
    // This also picks up a direct load requested while the background scene above was being built,
    // within the same frame.
    if (pendingLoad >= 0) {
        const int index = pendingLoad;
        // Cleared before PerformLoad, so a load requested during this build stays pending for the
        // next Step.
        pendingLoad = -1;
        // A direct load drops a background one; Step no longer advances that operation.
        backgroundLoad.reset();
        PerformLoad(index);
    }
    mark();

    // Comes after the load, so preferences set while scenes are torn down and built fall before
    // this frame's commit.
    Preferences::CommitFrame();
    Application::ReapChildren();
    mark();
    assert(pass == marks.size() && "one mark per pass boundary");
    frameProfile.Record(marks);
}

// Expects an index already checked against the build list, as Start and both request methods do.
void Engine::PerformLoad(int buildIndex)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto next = std::make_unique<Scene>(buildIndex, buildList[static_cast<size_t>(buildIndex)].name);
    // Kept objects must move before the old scene is destroyed, or they would go with it.
    if (active) active->TransferKept(*next);
    std::unique_ptr<Scene> old = std::move(active);
    // active already points to the new scene when the old objects' OnDestroy runs, so
    // ActiveScene() called from there returns the new one, not yet built.
    active = std::move(next);
    old.reset();  // the old scene's objects get OnDisable/OnDestroy now
    fixedAccumulator = 0;
    // While the scene is building, Component::SetEnabled stores its flag without calling hooks, so
    // the build function can set up objects in any order.
    active->BeginBuild();
    buildList[static_cast<size_t>(buildIndex)].build(*active);
    active->EndBuild();
    // Covers teardown and build, but not the onSceneLoaded callback.
    wallSecondsLastLoad = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (onSceneLoaded) onSceneLoaded(*active);
}

// --- SceneManager: the game's view ---

void SceneManager::Load(int buildIndex)
{
    if (Engine* e = Engine::Instance()) e->RequestLoad(buildIndex);
}

void SceneManager::Load(std::string_view name)
{
    Engine* e = Engine::Instance();
    if (!e) return;
    const int index = e->IndexOf(name);
    if (index < 0) {
        Log::Error("Cannot load scene '" + std::string(name) + "': not in the build list");
        return;
    }
    e->RequestLoad(index);
}

std::shared_ptr<LoadOperation> SceneManager::LoadInBackground(int buildIndex)
{
    Engine* e = Engine::Instance();
    // Null means no engine or a bad index, so callers must check before waiting on the result.
    return e ? e->RequestBackgroundLoad(buildIndex) : nullptr;
}

std::shared_ptr<LoadOperation> SceneManager::LoadInBackground(std::string_view name)
{
    Engine* e = Engine::Instance();
    if (!e) return nullptr;
    const int index = e->IndexOf(name);
    if (index < 0) {
        Log::Error("Cannot load scene '" + std::string(name) + "' in the background: not in the build list");
        return nullptr;
    }
    return e->RequestBackgroundLoad(index);
}

ActiveSceneInfo SceneManager::GetActiveScene()
{
    Engine* e = Engine::Instance();
    if (!e || !e->HasScene()) return {};
    return {e->ActiveScene().buildIndex(), e->ActiveScene().name()};
}

int SceneManager::SceneCount()
{
    Engine* e = Engine::Instance();
    return e ? static_cast<int>(e->BuildList().size()) : 0;
}

}  // namespace engine

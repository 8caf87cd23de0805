// The menu's two waits a player feels, headless: start-up to the menu scene's first frame (splash
// included, its two seconds stepped as fast as the machine goes), and the loading screen's switch
// into the gameplay scene once its two-second wait is over.
//   build/bench/bench_menu_bench --benchmark_counters_tabular=true
// Targets: boot to menu <= 100 ms; switch <= 150 ms beyond the wait.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/GameManager.h"
#include "platform/AdsSecondary.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "scenes/BuildList.h"
#include "ui/UIManager.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

std::unique_ptr<Engine> Boot()
{
    Log::SetEcho(Log::Echo::None);
    GameManager::ResetClassFieldsForTests();
    AdsSecondary::ResetForTests();
    Time::Reset();
    Preferences::OpenInMemory();
    auto e = std::make_unique<Engine>(MainBuildList());
    e->Start(kSplashSceneIndex);
    return e;
}

void BM_BootToMenuFirstFrame(benchmark::State& state)
{
    long frames = 0;
    for (auto _ : state) {
        auto e = Boot();
        while (e->ActiveScene().buildIndex() != kMenuSceneIndex) {
            e->Step(kFrame);
            ++frames;
        }
        e->Step(kFrame);  // the menu's first frame: its OnStarts, the main menu shown
        benchmark::DoNotOptimize(GameManager::UI.Get());
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BootToMenuFirstFrame)->Unit(benchmark::kMillisecond);

void BM_LoadingSwitchAfterItsWait(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto e = Boot();
        while (e->ActiveScene().buildIndex() != kMenuSceneIndex) e->Step(kFrame);
        e->Step(kFrame);
        GameManager::UI->Show(SCREEN_NAME::LOADING);
        // Two seconds of game time: the wait the screen makes on purpose.
        for (int i = 0; i < 120; ++i) e->Step(kFrame);
        state.ResumeTiming();
        while (e->ActiveScene().buildIndex() != kGameplaySceneIndex) e->Step(kFrame);
        e->Step(kFrame);  // the gameplay scene's first frame
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadingSwitchAfterItsWait)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

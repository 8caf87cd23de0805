// The simple menu flow headless: start-up to its main menu's first frame (the content read and
// checked as at process start; the splash's two seconds stepped as fast as the machine goes), and
// each scene of the flow's start: its build, then its first frame, where it reloads the save file.
//   build/bench/bench_simple_flow_bench --benchmark_counters_tabular=true
// Targets: start-up to the main menu <= 100 ms; each scene's start <= 2 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/GameManager.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "save/GMF_SaveData.h"
#include "scenes/GameContent.h"
#include "scenes/SimpleFlow.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// A data folder of the benchmark's own, removed at exit.
struct BenchFolder {
    std::filesystem::path dir;
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "busdrive-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
        DataFolder::SetRoot(dir);
        std::string error;
        DataFolder::Prepare(error);
    }
    ~BenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::unique_ptr<Engine> Boot()
{
    Log::SetEcho(Log::Echo::None);
    GameManager::ResetClassFieldsForTests();
    Time::Reset();
    Preferences::OpenInMemory();
    GMF_SaveData::Instance = GMF_SaveData();
    auto e = std::make_unique<Engine>(SimpleBuildList());
    e->Start(static_cast<int>(Scenes::SplashScreen));
    return e;
}

void BM_StartUpToMainMenu(benchmark::State& state)
{
    BenchFolder folder;
    for (auto _ : state) {
        GameContent::ResetForTests();
        std::filesystem::remove(folder.dir / "SavedData.json");  // a first run: the file is made too
        if (!GameContent::Load().empty()) state.SkipWithError("content files");
        auto e = Boot();
        while (e->ActiveScene().name() != "MainMenu") e->Step(kFrame);
        e->Step(kFrame);  // the menu's first frame: its start-up, the save file read
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToMainMenu)->Unit(benchmark::kMillisecond);

void BM_SceneStart(benchmark::State& state)
{
    BenchFolder folder;
    if (!GameContent::Current() && !GameContent::Load().empty()) state.SkipWithError("content files");
    const auto scene = static_cast<Scenes>(state.range(0));
    state.SetLabel(std::string(ToString(scene)));
    auto e = Boot();
    e->Step(kFrame);  // the splash writes the save file: the scenes below read an existing one
    for (auto _ : state) {
        SceneManager::Load(ToString(scene));
        e->Step(kFrame);  // the load at the end of this frame
        e->Step(kFrame);  // the first frame: the scene's start-up and the save-file load
    }
    benchmark::DoNotOptimize(GMF_SaveData::Instance.Level);
}
BENCHMARK(BM_SceneStart)
    ->Arg(static_cast<int>(Scenes::SplashScreen))
    ->Arg(static_cast<int>(Scenes::MainMenu))
    ->Arg(static_cast<int>(Scenes::PlayerSelection))
    ->Arg(static_cast<int>(Scenes::LevelSelection))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

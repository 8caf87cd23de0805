// The autopilot's campaign, headless: simulated seconds per wall second for the ten missions
// played through the game's own flow, and for one mission at each frame length.
//   build/bench/bench_campaign_bench --benchmark_counters_tabular=true
// Peak memory is the program's: /usr/bin/time -v build/busdrive --headless --campaign --quiet
#include <benchmark/benchmark.h>

#include <numeric>

#include "app/Autopilot.h"
#include "app/Campaign.h"
#include "app/MissionStart.h"
#include "core/GameManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "scenes/BuildList.h"
#include "scenes/Town.h"

namespace {

// Each benchmark resets the preferences and the game manager's class fields, builds a headless
// engine, starts the first scene and hands the play-through a callback that steps the engine by
// one frame. The resets come before the engine is built, so that a run does not begin with what an
// earlier one left behind. The speed figure is worked out from the seconds the mission results
// carry, not from the benchmark library's own clock.
Options MissionOptions(int level, double frameSeconds)
{
    Options o;
    o.headless = true;
    o.level = level;
    o.frameSeconds = frameSeconds;
    return o;
}

void Report(benchmark::State& state, double sim, double wall, int failed)
{
    state.counters["sim_s"] = sim;
    // A run that recorded no wall time reports 0 instead of dividing by zero.
    state.counters["sim_s_per_wall_s"] = wall > 0 ? sim / wall : 0;
    state.counters["failed"] = failed;
}

void BM_Campaign(benchmark::State& state)
{
    engine::Log::SetEcho(engine::Log::Echo::None);
    double sim = 0, wall = 0;
    int failed = 0;
    for (auto _ : state) {
        engine::Preferences::OpenInMemory();
        GameManager::ResetClassFieldsForTests();
        const Options options = MissionOptions(1, kCampaignFrameSeconds);
        engine::Engine engine(MainBuildList());
        if (StartFirstScene(engine, options) != 0) {
            state.SkipWithError("content did not load");
            return;
        }
        const auto results = PlayCampaign(engine, options, [&] { engine.Step(static_cast<float>(options.frameSeconds)); });
        for (const MissionResult& r : results) {
            sim += r.simSeconds;
            wall += r.wallSeconds;
            failed += r.result != GAME_STATUS::SUCCESS;
        }
        // Missions that never gave a result count as failures as well: seven results, all
        // successes, leave failed at 10 - 7 = 3.
        failed += static_cast<int>(10 - results.size());
    }
    Report(state, sim, wall, failed);
}
BENCHMARK(BM_Campaign)->Iterations(1)->Unit(benchmark::kSecond);

// One mission (level 5) at frame lengths of 1/60, 1/30 and 1/20 s: the physics step stays 0.02 s.
void BM_Mission(benchmark::State& state)
{
    engine::Log::SetEcho(engine::Log::Echo::None);
    // The argument is frames a second, so 20 gives 0.05 s, which is two and a half physics steps a
    // frame.
    const double frame = 1.0 / static_cast<double>(state.range(0));
    double sim = 0, wall = 0;
    int failed = 0;
    for (auto _ : state) {
        engine::Preferences::OpenInMemory();
        GameManager::ResetClassFieldsForTests();
        const Options options = MissionOptions(5, frame);
        engine::Engine engine(MainBuildList());
        if (StartFirstScene(engine, options) != 0) {
            state.SkipWithError("content did not load");
            return;
        }
        Autopilot pilot(GameTown().roads);
        // The frame length goes in twice, as the step the callback takes and as an argument, and
        // the two have to agree.
        const MissionResult r = PlayMission(engine, pilot, [&] { engine.Step(static_cast<float>(frame)); }, frame, 600);
        sim += r.simSeconds;
        wall += r.wallSeconds;
        failed += r.result != GAME_STATUS::SUCCESS;
    }
    Report(state, sim, wall, failed);
}
BENCHMARK(BM_Mission)->Arg(60)->Arg(30)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

// Preference store costs: a read from the in-memory copy (the game reads preferences every frame),
// and the end-of-frame commit on a real file.
//   build/bench/bench_prefs_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "platform/Preferences.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Keys shaped like the game's own.
constexpr std::array<std::string_view, 8> kKeys = {"LEVEL", "SCORES", "TOTAL_STARS", "LEVEL_STARS7",
                                                  "LEVEL_REMAINING_TIME3", "CURRENCY", "SELECTED_BUS", "SOUND"};

void FillGameLikeStore()
{
    for (int i = 0; i < 200; ++i) Preferences::SetInt("LEVEL_STARS" + std::to_string(i), i % 4);
    for (std::string_view key : kKeys) Preferences::SetInt(key, 3);
}

void BM_GetIntFromMemory(benchmark::State& state)
{
    Preferences::OpenInMemory();
    FillGameLikeStore();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Preferences::GetInt(kKeys[i], -1));
        i = (i + 1) & (kKeys.size() - 1);
    }
    Preferences::Close();
}
BENCHMARK(BM_GetIntFromMemory);

struct TempStore {
    fs::path dir;
    TempStore()
    {
        std::string pattern = (fs::temp_directory_path() / "busdrive-prefs-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) pattern.clear();
        dir = pattern;
    }
    ~TempStore()
    {
        Preferences::Close();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// One frame's worth: 20 changed values, then the commit Engine::Step makes at the end of the frame.
void BM_CommitFrame20Writes(benchmark::State& state)
{
    TempStore temp;
    if (temp.dir.empty() || !Preferences::Open(temp.dir / "prefs.sqlite")) {
        state.SkipWithError("cannot create a store in the temporary folder");
        return;
    }
    FillGameLikeStore();
    Preferences::CommitFrame();
    std::array<std::string, 20> keys;
    for (size_t k = 0; k < keys.size(); ++k) keys[k] = "LEVEL_STARS" + std::to_string(k * 7);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t k = 0; k < keys.size(); ++k) Preferences::SetInt(keys[k], frame + static_cast<int>(k));
        if (!Preferences::CommitFrame()) {
            state.SkipWithError("commit failed");
            break;
        }
    }
}
BENCHMARK(BM_CommitFrame20Writes);

// The common frame: nothing changed, so the commit must cost next to nothing.
void BM_CommitFrameIdle(benchmark::State& state)
{
    TempStore temp;
    if (temp.dir.empty() || !Preferences::Open(temp.dir / "prefs.sqlite")) {
        state.SkipWithError("cannot create a store in the temporary folder");
        return;
    }
    FillGameLikeStore();
    Preferences::CommitFrame();
    for (auto _ : state) benchmark::DoNotOptimize(Preferences::CommitFrame());
}
BENCHMARK(BM_CommitFrameIdle);

}  // namespace

BENCHMARK_MAIN();

// Save file costs: loading and checking the digest (every scene of the simple flow does it as it
// starts), and a whole save, with the share of the two fsyncs that make it crash-safe.
//   build/bench/bench_save_bench        (the data folder is a temporary folder on $TMPDIR's disk)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "save/GMF_LoadSaved.h"
#include "save/GMF_SaveData.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct TempDataFolder {
    fs::path dir;
    TempDataFolder()
    {
        Log::SetEcho(Log::Echo::ErrorsOnly);
        std::string pattern = (fs::temp_directory_path() / "busdrive-save-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) pattern.clear();
        dir = pattern;
        if (!dir.empty()) DataFolder::SetRoot(dir);
    }
    ~TempDataFolder()
    {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

void SavePlayedGame()
{
    GMF_SaveData::Instance = GMF_SaveData(true, 7, 123456);
    GMF_LoadSaved::SaveProgress();
}

// What a scene start costs: a fresh record, the whole-file read, the parse and the digest check.
void BM_LoadAndCheck(benchmark::State& state)
{
    TempDataFolder temp;
    if (temp.dir.empty()) return state.SkipWithError("no temporary folder");
    SavePlayedGame();
    for (auto _ : state) {
        GMF_SaveData::Instance = GMF_SaveData();
        GMF_LoadSaved::LoadProgress();
        benchmark::DoNotOptimize(GMF_SaveData::Instance.Coins);
    }
    if (GMF_SaveData::Instance.Coins != 123456) state.SkipWithError("the file did not load back");
}
BENCHMARK(BM_LoadAndCheck)->Unit(benchmark::kMicrosecond);

// A whole save: digest, serialization, temporary file, fsync, rename, fsync of the folder.
void BM_Save(benchmark::State& state)
{
    TempDataFolder temp;
    if (temp.dir.empty()) return state.SkipWithError("no temporary folder");
    int n = 0;
    for (auto _ : state) {
        GMF_SaveData::Instance.Coins = ++n;
        if (!GMF_LoadSaved::SaveProgress()) return state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same save's bytes written, closed and renamed into place with no fsync at all: the
// difference to BM_Save is what crash safety costs.
void BM_SaveWithoutFsync(benchmark::State& state)
{
    TempDataFolder temp;
    if (temp.dir.empty()) return state.SkipWithError("no temporary folder");
    const fs::path target = temp.dir / "SavedData.json", staging = temp.dir / "SavedData.json.staging";
    int n = 0;
    for (auto _ : state) {
        GMF_SaveData::Instance.Coins = ++n;
        GMF_SaveData::Instance.hashOfSaveData = GMF_LoadSaved::HashGenerator(GMF_LoadSaved::SaveObjectJSON());
        const std::string text = GMF_LoadSaved::Serialize(GMF_SaveData::Instance);
        const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::close(fd) != 0 ||
            ::rename(staging.c_str(), target.c_str()) != 0)
            return state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SaveWithoutFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

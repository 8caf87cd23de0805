// Soak: the program's memory must not creep over a long session. Headless, with the same log,
// preference store and script watch a real run has: menu <-> level cycles through the game's own
// loading screen, then simulated minutes of random driving in the free ride. Resident memory is
// read after a warm-up and at the end of each part; growing by more than the allowance fails.
//   build/bench/bench_soak [--cycles N] [--drive-minutes M] [--allow-mb MB]
// Exit 0 within the allowance, 1 beyond it, 2 on a bad argument or when the scenes did not flow.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/ScriptLog.h"
#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "platform/Vehicle.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "ui/UIManager.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60;

double ResidentMb()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool StepUntilScene(engine::Engine& e, int index, int limitFrames)
{
    for (int i = 0; i < limitFrames; ++i) {
        if (e.ActiveScene().buildIndex() == index) return true;
        e.Step(kFrame);
    }
    return e.ActiveScene().buildIndex() == index;
}

// One cycle as a player makes it: the loading screen into a level, a few seconds at the wheel,
// then back to the menu.
bool Cycle(engine::Engine& e, int level, std::mt19937& rng)
{
    GameManager& gm = GameManager::Instance();
    gm.GameMode = GAME_MODE::LEVELS;
    gm.currentLevel = level;
    if (UIManager* ui = GameManager::UI.Get()) ui->Show(SCREEN_NAME::LOADING);
    if (!StepUntilScene(e, kGameplaySceneIndex, 600)) return false;
    e.Step(kFrame);
    if (!GameManager::player.Get()) return false;  // the level's bus must be there to be driven
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    for (int i = 0; i < 120; ++i) {
        if (Player* p = GameManager::player.Get())
            if (auto* c = p->object().GetComponent<engine::VehicleController>()) c->SetProgrammaticInput({any(rng), 0, any(rng), false});
        e.Step(kFrame);
    }
    engine::Time::scale = 1.0f;
    engine::SceneManager::Load(kMenuSceneIndex);
    if (!StepUntilScene(e, kMenuSceneIndex, 60)) return false;
    for (int i = 0; i < 10; ++i) e.Step(kFrame);
    return true;
}

struct Part {
    const char* name;
    double warmMb = 0, endMb = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    int cycles = 1000;
    double driveMinutes = 30, allowMb = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        char* end = nullptr;
        const double v = std::strtod(argv[i + 1], &end);
        if (!end || *end || !(v > 0)) return std::fprintf(stderr, "soak: bad value %s\n", argv[i + 1]), 2;
        if (!std::strcmp(argv[i], "--cycles")) cycles = static_cast<int>(v);
        else if (!std::strcmp(argv[i], "--drive-minutes")) driveMinutes = v;
        else if (!std::strcmp(argv[i], "--allow-mb")) allowMb = v;
        else return std::fprintf(stderr, "soak: unknown option %s\n", argv[i]), 2;
    }

    std::string pattern = (fs::temp_directory_path() / "busdrive-soak-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const fs::path data = pattern;
    engine::Log::SetEcho(engine::Log::Echo::Warnings);
    ScriptLog::Watch().Track("PickupPoint");  // what a script would ask about
    ScriptLog::Watch().StopHolding();
    engine::Log::OpenFile(data);
    if (const std::string error = GameContent::Load(); !error.empty()) return std::fprintf(stderr, "soak: %s\n", error.c_str()), 2;
    if (!engine::Preferences::Open(data / "prefs.sqlite")) return 2;

    const auto started = std::chrono::steady_clock::now();
    Part menus{"menu<->level cycles"}, driving{"random driving"};
    int rc = 0;
    {
        engine::Engine e(MainBuildList());
        e.Start(kSplashSceneIndex);
        if (!StepUntilScene(e, kMenuSceneIndex, 600)) return std::fprintf(stderr, "soak: no menu scene\n"), 2;
        for (int i = 0; i < 10; ++i) e.Step(kFrame);
        std::mt19937 rng(7);
        const int warmUp = std::max(1, std::min(100, cycles / 10));
        for (int n = 0; n < cycles; ++n) {
            if (!Cycle(e, 1 + n % 10, rng)) return std::fprintf(stderr, "soak: cycle %d did not flow\n", n + 1), 2;
            if (n + 1 == warmUp) menus.warmMb = ResidentMb();
        }
        menus.endMb = ResidentMb();

        // Free ride: a bus driven by random inputs that change every few seconds; no timer ends it.
        GameManager& gm = GameManager::Instance();
        gm.GameMode = GAME_MODE::FREE_RIDE;
        if (UIManager* ui = GameManager::UI.Get()) ui->Show(SCREEN_NAME::LOADING);
        if (!StepUntilScene(e, kGameplaySceneIndex, 600)) return std::fprintf(stderr, "soak: no free ride\n"), 2;
        e.Step(kFrame);
        if (!GameManager::player.Get()) return std::fprintf(stderr, "soak: no bus in the free ride\n"), 2;
        const long frames = static_cast<long>(driveMinutes * 60 / kFrame);
        const long warmFrames = std::min(frames / 10, static_cast<long>(2 * 60 / kFrame));
        std::uniform_real_distribution<float> any(-1.0f, 1.0f);
        engine::VehicleInput input;
        for (long f = 0; f < frames; ++f) {
            if (f % 180 == 0) input = {any(rng), 0, any(rng), any(rng) > 0.8f};
            if (Player* p = GameManager::player.Get())
                if (auto* c = p->object().GetComponent<engine::VehicleController>()) c->SetProgrammaticInput(input);
            e.Step(kFrame);
            if (f + 1 == warmFrames) driving.warmMb = ResidentMb();
        }
        driving.endMb = ResidentMb();
    }
    engine::Preferences::Close();
    engine::Log::CloseFile();
    std::error_code ec;
    fs::remove_all(data, ec);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const Part& p : {menus, driving}) {
        const double grew = p.endMb - p.warmMb;
        std::printf("soak: %-20s resident %.1f MB after warm-up, %.1f MB at the end (%+.2f MB)%s\n", p.name, p.warmMb,
                    p.endMb, grew, grew > allowMb ? "  <-- beyond the allowance" : "");
        if (grew > allowMb) rc = 1;
    }
    std::printf("soak: %d cycles and %.0f simulated minutes in %.0f s; allowance %.1f MB\n", cycles, driveMinutes, seconds, allowMb);
    return rc;
}

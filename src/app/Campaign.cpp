/*
 * Plays missions by stepping frames through a caller-supplied function while the autopilot drives,
 * then reads the outcome from the game's global state. PlayMission is the core:
 * RunAutopilotMission calls it once, while PlayCampaign calls it for each level and presses the
 * results screen's Next button in between. A gameplay scene must already be started, because the
 * level comes from GameManager. An exception thrown by step passes through to the caller, and then
 * no result line or table is printed.
 */
#include "app/Campaign.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/Autopilot.h"
#include "core/AppConstants.h"
#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "gameplay/Player.h"
#include "gameplay/Timer.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "scenes/Town.h"
#include "ui/UIManager.h"

namespace {

constexpr int kLevels = 10;
// Longer than any level's clock: a mission always ends by itself before this.
constexpr double kMaxMissionSeconds = 1200;
constexpr const char* kNextButton = "Canvas/LevelComplete/DialogueBG/Next";

bool Ended(const GameManager& gm) { return gm.gameStatus == GAME_STATUS::SUCCESS || gm.gameStatus == GAME_STATUS::GAME_OVER; }

// Levels count from 1 and the list from 0, so level 3 reads levels[2]. A result of 0 means the
// time is unknown: no controller, a level outside the list or an empty entry.
double LevelTimeOf(int level)
{
    GameController* controller = GameManager::CONTROLLER.Get();
    if (!controller || level < 1 || level > static_cast<int>(controller->levels.size())) return 0;
    const Level* l = controller->levels[static_cast<size_t>(level - 1)].Get();
    return l ? l->LevelTime : 0;
}

}  // namespace

MissionResult PlayMission(engine::Engine& engine, Autopilot& pilot, const std::function<void()>& step,
                          double frameSeconds, double maxSimSeconds)
{
    MissionResult r;
    GameManager& gm = GameManager::Instance();
    // Read before any frame runs, so the result carries the level that was started.
    r.level = gm.currentLevel;
    const auto started = std::chrono::steady_clock::now();
    long frames = 0;
    // The first frame runs the controller's set-up; from then on the autopilot drives.
    struct Driving {
        engine::Engine& engine;
        Autopilot& pilot;
        // step can throw to end the run at its bound; the destructor takes the pilot off the
        // engine on that path too.
        ~Driving() { engine.RemoveDriver(pilot); }
    } driving{engine, pilot};
    // Time is counted in frames, not read from a clock: at 0.05 s a frame, 1200 s is about 24000
    // steps.
    while (frames * frameSeconds < maxSimSeconds) {
        // True just once, before the second step. The end check below skips the first frame as
        // well, so a status still standing from the previous mission does not end this one.
        if (frames == 1) engine.AddDriver(pilot);
        step();
        ++frames;
        // Success shows the results screen in the same frame, which stores them at once.
        if (frames > 1 && Ended(GameManager::Instance())) break;
    }
    engine.RemoveDriver(pilot);
    pilot.Release();
    r.simSeconds = static_cast<double>(frames) * frameSeconds;
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const GameManager& after = GameManager::Instance();
    r.result = after.gameStatus;
    r.stars = after.gameStatus == GAME_STATUS::SUCCESS ? after.levelStars : 0;
    // The cast drops the fraction: 12.9 s left is reported as 12. Without a timer the field keeps
    // its default of 0.
    if (Timer* timer = GameManager::TIMER.Get()) r.timeLeft = static_cast<int>(timer->RemainingTime);
    r.coins = engine::Preferences::GetInt(AppConstants::SCORES, 0);
    if (Player* player = GameManager::player.Get())
        if (engine::Slider* meter = player->damageSlider.Get()) r.hurdles = static_cast<int>(meter->value());
    return r;
}

std::string ResultLine(const MissionResult& r)
{
    char line[200];
    std::snprintf(line, sizeof line, "level %d: %s, %d star%s, %d s left, %d coins, %d hurdles hit", r.level,
                  std::string(ToString(r.result)).c_str(), r.stars, r.stars == 1 ? "" : "s", r.timeLeft, r.coins,
                  r.hurdles);
    return line;
}

std::string CampaignTable(const std::vector<MissionResult>& results)
{
    // The column widths here match the format strings for the rows and the total below; change
    // them together.
    std::string out = "level  result     stars  time left  coins  hurdles  sim s    wall s\n";
    double sim = 0, wall = 0;
    int stars = 0;
    char line[200];
    for (const MissionResult& r : results) {
        std::snprintf(line, sizeof line, "%5d  %-9s  %5d  %9d  %5d  %7d  %7.1f  %6.2f\n", r.level,
                      std::string(ToString(r.result)).c_str(), r.stars, r.timeLeft, r.coins, r.hurdles, r.simSeconds,
                      r.wallSeconds);
        out += line;
        sim += r.simSeconds;
        wall += r.wallSeconds;
        stars += r.stars;
    }
    // Time left, coins and hurdles get blank cells because they are not summed. The rate is
    // guarded against a zero wall time; 1200 simulated s in 4 wall s prints 300.
    std::snprintf(line, sizeof line, "total  %-9s  %5d  %9s  %5s  %7s  %7.1f  %6.2f  (%.0f simulated s per wall s)\n", "",
                  stars, "", "", "", sim, wall, wall > 0 ? sim / wall : 0.0);
    out += line;
    return out;
}

int RunAutopilotMission(engine::Engine& engine, const Options& options, const std::function<void()>& step)
{
    Autopilot pilot(GameTown().roads);
    // The level's clock plus 30 s of margin: a 180 s level may run for 210 s. An unknown time
    // gives exactly 30, which fails the test below and selects kMaxMissionSeconds instead.
    const double limit = LevelTimeOf(GameManager::Instance().currentLevel) + 30;
    const MissionResult r = PlayMission(engine, pilot, step, options.frameSeconds, limit > 30 ? limit : kMaxMissionSeconds);
    std::cout << ResultLine(r) << std::endl;
    return r.result == GAME_STATUS::SUCCESS ? 0 : 1;
}

std::vector<MissionResult> PlayCampaign(engine::Engine& engine, const Options& options, const std::function<void()>& step)
{
    Autopilot pilot(GameTown().roads);
    std::vector<MissionResult> results;
    // The counter only bounds the loop; the level actually played is whatever GameManager holds
    // when PlayMission starts.
    for (int level = 1; level <= kLevels; ++level) {
        results.push_back(PlayMission(engine, pilot, step, options.frameSeconds, kMaxMissionSeconds));
        // The result is stored before this test, so a failed mission still gets its row in the
        // table.
        if (results.back().result != GAME_STATUS::SUCCESS || level == kLevels) break;
        // On to the next level as a player would: the results screen's Next button.
        engine::SceneObject* next = engine.ActiveScene().Find(kNextButton);
        engine::Button* button = next ? next->GetComponent<engine::Button>() : nullptr;
        if (!button || !button->Click()) {
            std::cerr << "busdrive: no Next button on the results screen of level " << level << "\n";
            break;
        }
    }
    return results;
}

int RunCampaign(engine::Engine& engine, const Options& options, const std::function<void()>& step)
{
    const std::vector<MissionResult> results = PlayCampaign(engine, options, step);
    std::cout << CampaignTable(results);
    std::cout << "LEVEL " << engine::Preferences::GetInt(AppConstants::LEVEL, 0) << ", SCORES "
              << engine::Preferences::GetInt(AppConstants::SCORES, 0) << ", TOTAL_STARS "
              << engine::Preferences::GetInt(AppConstants::TOTAL_STARS, 0) << std::endl;
    // The size check matters: a campaign that stops after four successes for want of a Next button
    // holds nothing but successes, and all_of alone would accept it.
    const bool all = results.size() == static_cast<size_t>(kLevels) &&
                     std::all_of(results.begin(), results.end(),
                                 [](const MissionResult& r) { return r.result == GAME_STATUS::SUCCESS; });
    return all ? 0 : 1;
}

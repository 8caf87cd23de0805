#pragma once
// Missions played by the autopilot, headless, frames stepped at a fixed length: one level
// (--autopilot) or the ten in order through the game's own flow (--campaign: Next on the results
// screen loads the following level).
#include <functional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "core/GameManager.h"

namespace engine {
class Engine;
}
class Autopilot;

struct MissionResult {
    int level = 0;
    GAME_STATUS result = GAME_STATUS::BEGIN;  // SUCCESS, GAME_OVER, or GAME_PLAY when cut short
    int stars = 0;
    int timeLeft = 0;  // whole seconds on the clock at the end
    int coins = 0;     // the stored balance after the mission
    int hurdles = 0;   // the damage meter at the end
    double simSeconds = 0;
    double wallSeconds = 0;
};

// Steps the running mission with the autopilot driving until it ends (success or failure) or
// maxSimSeconds of frames have run. step runs one frame of frameSeconds.
MissionResult PlayMission(engine::Engine& engine, Autopilot& pilot, const std::function<void()>& step,
                          double frameSeconds, double maxSimSeconds);

// Levels 1..10 from the running first mission, on through Next, until one fails.
std::vector<MissionResult> PlayCampaign(engine::Engine& engine, const Options& options, const std::function<void()>& step);

// The whole programs: exit code 0 when every mission played succeeded, 1 otherwise.
int RunAutopilotMission(engine::Engine& engine, const Options& options, const std::function<void()>& step);
int RunCampaign(engine::Engine& engine, const Options& options, const std::function<void()>& step);

std::string ResultLine(const MissionResult& r);
std::string CampaignTable(const std::vector<MissionResult>& results);

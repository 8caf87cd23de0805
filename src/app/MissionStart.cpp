/*
 * Picks and starts the first scene from the options. Game content is loaded first, because the
 * level and vehicle limits come from it; the simulated location is configured next, and then one
 * scene starts. A named scene wins over a directly started mission, and the splash is the
 * fallback. The returns of 2 all come before engine.Start.
 */
#include "app/MissionStart.h"

#include <iostream>
#include <string>

#include "core/GameManager.h"
#include "platform/BuildSettings.h"
#include "platform/Engine.h"
#include "platform/LocationService.h"
#include "platform/Log.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"

namespace {

bool InRange(const char* flag, int value, size_t count)
{
    if (value >= 1 && value <= static_cast<int>(count)) return true;
    std::cerr << "busdrive: " << flag << " " << value << " is out of range: the game has " << count << " (1-" << count
              << ")\n\nUsage: busdrive --headless [--level N | --free-ride] [--vehicle N] ...; see busdrive --help\n";
    return false;
}

}  // namespace

int StartFirstScene(engine::Engine& engine, const Options& options)
{
    // Content that is already loaded is reused. An empty string from Load means success.
    if (!GameContent::Current())
        if (const std::string error = GameContent::Load(); !error.empty()) {
            std::cerr << "busdrive: " << error << "\n";
            return 2;
        }
    const GameContent& content = *GameContent::Current();
    if (!options.location.empty()) {
        std::string error;
        const auto& settings = engine::BuildSettings::Get();
        // ParseOptions has already run the text through the same parser; this pass adds the
        // build's own location fix. If parsing fails here, the service is left unconfigured and
        // the start goes on.
        if (const auto sim = engine::LocationSimulation::Parse(options.location, settings.locationFix, error))
            engine::LocationService::Configure(*sim);
    }
    if (!options.scene.empty()) {
        const int index = engine.IndexOf(options.scene);
        if (index < 0) {
            std::string names;
            for (const engine::SceneEntry& e : engine.BuildList()) names += (names.empty() ? "" : ", ") + e.name;
            std::cerr << "busdrive: --scene " << options.scene << ": no such scene; the build list has " << names << "\n";
            return 2;
        }
        engine.Start(index);
        return 0;
    }
    // Tests whether the options were given, not their values. --vehicle 3 alone is enough to start
    // a mission: the level then defaults to 1.
    const bool mission = options.level || options.vehicle || options.freeRide;
    if (!mission) {
        engine.Start(kSplashSceneIndex);
        return 0;
    }
    const int level = options.level.value_or(1);
    const int vehicle = options.vehicle.value_or(1);
    // The level is checked first, so when both are out of range only the level is reported.
    if (!InRange("--level", level, content.levels.size()) || !InRange("--vehicle", vehicle, content.vehicles.size()))
        return 2;

    // Found by name: the simple flow's build list has the gameplay scene at another index.
    engine.Start(engine.IndexOf("GamePlay"));
    // The scene's objects are created but no frame has run: the controller's first-frame step
    // reads these as it would after the menus.
    GameManager& gm = GameManager::Instance();
    gm.currentLevel = level;
    gm.GameMode = options.freeRide ? GAME_MODE::FREE_RIDE : GAME_MODE::LEVELS;
    gm.SelectVehicle(vehicle);
    engine::Log::Info(options.freeRide ? "Free ride with vehicle " + std::to_string(vehicle)
                                       : "Mission " + std::to_string(level) + " with vehicle " + std::to_string(vehicle));
    return 0;
}

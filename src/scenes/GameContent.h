#pragma once
// The gameplay scene's data: the ten missions of assets/levels.json and the buses of
// assets/vehicles.json. Both are read and checked once, at start-up, before any scene is built;
// a file that is missing or wrong stops the program with one message naming the file, the entry
// and the field (the runner turns it into exit code 2). The gameplay builder then only reads the
// checked copy.
//
// levels.json:
//   {"levels": [{"name": "...", "LevelTime": 90,
//                "spawn": {"position": [x, y, z], "heading": deg},
//                "pickup": "Plaza name", "destination": "Plaza name", "passengers": 3}, ...]}
// Plazas are named by the town (Town.h); the spawn must stand on a road inside the walls.
//
// level_details.json, beside it, carries what a level adds to that record, entry by entry in the
// same order and under the same name (optional: without it every level is a plain daytime drive):
//   {"levels": [{"name": "...", "district": "Centre", "time": "day"|"dusk"|"night",
//                "traffic": 10, "pedestrians": 100,
//                "hazards": [{"kind": "chicane"|"roadworks", "at": 0.5}, ...]}, ...]}
// "at" is how far into the drive (0 the spawn, 1 the destination) the hazard goes; it is put on
// the first straight stretch from there that holds it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "garage/VehicleStats.h"
#include "platform/Math.h"
#include "platform/VehicleSettings.h"

struct TownLayout;

enum class HazardKind { Chicane, Roadworks };
enum class TimeOfDay { Day, Dusk, Night };

struct HazardRecord {
    HazardKind kind = HazardKind::Chicane;
    float at = 0;  // fraction of the drive, 0..1
};

struct LevelRecord {
    std::string name;
    float LevelTime = 0;  // whole seconds
    engine::Vector3 spawnPosition;
    float spawnHeading = 0;  // degrees, 0 along +Z
    std::string pickup;
    std::string destination;
    int passengers = 0;
    int pickupPlaza = -1;  // index into the town's plazas
    int destinationPlaza = -1;

    // From level_details.json.
    std::string district;  // the part of the town the level is set in, as the town names it
    TimeOfDay time = TimeOfDay::Day;
    int traffic = 10;       // vehicles driving the town
    int pedestrians = 100;  // people walking the town's pavements
    std::vector<HazardRecord> hazards;
};

constexpr int kMaxPassengersPerLevel = 8;
constexpr int kMaxPedestriansPerLevel = 400;

struct GameContent {
    std::vector<LevelRecord> levels;
    std::vector<engine::VehicleSettings> vehicles;
    // The vehicles' figures against the fleet's best, one per vehicle, worked out once with them.
    std::vector<VehicleStats> vehicleStats;

    // The checked content of this run; none before Load succeeded (or SetForTests).
    static const GameContent* Current();
    // Reads and checks the town's, the levels' and the vehicles' files from the assets folder; on
    // failure returns the message and keeps nothing.
    static std::string Load();
    // The levels' details are read from level_details.json beside levelsFile.
    static std::string Load(const std::filesystem::path& levelsFile, const std::filesystem::path& vehiclesFile);
    static void SetForTests(GameContent content);
    static void ResetForTests();
};

// The assets folder's file of that name (the folder assets/settings.json is found in).
std::filesystem::path AssetFile(std::string_view name);

// Checks the levels text against the town; returns the message (file, entry, field) or empty.
std::string ParseLevels(std::string_view jsonText, const TownLayout& town, std::vector<LevelRecord>& out,
                        std::string_view shownName = "assets/levels.json");

// Adds the details text to levels already read (same count, same order, same names); returns the
// message (file, entry, field) or empty. A failed read leaves levels as they were.
std::string ParseLevelDetails(std::string_view jsonText, const TownLayout& town, std::vector<LevelRecord>& levels,
                              std::string_view shownName = "assets/level_details.json");

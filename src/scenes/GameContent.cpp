/*
 * Turns the game's JSON files into one checked GameContent held for the whole run. Load works on a
 * local copy: it parses the levels, merges the optional details into them, parses the vehicles and
 * derives their stats, and hands the result to Slot() only as its last step. Current then gives
 * out a pointer to that stored copy. Errors travel as strings, where an empty one means success,
 * so each stage returns the first message it meets. The town has to be usable before the levels
 * are, because spawns and plaza names are checked against it.
 */
#include "scenes/GameContent.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "core/AppConstants.h"
#include "platform/BuildSettings.h"
#include "platform/JsonFields.h"
#include "platform/Log.h"
#include "scenes/Town.h"

namespace {

using engine::json::Json;
using engine::json::Shown;

std::string Num(double v) { return engine::json::Number(v); }

// How far off its lane centre a spawn may stand and still count as on the road.
constexpr float kSpawnLaneSlack = 3.5f;
// Degrees either way from the road's line, and a lane may be faced in both directions, so a
// heading passes within 30 of one or the other.
constexpr float kSpawnHeadingSlackDeg = 30;

// The single store behind Load, Current and the test hooks. It starts out empty, which is how
// Current knows that nothing has been loaded yet.
std::optional<GameContent>& Slot()
{
    static std::optional<GameContent> content;
    return content;
}

// These names must match the ones ReadLevel reads: a field added there but not here is refused as
// a typo.
const std::set<std::string> kLevelFields = {"name", "LevelTime", "spawn", "pickup", "destination", "passengers"};
const std::set<std::string> kSpawnFields = {"position", "heading"};

// The first problem of one entry wins; later reads do nothing.
class LevelReader : public engine::json::EntryReader {
public:
    using EntryReader::EntryReader;

    // The key finds the value, while the path is only what the message shows, as in "heading"
    // against "spawn.heading". An empty result means there is nothing to store, so callers test it
    // before using the number.
    std::optional<double> Number(const Json& object, const std::string& key, const std::string& path)
    {
        const Json* v = Field(object, key, path);
        if (!v) return std::nullopt;
        if (!v->is_number()) {
            Fail(path, "must be a number, got " + Shown(*v));
            return std::nullopt;
        }
        const double d = v->get<double>();
        // The size limit also keeps later casts to float and int within range.
        if (!std::isfinite(d) || std::abs(d) > 1e6) {
            Fail(path, "must be a finite number, got " + Shown(*v));
            return std::nullopt;
        }
        return d;
    }
    // Returns an empty string on failure, so callers look at ok() before they search with the
    // result.
    std::string String(const Json& object, const std::string& key, const std::string& path)
    {
        const Json* v = Field(object, key, path);
        if (!v) return {};
        if (!v->is_string() || v->get<std::string>().empty()) {
            Fail(path, "must be a non-empty string, got " + Shown(*v));
            return {};
        }
        return v->get<std::string>();
    }
    // The where prefix puts a nested key in context: a stray "headng" inside spawn is reported as
    // "spawn.headng". The loop ends at the first stranger because Fail clears ok().
    void Unknown(const Json& object, const std::set<std::string>& known, const std::string& where)
    {
        for (auto it = object.begin(); it != object.end() && ok(); ++it)
            if (!known.count(it.key())) Fail(where + it.key(), "is not a level field (a typo?)");
    }

};

// A countdown nobody could drive a route in, or one that outlasts any sitting: a typo either way.
constexpr double kMinLevelSeconds = 10;
constexpr double kMaxLevelSeconds = 3600;

// Names must match exactly, capitals included. Should two plazas share a name, the first one is
// taken; -1 means none matched.
int PlazaIndex(const TownLayout& town, const std::string& name)
{
    for (size_t i = 0; i < town.plazas.size(); ++i)
        if (town.plazas[i].name == name) return static_cast<int>(i);
    return -1;
}

// Builds the list for the error messages, each name in quotes with commas between: plazas A and B
// give "A", "B".
std::string PlazaNames(const TownLayout& town)
{
    std::string s;
    for (const Plaza& p : town.plazas) s += (s.empty() ? "\"" : ", \"") + p.name + "\"";
    return s;
}

// Fills level field by field and returns the first fault, or an empty string. After a fault the
// record may be half filled, so the caller must drop it.
std::string ReadLevel(const Json& entry, const std::string& prefix, const TownLayout& town, LevelRecord& level)
{
    LevelReader r(entry, prefix);
    r.Unknown(entry, kLevelFields, "");
    level.name = r.String(entry, "name", "name");

    if (const auto t = r.Number(entry, "LevelTime", "LevelTime")) {
        // The order picks the most telling message: 0 fails here, 90.5 as not whole, 5 only at the
        // range test, and 90 is stored.
        if (!(*t > 0)) r.Fail("LevelTime", "must be greater than 0 seconds, got " + Num(*t));
        else if (std::floor(*t) != *t) r.Fail("LevelTime", "must be a whole number of seconds, got " + Num(*t));
        else if (*t < kMinLevelSeconds || *t > kMaxLevelSeconds)
            r.Fail("LevelTime", "must be between " + Num(kMinLevelSeconds) + " and " + Num(kMaxLevelSeconds) +
                                    " seconds, got " + Num(*t));
        else level.LevelTime = static_cast<float>(*t);
    }

    if (const Json* spawn = r.Field(entry, "spawn", "spawn")) {
        if (!spawn->is_object()) {
            r.Fail("spawn", "must be an object with position and heading, got " + Shown(*spawn));
        } else {
            r.Unknown(*spawn, kSpawnFields, "spawn.");
            if (const Json* p = r.Field(*spawn, "position", "spawn.position")) {
                // The type and size tests must come first, since the indexing after them relies on
                // an array of three.
                if (!p->is_array() || p->size() != 3 || !(*p)[0].is_number() || !(*p)[1].is_number() ||
                    !(*p)[2].is_number())
                    r.Fail("spawn.position", "must be an array of 3 numbers [x, y, z], got " + Shown(*p));
                else
                    level.spawnPosition = {(*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>()};
            }
            if (const auto h = r.Number(*spawn, "heading", "spawn.heading")) {
                if (*h < -360 || *h > 360) r.Fail("spawn.heading", "must be between -360 and 360 degrees, got " + Num(*h));
                else level.spawnHeading = static_cast<float>(*h);
            }
            // Asking ok() first keeps the town checks off a position that an earlier fault left
            // unset.
            if (r.ok() && !town.Contains(level.spawnPosition))
                r.Fail("spawn.position", "lies outside the town's walls, got " + Shown((*spawn)["position"]));
            else if (r.ok() && town.roads.DistanceToLane(level.spawnPosition) > kSpawnLaneSlack)
                r.Fail("spawn.position", "is not on a road lane (" + Num(town.roads.DistanceToLane(level.spawnPosition)) +
                                             " m from the nearest), got " + Shown((*spawn)["position"]));
            if (r.ok()) {
                // A bus spawned across the road starts with its nose in a kerb.
                const RoadPoint at = town.roads.Nearest(level.spawnPosition);
                const float along = HeadingOf(town.roads.Tangent(at.edge, at.along));
                // Takes the smaller turn to either direction of the road. With the road at 90, a
                // heading of -80 is 170 from 90 but 10 from 270, so it passes; 45 is 45 and 135
                // away and is refused.
                const float off = std::min(std::abs(engine::Mathf::DeltaAngle(level.spawnHeading, along)),
                                           std::abs(engine::Mathf::DeltaAngle(level.spawnHeading, along + 180)));
                if (off > kSpawnHeadingSlackDeg)
                    r.Fail("spawn.heading", "must follow the road, which runs at " + Num(std::round(along)) + " or " +
                                                Num(std::fmod(std::round(along) + 180, 360)) + " degrees there, got " +
                                                Num(level.spawnHeading));
            }
        }
    }

    level.pickup = r.String(entry, "pickup", "pickup");
    // The index is stored inside the condition. After an earlier fault the search is skipped and
    // pickupPlaza stays at -1.
    if (r.ok() && (level.pickupPlaza = PlazaIndex(town, level.pickup)) < 0)
        r.Fail("pickup", "names no plaza of the town, got \"" + level.pickup + "\" (plazas: " + PlazaNames(town) + ")");
    level.destination = r.String(entry, "destination", "destination");
    if (r.ok() && (level.destinationPlaza = PlazaIndex(town, level.destination)) < 0)
        r.Fail("destination",
               "names no plaza of the town, got \"" + level.destination + "\" (plazas: " + PlazaNames(town) + ")");
    // Both indexes are known to be valid here, as a failed lookup would have cleared ok().
    if (r.ok() && level.destinationPlaza == level.pickupPlaza)
        r.Fail("destination", "must differ from the pickup, both are \"" + level.pickup + "\"");

    if (const auto n = r.Number(entry, "passengers", "passengers")) {
        // Whole numbers are tested first, so the cast below loses nothing: 2.5 stops here, 0 at
        // the minimum and 9 at the maximum of 8.
        if (std::floor(*n) != *n) r.Fail("passengers", "must be a whole number, got " + Num(*n));
        else if (*n < 1) r.Fail("passengers", "must be at least 1 (a level needs someone to pick up), got " + Num(*n));
        else if (*n > kMaxPassengersPerLevel)
            r.Fail("passengers", "must be at most " + std::to_string(kMaxPassengersPerLevel) + ", got " + Num(*n));
        else level.passengers = static_cast<int>(*n);
    }

    return r.message();
}

// Returns the error and passes the contents out through text, which is left alone when the file
// can't be opened. Binary mode hands over the bytes without newline translation.
std::string ReadFile(const std::filesystem::path& file, std::string_view shownName, std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        return std::string(shownName) + (std::filesystem::exists(file, ec) ? ": cannot be read" : ": is missing") +
               " (looked for " + file.string() + ")";
    }
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return {};
}

}  // namespace

// Only builds the path beside the settings file; whether the file exists comes out when it is
// read.
std::filesystem::path AssetFile(std::string_view name)
{
    return engine::BuildSettings::SettingsFile().parent_path() / name;
}

std::string ParseLevels(std::string_view jsonText, const TownLayout& town, std::vector<LevelRecord>& out,
                        std::string_view shownName)
{
    const std::string file(shownName);
    Json root;
    if (std::string error = engine::json::Parse(jsonText, file, root); !error.empty()) return error;
    if (!root.is_object()) return file + ": must be an object with a 'levels' array";
    // Collected apart from out, so a fault in a late entry leaves the caller's list untouched.
    std::vector<LevelRecord> parsed;
    const std::string error =
        engine::json::ForEachNamedEntry(root, file, "levels", Shown, [&](const Json& entry, const std::string& prefix) {
            LevelRecord level;
            std::string fault = ReadLevel(entry, prefix, town, level);
            if (fault.empty()) parsed.push_back(std::move(level));
            return fault;
        });
    if (!error.empty()) return error;
    out = std::move(parsed);
    return {};
}

// The pointer leads into Slot() itself: a later Load or SetForTests replaces what it shows, and
// ResetForTests leaves it dangling.
const GameContent* GameContent::Current() { return Slot() ? &*Slot() : nullptr; }

std::string GameContent::Load()
{
    // The town is built from its own file the first time it is asked for; checked here first, so a
    // fault in it stops the start-up like one in the levels.
    std::vector<TownDistrict> districts;
    // The districts read here are thrown away; only the message matters.
    if (std::string error = LoadTownDistricts(districts); !error.empty()) return error;
    return Load(AssetFile("levels.json"), AssetFile("vehicles.json"));
}

std::string GameContent::Load(const std::filesystem::path& levelsFile, const std::filesystem::path& vehiclesFile)
{
    GameContent content;
    std::string text;
    // Messages name the files as found, so a BUSDRIVE_ASSETS folder is not mistaken for the shipped one.
    const std::string levelsName = levelsFile.string(), vehiclesName = vehiclesFile.string();
    if (std::string error = ReadFile(levelsFile, levelsName, text); !error.empty()) return error;
    if (std::string error = ParseLevels(text, GameTown(), content.levels, levelsName); !error.empty()) return error;
    // The scenes are built for the game's own counts: the level strip, the unlocks at levels 4 and
    // 7, the showcase and the stored keys. A ninth level would be replayed as the tenth.
    if (content.levels.size() != static_cast<size_t>(prefs::kLevelCount))
        return levelsName + ": has " + std::to_string(content.levels.size()) + " levels; the game is built for exactly " +
               std::to_string(prefs::kLevelCount);
    const std::filesystem::path detailsFile = levelsFile.parent_path() / "level_details.json";
    // Tested before reading because ReadFile would report an absent file as an error, and this one
    // is optional.
    if (std::error_code ec; std::filesystem::exists(detailsFile, ec)) {
        const std::string detailsName = detailsFile.string();
        if (std::string error = ReadFile(detailsFile, detailsName, text); !error.empty()) return error;
        if (std::string error = ParseLevelDetails(text, GameTown(), content.levels, detailsName); !error.empty())
            return error;
    } else {
        engine::Log::Info(detailsFile.string() + " is missing: every level is a daytime drive without hazards");
    }
    if (std::string error = ReadFile(vehiclesFile, vehiclesName, text); !error.empty()) return error;
    if (std::string error = engine::ParseVehicleSettings(text, content.vehicles, vehiclesName); !error.empty()) return error;
    if (content.vehicles.size() != static_cast<size_t>(prefs::kVehicleCount))
        return vehiclesName + ": has " + std::to_string(content.vehicles.size()) + " buses; the game is built for exactly " +
               std::to_string(prefs::kVehicleCount);
    // Each figure is relative to the fleet's best, so this has to wait until all the vehicles are
    // in.
    content.vehicleStats = VehicleStats::Normalise(content.vehicles);
    // Nothing can fail after this point. Any earlier return leaves the previous content in place.
    Slot() = std::move(content);
    return {};
}

// Runs none of Load's checks, so a test may use fewer levels or buses. Stats are worked out only
// when their count differs from the vehicles', which lets a test supply its own.
void GameContent::SetForTests(GameContent content)
{
    if (content.vehicleStats.size() != content.vehicles.size())
        content.vehicleStats = VehicleStats::Normalise(content.vehicles);
    Slot() = std::move(content);
}
void GameContent::ResetForTests() { Slot().reset(); }

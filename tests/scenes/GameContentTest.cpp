// The checked content files and the gameplay scene built from them.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "gameplay/BusController.h"
#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Passenger.h"
#include "gameplay/Player.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Vehicle.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/GameplayContent.h"
#include "scenes/Town.h"
#include "support/GameFixture.h"
#include "support/GameplaySceneFixture.h"

namespace {

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string, not an error, so the fault shows up later as text that does not parse.
std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(BUSDRIVE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A valid single level that the bad cases start from. Each case changes one spot, so the error can
// be traced to that change. Replace looks for exact text, so altering the spacing or the values
// here breaks the cases that search for them.
const char* kOneLevel = R"({"levels": [{"name": "Test", "LevelTime": 90,
    "spawn": {"position": [3, 0.2, -30], "heading": 0},
    "pickup": "Central Square", "destination": "Market", "passengers": 3}]})";

// Changes the first match and leaves later ones alone. If the text is not found it records a
// failure and returns the input as it was; otherwise a case could quietly test the valid level.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A case's description as a test name.
auto CaseName = [](const auto& info) {
    // GoogleTest takes letters, digits and underscores in a test name, so "half a walker" becomes
    // "half_a_walker". Names must be unique within a suite: two descriptions that differ just in
    // punctuation would clash.
    std::string name = info.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
};

}  // namespace

// --- levels.json ---

struct BadLevels {
    // Serves as the test's name through CaseName, so it must differ from case to case.
    const char* what;
    std::string text;
    const char* message;  // the whole message must contain this
};

class LevelsFileTest : public ::testing::TestWithParam<BadLevels> {};

TEST_P(LevelsFileTest, NamesFileEntryAndField)
{
    // The list starts with one default record, so a failed parse that cleared it or added to it
    // would show in the size check at the end.
    std::vector<LevelRecord> levels{LevelRecord{}};
    const std::string error = ParseLevels(GetParam().text, GameTown(), levels);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a test for a prefix.
    EXPECT_EQ(error.rfind("assets/levels.json: ", 0), 0u) << error;
    EXPECT_EQ(levels.size(), 1u) << "a failed read keeps what the caller had";
}

// The number 1e400 is valid JSON in form but beyond a double's range of about 1.8e308, so the
// parser itself refuses it. The typo case keeps the real LevelTime beside the misspelt one, which
// leaves the unknown field as its single fault. The heading of 90 is within the allowed range and
// fails just because the road there runs at 0 or 180. The last case puts a second level with
// nothing but a name before the closing brackets, to show that entries are counted from 1 and
// named.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelsFileTest,
    ::testing::Values(
        BadLevels{"not json", "{\"levels\": [", "not valid JSON"},
        BadLevels{"number beyond a double", Replace(kOneLevel, "\"LevelTime\": 90", "\"LevelTime\": 1e400"),
                  "not valid JSON"},
        BadLevels{"no list", "{}", "field 'levels' is missing"},
        BadLevels{"empty list", "{\"levels\": []}", "has no entries"},
        BadLevels{"negative time", Replace(kOneLevel, "\"LevelTime\": 90", "\"LevelTime\": -5"),
                  "entry 1 (Test): field 'LevelTime' must be greater than 0 seconds, got -5"},
        BadLevels{"fractional time", Replace(kOneLevel, "\"LevelTime\": 90", "\"LevelTime\": 90.5"),
                  "field 'LevelTime' must be a whole number"},
        BadLevels{"a second to drive", Replace(kOneLevel, "\"LevelTime\": 90", "\"LevelTime\": 1"),
                  "field 'LevelTime' must be between 10 and 3600 seconds, got 1"},
        BadLevels{"a week to drive", Replace(kOneLevel, "\"LevelTime\": 90", "\"LevelTime\": 604800"),
                  "field 'LevelTime' must be between 10 and 3600 seconds, got 604800"},
        BadLevels{"heading beyond a turn", Replace(kOneLevel, "\"heading\": 0", "\"heading\": 720"),
                  "field 'spawn.heading' must be between -360 and 360 degrees"},
        BadLevels{"text time", Replace(kOneLevel, "\"LevelTime\": 90", "\"LevelTime\": \"90\""),
                  "field 'LevelTime' must be a number"},
        BadLevels{"no passengers", Replace(kOneLevel, "\"passengers\": 3", "\"passengers\": 0"),
                  "entry 1 (Test): field 'passengers' must be at least 1"},
        BadLevels{"crowd", Replace(kOneLevel, "\"passengers\": 3", "\"passengers\": 40"),
                  "field 'passengers' must be at most 8"},
        BadLevels{"missing pickup", Replace(kOneLevel, "\"pickup\": \"Central Square\",", ""),
                  "field 'pickup' is missing"},
        BadLevels{"unknown plaza", Replace(kOneLevel, "\"Market\"", "\"Moon Base\""),
                  "field 'destination' names no plaza of the town, got \"Moon Base\""},
        BadLevels{"same plaza", Replace(kOneLevel, "\"Market\"", "\"Central Square\""),
                  "field 'destination' must differ from the pickup"},
        BadLevels{"spawn off the road", Replace(kOneLevel, "[3, 0.2, -30]", "[40, 0.2, -40]"),
                  "field 'spawn.position' is not on a road lane"},
        BadLevels{"spawn across the road", Replace(kOneLevel, "\"heading\": 0", "\"heading\": 90"),
                  "field 'spawn.heading' must follow the road, which runs at 0 or 180 degrees there, got 90"},
        BadLevels{"spawn outside", Replace(kOneLevel, "[3, 0.2, -30]", "[3, 0.2, -900]"),
                  "field 'spawn.position' lies outside the town's walls"},
        BadLevels{"typo", Replace(kOneLevel, "\"LevelTime\"", "\"LevelTim\": 1, \"LevelTime\""),
                  "field 'LevelTim' is not a level field"},
        BadLevels{"second entry", Replace(kOneLevel, "]}", ", {\"name\": \"Two\"}]}"),
                  "entry 2 (Two): field 'LevelTime' is missing"}),
    CaseName);

TEST(GameContentLoad, MissingOrBrokenFilesStopWithTheirRealPath)
{
    // Clears whatever an earlier test loaded, so the null checks on Current below speak for these
    // loads alone.
    GameContent::ResetForTests();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "busdrive-content-test";
    std::filesystem::create_directories(dir);
    const auto levels = dir / "levels.json", vehicles = dir / "vehicles.json";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before Load reads it.
    std::ofstream(levels) << ReadSource("assets/levels.json");
    // An earlier run that stopped halfway may have left this behind, and the first check needs it
    // to be absent.
    std::filesystem::remove(vehicles);

    // Named as found, not as the shipped assets/ folder would be.
    std::string error = GameContent::Load(levels, vehicles);
    EXPECT_EQ(error.rfind(vehicles.string() + ": is missing", 0), 0u) << error;
    EXPECT_EQ(GameContent::Current(), nullptr);

    // A bus without doors: nobody could board it.
    nlohmann::ordered_json buses = nlohmann::ordered_json::parse(ReadSource("assets/vehicles.json"));
    // An empty list rather than a missing field: the key is there and has the right type, so the
    // count of doors is what gets refused.
    buses["vehicles"][0]["doors"] = nlohmann::ordered_json::array();
    std::ofstream(vehicles) << buses.dump(2);
    error = GameContent::Load(levels, vehicles);
    EXPECT_EQ(error.rfind(vehicles.string() + ": entry 1", 0), 0u) << error;
    EXPECT_NE(error.find("field 'doors'"), std::string::npos) << error;
    EXPECT_EQ(GameContent::Current(), nullptr);

    // The first 20 characters end right after the key "name" and its colon, so the text breaks off
    // in the middle of an entry. The vehicles are still the ones without doors, so this also shows
    // that a fault in the levels is reported ahead of one in the vehicles.
    std::ofstream(levels) << std::string(kOneLevel).substr(0, 20);
    error = GameContent::Load(levels, vehicles);
    EXPECT_EQ(error.rfind(levels.string() + ": not valid JSON", 0), 0u) << error;
    std::filesystem::remove(levels);
    error = GameContent::Load(levels, vehicles);
    EXPECT_EQ(error.rfind(levels.string() + ": is missing", 0), 0u) << error;
    std::filesystem::remove_all(dir);
}

// The scenes are built for ten levels and six buses: one more or one less is a content error, not a
// ninth level replayed as the tenth.
TEST(GameContentLoad, AnyOtherCountOfLevelsOrBusesIsRefusedWithTheFileAndTheCount)
{
    // A folder name of its own keeps this test clear of the files the one above writes and
    // removes, even if both run at once.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "busdrive-content-count-test";
    std::filesystem::create_directories(dir);
    const auto levelsFile = dir / "levels.json", vehiclesFile = dir / "vehicles.json";
    struct Case {
        int levels, buses;
        std::string message;
    };
    // One too few and one too many for each file while the other has its proper count, then the
    // right pair. An empty message stands for a load that succeeds.
    for (const Case& c : {Case{9, 6, levelsFile.string() + ": has 9 levels; the game is built for exactly 10"},
                          Case{11, 6, levelsFile.string() + ": has 11 levels; the game is built for exactly 10"},
                          Case{10, 5, vehiclesFile.string() + ": has 5 buses; the game is built for exactly 6"},
                          Case{10, 7, vehiclesFile.string() + ": has 7 buses; the game is built for exactly 6"},
                          Case{10, 6, ""}}) {
        // Done on every round, so that content from one case cannot be mistaken for the result of
        // the next.
        GameContent::ResetForTests();
        nlohmann::ordered_json levels = nlohmann::ordered_json::parse(ReadSource("assets/levels.json"));
        nlohmann::ordered_json buses = nlohmann::ordered_json::parse(ReadSource("assets/vehicles.json"));
        // Brings a list to the wanted count: extra entries go from the end, missing ones are
        // copied from the front. Going from 10 levels to 11 copies entry 0, "First Run", as "First
        // Run again", so the names stay different and the count is what is wrong. The list must
        // not be empty when it has to grow.
        auto resize = [](nlohmann::ordered_json& list, int count, const char* nameKey) {
            while (static_cast<int>(list.size()) > count) list.erase(list.size() - 1);
            for (int i = 0; static_cast<int>(list.size()) < count; ++i) {
                // Copied by value first, because adding to the list may move its storage and leave
                // a reference into it dangling.
                nlohmann::ordered_json copy = list[static_cast<size_t>(i)];
                copy[nameKey] = copy[nameKey].get<std::string>() + " again";
                list.push_back(copy);
            }
        };
        resize(levels["levels"], c.levels, "name");
        resize(buses["vehicles"], c.buses, "name");
        std::ofstream(levelsFile) << levels.dump(2);
        std::ofstream(vehiclesFile) << buses.dump(2);
        EXPECT_EQ(GameContent::Load(levelsFile, vehiclesFile), c.message) << c.levels << " levels, " << c.buses << " buses";
        // Ties the two results together: content is available exactly when the message is empty,
        // so a refused load leaves nothing half set.
        EXPECT_EQ(GameContent::Current() != nullptr, c.message.empty());
    }
    // The last case loaded successfully from the temporary folder; clearing it keeps that content
    // out of later tests.
    GameContent::ResetForTests();
    std::filesystem::remove_all(dir);
}

// --- The shipped levels ---

namespace {
// Drive times along the roads at a cruising speed, with a little per junction for slowing into
// the turn, the boarding and the two seconds the completion waits before it reads the clock.
float MissionSeconds(const Route& toPickup, const Route& toDestination, float cruiseKmh, float perTurn)
{
    const float metres = toPickup.length + toDestination.length;
    // Every node of both routes counts as a turn, even one that is driven straight through, which
    // leans the estimate towards a longer drive.
    const int turns = static_cast<int>(toPickup.nodes.size() + toDestination.nodes.size());
    constexpr float kBoardingSeconds = 5, kCompletionWait = 2;
    // Dividing by 3.6 turns km/h into metres per second. At 25 km/h, 1000 m take 144 s; with 8
    // nodes at 3 s each and the 7 fixed seconds that makes 175 s.
    return metres / (cruiseKmh / 3.6f) + turns * perTurn + kBoardingSeconds + kCompletionWait;
}
}  // namespace

TEST(ShippedLevels, GrowLongerAndLeaveTimeForAFairDrive)
{
    const TownLayout& town = GameTown();
    std::vector<LevelRecord> levels;
    // An empty string means the parse succeeded; comparing with it prints the parser's own message
    // when it did not.
    ASSERT_EQ(ParseLevels(ReadSource("assets/levels.json"), town, levels), "");
    ASSERT_EQ(levels.size(), 10u);
    // The pairs are ordered, so the way back between two plazas counts as a different trip.
    std::set<std::pair<int, int>> trips;
    float previousLength = 0;
    int previousPassengers = 0;
    for (const LevelRecord& l : levels) {
        SCOPED_TRACE(l.name);
        EXPECT_GE(l.passengers, 2);
        EXPECT_LE(l.passengers, 8);
        // The passengers may stay level from one mission to the next, while the distance further
        // down must strictly grow.
        EXPECT_GE(l.passengers, previousPassengers);
        EXPECT_TRUE(trips.insert({l.pickupPlaza, l.destinationPlaza}).second) << "the same trip twice";

        const StopVolume pickup = StopVolumeOf(town.plazas[static_cast<size_t>(l.pickupPlaza)]);
        const StopVolume drop = StopVolumeOf(town.plazas[static_cast<size_t>(l.destinationPlaza)]);
        // Measured in a straight line between the two stops, not along the roads.
        EXPECT_GT(engine::Vector3::Distance(pickup.center, drop.center), 150) << "missions should differ";
        // The spawn keeps to the right-hand lane of the way it faces.
        const RoadPoint road = town.roads.Nearest(l.spawnPosition);
        const engine::Vector3 facing = HeadingVector(l.spawnHeading);
        // The facing turned a quarter to the right: (0, 0, 1) gives (1, 0, 0). The dot product
        // below is then a signed sideways distance from the road point, so a spawn in the left
        // lane comes out negative and fails.
        const engine::Vector3 right{facing.z, 0, -facing.x};
        EXPECT_GT(engine::Vector3::Dot(l.spawnPosition - road.point, right), 1.5f) << "spawned in the oncoming lane";
        const Route first = town.roads.Plan(l.spawnPosition, l.spawnHeading, pickup.center);
        ASSERT_TRUE(first.found);
        const auto& lane = first.lane;
        // The second leg starts in the direction in which the first one arrives, taken from its
        // last two lane points, because the bus leaves the pickup facing that way. The first lane
        // therefore needs at least two points.
        const Route second = town.roads.Plan(pickup.center, HeadingOf(lane.back() - lane[lane.size() - 2]), drop.center);
        ASSERT_TRUE(second.found);
        EXPECT_GT(first.length + second.length, previousLength) << "each mission drives farther";

        // Time pressure differs from level to level (the stars are the campaign test's table), but
        // a slow, careful drive at 25 km/h still makes it.
        EXPECT_LE(MissionSeconds(first, second, 25, 3), l.LevelTime);
        previousLength = first.length + second.length;
        previousPassengers = l.passengers;
    }
}

// --- level_details.json ---

namespace {
// The shipped levels with a details file of one entry changed: the first level's.
std::string DetailsWithFirst(const std::string& firstEntry)
{
    // The other entries stay as shipped, so the number and the order still match the levels, and
    // any error comes from the first one.
    nlohmann::ordered_json details = nlohmann::ordered_json::parse(ReadSource("assets/level_details.json"));
    // The entry is replaced whole, not merged: a field left out of the given text is gone from the
    // result. Text that is not valid JSON throws here.
    details["levels"][0] = nlohmann::ordered_json::parse(firstEntry);
    return details.dump();
}
}  // namespace

struct BadDetails {
    const char* what;
    std::string text;
    const char* message;
};

class LevelDetailsFileTest : public ::testing::TestWithParam<BadDetails> {};

TEST_P(LevelDetailsFileTest, NamesFileEntryAndFieldAndKeepsTheLevels)
{
    // The details are laid over levels that are already parsed, so the levels must be read first
    // and without an error.
    std::vector<LevelRecord> levels;
    ASSERT_EQ(ParseLevels(ReadSource("assets/levels.json"), GameTown(), levels), "");
    // A copy taken before the failing call, to compare with afterwards; what is compared is the
    // number of levels and the hazards of each.
    const std::vector<LevelRecord> before = levels;
    const std::string error = ParseLevelDetails(GetParam().text, GameTown(), levels);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(error.rfind("assets/level_details.json: ", 0), 0u) << error;
    ASSERT_EQ(levels.size(), before.size());
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i].hazards.size(), before[i].hazards.size());
}

// Two ways of counting meet in these messages: field paths such as hazards[0] count from 0, while
// "entry 1" and "hazard 2" count from 1. In the last case six chicanes stand at every tenth of the
// drive; the first finds its place, and the second, at 0.2 or 20 %, is the one refused. Each of
// the other entries is a valid level detail apart from the one field its message names, or has a
// wrong name, count or syntax.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelDetailsFileTest,
    ::testing::Values(
        BadDetails{"not json", "{\"levels\": [{", "not valid JSON"},
        BadDetails{"too few", R"({"levels": [{"name": "First Run"}]})", "has 1 entries for 10 levels"},
        BadDetails{"other name", DetailsWithFirst(R"({"name": "Last Run"})"),
                   "entry 1 (Last Run): field 'name' must name the level of the same entry in levels.json, \"First Run\""},
        BadDetails{"typo", DetailsWithFirst(R"({"name": "First Run", "trafic": 3})"), "field 'trafic' is not a level detail"},
        BadDetails{"district", DetailsWithFirst(R"({"name": "First Run", "district": "Moon"})"),
                   "field 'district' names no district of the town, got \"Moon\""},
        BadDetails{"time", DetailsWithFirst(R"({"name": "First Run", "time": "noon"})"),
                   "field 'time' must be \"day\", \"dusk\" or \"night\", got \"noon\""},
        BadDetails{"traffic jam", DetailsWithFirst(R"({"name": "First Run", "traffic": 5000})"),
                   "field 'traffic' must be a whole number from 0 to 60, got 5000"},
        BadDetails{"a town of thousands", DetailsWithFirst(R"({"name": "First Run", "pedestrians": 5000})"),
                   "field 'pedestrians' must be a whole number from 0 to 400, got 5000"},
        BadDetails{"half a walker", DetailsWithFirst(R"({"name": "First Run", "pedestrians": 2.5})"),
                   "field 'pedestrians' must be a whole number from 0 to 400, got 2.5"},
        BadDetails{"text walkers", DetailsWithFirst(R"({"name": "First Run", "pedestrians": "many"})"),
                   "field 'pedestrians' must be a whole number from 0 to 400, got \"many\""},
        BadDetails{"hazards not a list", DetailsWithFirst(R"({"name": "First Run", "hazards": {"kind": "chicane"}})"),
                   "field 'hazards' must be an array"},
        BadDetails{"unknown hazard", DetailsWithFirst(R"({"name": "First Run", "hazards": [{"kind": "lava", "at": 0.5}]})"),
                   "field 'hazards[0].kind' must be \"chicane\" or \"roadworks\", got \"lava\""},
        BadDetails{"past the end", DetailsWithFirst(R"({"name": "First Run", "hazards": [{"kind": "chicane", "at": 2}]})"),
                   "field 'hazards[0].at' must be a number from 0 (the spawn) to 1 (the destination), got 2"},
        BadDetails{"no room", DetailsWithFirst(R"({"name": "First Run", "hazards": [{"kind": "chicane", "at": 0.1},
                   {"kind": "chicane", "at": 0.2}, {"kind": "chicane", "at": 0.3}, {"kind": "chicane", "at": 0.4},
                   {"kind": "chicane", "at": 0.5}, {"kind": "chicane", "at": 0.6}]})"),
                   "field 'hazards' hazard 2 (chicane at 20 % of the drive) finds no straight 56 m of road"}),
    CaseName);

TEST(ShippedLevels, DifferInDistrictTimeOfDayCrowdsAndHazards)
{
    const TownLayout& town = GameTown();
    std::vector<LevelRecord> levels;
    ASSERT_EQ(ParseLevels(ReadSource("assets/levels.json"), town, levels), "");
    ASSERT_EQ(ParseLevelDetails(ReadSource("assets/level_details.json"), town, levels), "");
    std::set<std::string> districts;
    int afterDark = 0, roadworks = 0, chicanes = 0, mostPedestrians = 0, mostTraffic = 0;
    for (const LevelRecord& l : levels) {
        districts.insert(l.district);
        // The comparison adds 1 when true, so dusk and night both count as after dark.
        afterDark += l.time != TimeOfDay::Day;
        // The condition picks which counter to raise; anything that is not roadworks counts as a
        // chicane.
        for (const HazardRecord& h : l.hazards) (h.kind == HazardKind::Roadworks ? roadworks : chicanes)++;
        mostPedestrians = std::max(mostPedestrians, l.pedestrians);
        mostTraffic = std::max(mostTraffic, l.traffic);
    }
    // The parser refuses a district the town does not have, so as long as each level names one,
    // equal counts mean that none is left out.
    EXPECT_EQ(districts.size(), town.districts.size()) << "every district has a level";
    EXPECT_GE(afterDark, 2);
    EXPECT_GT(roadworks, 0);
    EXPECT_GT(chicanes, 0);
    // Exact peaks, not limits: the busiest level must have 200 pedestrians and some level 30
    // vehicles, so changing those numbers in the content means changing them here.
    EXPECT_EQ(mostPedestrians, 200);
    EXPECT_EQ(mostTraffic, 30);
    EXPECT_LT(levels.front().hazards.size(), levels.back().hazards.size()) << "the first is easy, the last is not";
}

// --- The gameplay scene ---

class GameplaySceneTest : public GameplaySceneFixture {};

TEST_F(GameplaySceneTest, EveryLevelHasItsNamedPartsAndStartsInactive)
{
    auto* controller = scene().FindFirst<GameController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->levels.size(), 10u);
    for (size_t i = 0; i < controller->levels.size(); ++i) {
        // Failures are reported with the level's number counted from 1, as players see it, not
        // with the list index.
        SCOPED_TRACE(i + 1);
        Level* level = controller->levels[i].Get();
        ASSERT_NE(level, nullptr);
        engine::SceneObject& o = level->object();
        EXPECT_FALSE(o.activeSelf());
        // Compares by position, so it also guards that the scene keeps the levels in the order of
        // the loaded content.
        EXPECT_EQ(level->LevelTime, GameContent::Current()->levels[i].LevelTime);
        ASSERT_NE(o.transform.Find("PlayerSpawningPoint"), nullptr);
        engine::Transform* pickup = o.transform.Find("PickupPoint");
        engine::Transform* drop = o.transform.Find("Destination");
        engine::Transform* group = o.transform.Find("Passengers");
        // Stops the test here if one of the three is missing, since the lines below use them
        // without a check.
        ASSERT_TRUE(pickup && drop && group);
        EXPECT_EQ(pickup->object().tag, "PickupPoint");
        EXPECT_EQ(drop->object().tag, "Destination");
        auto* pickupTrigger = pickup->object().GetComponent<engine::BoxCollider>();
        auto* dropTrigger = drop->object().GetComponent<engine::BoxCollider>();
        ASSERT_TRUE(pickupTrigger && dropTrigger);
        // Both stops must be triggers: a solid box there would block the bus instead of noticing
        // it drive in.
        EXPECT_TRUE(pickupTrigger->isTrigger && dropTrigger->isTrigger);
        EXPECT_GE(group->childCount(), 2);
        EXPECT_LE(group->childCount(), 8);
        for (engine::Transform* p : group->Children()) {
            EXPECT_EQ(p->object().tag, "Passenger");
            EXPECT_NE(p->object().GetComponent<Passenger>(), nullptr);
            EXPECT_NE(p->object().GetComponent<engine::NavAgent>(), nullptr);
            auto* reach = p->object().GetComponent<engine::CapsuleCollider>();
            ASSERT_NE(reach, nullptr);
            // The capsule is a trigger too, so a passenger's reach does not push against anything.
            EXPECT_TRUE(reach->isTrigger);
            std::vector<engine::LimbSwing*> limbs;
            // The level is still switched off at this point, so the search has to take in inactive
            // objects, which the second argument asks for.
            p->object().GetComponentsInChildren(limbs, true);
            EXPECT_EQ(limbs.size(), 4u) << "two legs and two arms";
        }
    }
}

TEST_F(GameplaySceneTest, EveryBusCarriesWhatTheMissionLooksFor)
{
    auto* controller = scene().FindFirst<GameController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->vehicles.size(), 6u);
    for (size_t i = 0; i < controller->vehicles.size(); ++i) {
        SCOPED_TRACE(i + 1);
        engine::SceneObject* bus = controller->vehicles[i].Get();
        ASSERT_NE(bus, nullptr);
        // All buses are built in advance and stay off until one is chosen.
        EXPECT_FALSE(bus->activeSelf());
        EXPECT_NE(bus->GetComponent<engine::RigidBody>(), nullptr);
        EXPECT_NE(bus->GetComponent<BusController>(), nullptr);
        EXPECT_NE(bus->GetComponent<Player>(), nullptr);
        ASSERT_NE(bus->transform.Find("FollowedObject"), nullptr);
        engine::Transform* arrow = bus->transform.Find("Arrow");
        ASSERT_NE(arrow, nullptr);
        EXPECT_NE(arrow->object().GetComponent<LookAtBehaviour>(), nullptr);
        engine::Transform* doors = bus->transform.Find("Doors");
        ASSERT_NE(doors, nullptr);
        EXPECT_GE(doors->childCount(), 1);
        engine::Transform* body = bus->transform.Find("Body");
        ASSERT_NE(body, nullptr);
        // The tag sits on the body, which carries the collider, and not on the bus's root; a check
        // on what touched a trigger sees this object's tag.
        EXPECT_EQ(body->object().tag, "Player");
        auto* hull = body->object().GetComponent<engine::BoxCollider>();
        ASSERT_NE(hull, nullptr);
        // The hull is solid, unlike the triggers at the stops, so the bus bumps into things.
        EXPECT_FALSE(hull->isTrigger);
        EXPECT_NE(body->object().GetComponent<engine::MeshRenderer>(), nullptr);
        std::vector<engine::WheelCollider*> wheels;
        bus->GetComponentsInChildren(wheels, true);
        // Wheels are found by tag, so each of these tags must occur exactly once: with none the
        // wheel could not be found, and with two it would be unclear which is meant.
        int fl = 0, rr2 = 0;
        for (auto* w : wheels) {
            fl += w->object().tag == "WheelFLCollider";
            rr2 += w->object().tag == "WheelRR2Collider";
        }
        EXPECT_EQ(fl, 1);
        EXPECT_EQ(rr2, 1);
    }
}

TEST_F(GameplaySceneTest, OnlyTheActiveLevelsPlazaIsBaked)
{
    auto* nav = scene().FindSystem<engine::NavWorld>();
    // Before a level is active the navigation system may not exist at all, so a null pointer
    // passes as well as an empty one.
    EXPECT_TRUE(nav == nullptr || nav->tileCount() == 0) << "nothing walkable before a level is active";
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    // A single frame must be enough both to activate the level and to bake its plaza.
    Frames(1, 1.0f / 64);
    // Looked up again, because the first result may have been null and the system created during
    // that frame.
    nav = scene().FindSystem<engine::NavWorld>();
    ASSERT_NE(nav, nullptr);
    EXPECT_GT(nav->tileCount(), 0);
    // The lower bound shows that something was baked; this upper one would be passed if the plazas
    // of the inactive levels were baked along with it.
    EXPECT_LE(nav->tileCount(), 6) << "one plaza, not ten";
}

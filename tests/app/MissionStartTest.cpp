// Starting a mission from the command line, and start-up with bad content.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <sys/wait.h>

#include "app/MissionStart.h"
#include "app/Options.h"
#include "gameplay/GameController.h"
#include "gameplay/Player.h"
#include "platform/Engine.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "support/GameFixture.h"
#include "support/ProgramRun.h"

namespace {

// Checks how the program gets from command-line options and content files to its first scene, and
// how it refuses bad ones. Parse runs the option parser in process, the fixture's tests hand
// Options straight to StartFirstScene, and RunProgram starts the real binary on a folder made by
// AssetsCopy, which a test can then damage. Usage and content errors alike are expected to give
// code 2. Parse puts the program name first, as in a real argv, and does so before taking
// pointers, because the insert may move the strings.
ParseResult Parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "busdrive");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

// The real program, headless, on its own data folder and the given assets folder.
ProgramRun RunProgram(const std::filesystem::path& assets, const std::string& args)
{
    const auto data = std::filesystem::temp_directory_path() / ("busdrive-mission-start-data-" + std::to_string(::getpid()));
    // Each run starts without saved progress, so the runs within one test do not affect each
    // other.
    std::filesystem::remove_all(data);
    // The assignment in front sets BUSDRIVE_ASSETS for this one command. The paths are quoted, but
    // args is not, so that the shell splits it into separate options. Five frames end a good run
    // by itself, and 2>&1 puts the error messages into the output that the tests search.
    const std::string command = "BUSDRIVE_ASSETS='" + assets.string() + "' " + BUSDRIVE_BINARY +
                                " --headless --quiet --frames 5 --data-dir '" + data.string() + "' " + args + " 2>&1";
    return RunCommand(command);
}

// Makes a private copy of the four content files, so that a test can break or remove them without
// touching the source tree. A folder left by an earlier run is cleared first; the caller removes
// the new one.
std::filesystem::path AssetsCopy(const char* name)
{
    // The inner brackets build a std::string first, since name is a plain pointer and two plain
    // pointers cannot be added.
    const auto dir = std::filesystem::temp_directory_path() / (name + ("-" + std::to_string(::getpid())));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const char* f : {"levels.json", "level_details.json", "vehicles.json", "town.json"})
        std::filesystem::copy_file(std::filesystem::path(BUSDRIVE_SOURCE_DIR) / "assets" / f, dir / f);
    return dir;
}

}  // namespace

// Holds the engine in an inherited pointer, so that TearDown can decide when it goes. The member
// shares its name with the namespace, yet engine::Engine still works in the tests, because a name
// before :: is looked up among namespaces and types and not among variables.
class MissionStartTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        GameContent::ResetForTests();
        engine::Preferences::OpenInMemory();
    }
    void TearDown() override
    {
        // The engine and its scenes go first, while the fixture's state and the game content are
        // still in place.
        engine.reset();
        GameFixture::TearDown();
        GameContent::ResetForTests();
    }
};

TEST_F(MissionStartTest, LevelAndVehicleStartTheGameplaySceneAsTheMenusWould)
{
    Options o;
    o.level = 4;
    o.vehicle = 5;
    engine = std::make_unique<engine::Engine>(MainBuildList());
    ASSERT_EQ(StartFirstScene(*engine, o), 0);
    EXPECT_EQ(engine->ActiveScene().buildIndex(), kGameplaySceneIndex);
    // The scene is already active after StartFirstScene; the mode, level and bus are checked after
    // one frame has run.
    engine->Step(1.0f / 64);
    const GameManager& gm = GameManager::Instance();
    EXPECT_EQ(gm.gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_EQ(gm.GameMode, GAME_MODE::LEVELS);
    EXPECT_TRUE(engine->ActiveScene().Find("Levels/Level4")->activeSelf());
    EXPECT_EQ(GameManager::player.Get(), engine->ActiveScene().Find("Vehicles/Bus5")->GetComponent<Player>());
}

TEST_F(MissionStartTest, FreeRideNeedsNoLevel)
{
    Options o;
    o.freeRide = true;
    engine = std::make_unique<engine::Engine>(MainBuildList());
    ASSERT_EQ(StartFirstScene(*engine, o), 0);
    engine->Step(1.0f / 64);
    EXPECT_EQ(GameManager::Instance().GameMode, GAME_MODE::FREE_RIDE);
    EXPECT_TRUE(engine->ActiveScene().Find("Vehicles/Bus1")->activeSelf());
    EXPECT_FALSE(engine->ActiveScene().Find("Levels/Level1")->activeSelf());
}

TEST_F(MissionStartTest, WithoutMissionFlagsTheSplashComesFirst)
{
    engine = std::make_unique<engine::Engine>(MainBuildList());
    ASSERT_EQ(StartFirstScene(*engine, Options{}), 0);
    EXPECT_EQ(engine->ActiveScene().buildIndex(), kSplashSceneIndex);
}

TEST_F(MissionStartTest, AChoiceBeyondTheContentIsAUsageError)
{
    // An empty string means that loading succeeded. The loaded content is then copied and cut to
    // three levels, which makes level 4 a choice the content cannot meet.
    ASSERT_EQ(GameContent::Load(), "");
    GameContent fewer = *GameContent::Current();
    fewer.levels.resize(3);
    GameContent::SetForTests(fewer);
    Options o;
    // Set directly, without the parser. The parser test below covers limits such as --level 11;
    // here StartFirstScene itself has to compare the choice with the levels loaded.
    o.level = 4;
    engine = std::make_unique<engine::Engine>(MainBuildList());
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartFirstScene(*engine, o), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("--level 4 is out of range"), std::string::npos) << err;
    EXPECT_NE(err.find("Usage:"), std::string::npos) << err;
    // The refusal comes before a scene is loaded, so nothing is left half started.
    EXPECT_FALSE(engine->HasScene());
}

// Every usage error exits 2 with one line that names what is wrong and points at --help, instead
// of burying it under the whole help text.
TEST(ProgramOptions, UsageErrorsAreOneLineNamingTheOptionAndExitTwo)
{
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // Where two options conflict, the message must name the one listed: --level beside
    // --free-ride, and --seconds beside --frames. The nan rows matter because every ordered
    // comparison with nan is false, so a check written as "too small or too large" would let it
    // through.
    for (const Case& c : std::vector<Case>{{{"--level", "11"}, "--level"},
                                           {{"--level", "0"}, "--level"},
                                           {{"--vehicle", "7"}, "--vehicle"},
                                           {{"--level", "x"}, "--level"},
                                           {{"--free-ride", "--level", "2"}, "--level"},
                                           {{"--flow", "other"}, "--flow"},
                                           {{"--frames", "0"}, "--frames"},
                                           {{"--seconds", "-1"}, "--seconds"},
                                           {{"--seconds", "nan"}, "--seconds"},
                                           {{"--seconds", "inf"}, "--seconds"},
                                           {{"--frame-seconds", "nan"}, "--frame-seconds"},
                                           {{"--render-scale", "0.4"}, "--render-scale"},
                                           {{"--render-scale", "nan"}, "--render-scale"},
                                           {{"--render-scale", "fast"}, "--render-scale"},
                                           {{"--frames", "10", "--seconds", "2"}, "--seconds"},
                                           {{"--data-dir", ""}, "--data-dir"},
                                           {{"--bogus"}, "--bogus"}}) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const ParseResult r = Parse(c.args);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_FALSE(r.options) << shown;
        EXPECT_EQ(r.exitCode, 2) << shown;
        EXPECT_NE(err.find(c.named), std::string::npos) << shown << ": the message names the option: " << err;
        // The count of line breaks is what proves the single line: a message followed by the help
        // text would give more than one.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << shown << ": one line:\n" << err;
        EXPECT_NE(err.find("see --help"), std::string::npos) << shown << ": " << err;
        EXPECT_EQ(out, "") << shown;
    }
}

TEST(ContentAtStartUp, BrokenOrMissingFilesStopTheProgramWithExitTwo)
{
    const auto assets = AssetsCopy("busdrive-start-assets");
    // The untouched copy has to work first; otherwise the failures below could come from the copy
    // and not from the damage.
    ProgramRun ok = RunProgram(assets, "--level 2 --vehicle 3");
    EXPECT_EQ(ok.exitCode, 0) << ok.output;

    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the program reads it.
    std::ofstream(assets / "levels.json") << R"({"levels": [{"name": "Bad", "LevelTime": -5}]})";
    ProgramRun bad = RunProgram(assets, "");
    EXPECT_EQ(bad.exitCode, 2);
    // The folder BUSDRIVE_ASSETS points at is the one named.
    EXPECT_NE(bad.output.find((assets / "levels.json").string() + ": entry 1 (Bad): field 'LevelTime'"), std::string::npos)
        << bad.output;
    // Besides the right message, one line in total shows that the program stopped at the first
    // report.
    EXPECT_EQ(std::count(bad.output.begin(), bad.output.end(), '\n'), 1) << "one message:\n" << bad.output;

    std::filesystem::remove(assets / "vehicles.json");
    // Repairs levels.json so that the missing vehicles.json is the one fault left. copy_file fails
    // on an existing target unless it is told to overwrite.
    std::filesystem::copy_file(std::filesystem::path(BUSDRIVE_SOURCE_DIR) / "assets/levels.json", assets / "levels.json",
                               std::filesystem::copy_options::overwrite_existing);
    ProgramRun missing = RunProgram(assets, "--free-ride");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find((assets / "vehicles.json").string() + ": is missing"), std::string::npos) << missing.output;

    // The town's districts and the levels' details are content like the rest.
    std::filesystem::copy_file(std::filesystem::path(BUSDRIVE_SOURCE_DIR) / "assets/vehicles.json", assets / "vehicles.json");
    // Entries are counted from 1 in the messages but blocks from 0, so the first block of the
    // first district is "entry 1 (Docks)" and 'blocks[0]'.
    std::ofstream(assets / "town.json") << R"({"districts": [{"name": "Docks", "blocks": [[9, 9]]}]})";
    ProgramRun badTown = RunProgram(assets, "--free-ride");
    EXPECT_EQ(badTown.exitCode, 2);
    EXPECT_NE(badTown.output.find((assets / "town.json").string() + ": entry 1 (Docks): field 'blocks[0]'"), std::string::npos)
        << badTown.output;
    std::filesystem::copy_file(std::filesystem::path(BUSDRIVE_SOURCE_DIR) / "assets/town.json", assets / "town.json",
                               std::filesystem::copy_options::overwrite_existing);
    // Cut off inside the array, so this fails as JSON before any field can be looked at.
    std::ofstream(assets / "level_details.json") << R"({"levels": [)";
    ProgramRun badDetails = RunProgram(assets, "--level 3");
    EXPECT_EQ(badDetails.exitCode, 2);
    EXPECT_NE(badDetails.output.find((assets / "level_details.json").string() + ": not valid JSON"), std::string::npos)
        << badDetails.output;
    std::filesystem::remove_all(assets);
}

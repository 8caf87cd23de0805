// The autopilot's campaign through the game's own scene flow, and the program's one-level run.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>

#include "app/Autopilot.h"
#include "app/Campaign.h"
#include "app/MissionStart.h"
#include "core/AppConstants.h"
#include "gameplay/GamePlayUI.h"
#include "gameplay/Player.h"
#include "platform/Vehicle.h"
#include "scenes/Town.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "support/GameFixture.h"

using namespace engine;

// Runs the bus game headless with the Autopilot at the wheel and compares the results it reports
// with what the game saved. The fixture gives its tests empty in-memory preferences and freshly
// reset content, which the fresh-install run depends on. One test plays the whole campaign in
// process, one reads the printed result of the real binary, and one steps a single level by hand,
// updating the pilot before each engine step of its boarding loop.
class CampaignTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        GameContent::ResetForTests();
        Preferences::OpenInMemory();
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        GameContent::ResetForTests();
    }
};

// The time budgets: the built-in driver, driving well, earns three stars on the early levels and
// two on some late ones, where the clock is tighter than a clean drive needs for three.
struct BudgetCase {
    int level;
    int stars;
};
// Ordered by level from 1 to 10. The stars add up to 27, so that is the TOTAL_STARS left by a run
// that matches this table.
constexpr BudgetCase kBudgets[] = {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 2}, {8, 2}, {9, 3}, {10, 2}};

TEST_F(CampaignTest, FreshInstallPlaysAllTenLevelsForTheStarsOfTheirTimeBudgets)
{
    Options options;
    options.headless = true;
    options.campaign = true;
    options.frameSeconds = kCampaignFrameSeconds;
    Options start = options;
    start.level = 1;
    Engine engine(MainBuildList());
    ASSERT_EQ(StartFirstScene(engine, start), 0);
    const std::vector<MissionResult> results =
        PlayCampaign(engine, options, [&] { engine.Step(static_cast<float>(options.frameSeconds)); });

    // Fatal, because the loop below indexes results by level: the budget of level 7 reads
    // results[6], and a shorter list would be read past its end.
    ASSERT_EQ(results.size(), 10u) << CampaignTable(results);
    int stars = 0;
    for (const BudgetCase& b : kBudgets) {
        const MissionResult& r = results[static_cast<size_t>(b.level - 1)];
        SCOPED_TRACE(r.level);
        EXPECT_EQ(r.level, b.level);
        EXPECT_EQ(r.result, GAME_STATUS::SUCCESS);
        EXPECT_EQ(r.stars, b.stars) << CampaignTable(results);
        EXPECT_LE(r.hurdles, 2) << "a good drive weaves through the cones";
        // Coins are a running total of 150 a level: 450 after level 3 and 1500 after level 10, the
        // value SCORES must hold at the end.
        EXPECT_EQ(r.coins, 150 * r.level);
        EXPECT_EQ(Preferences::GetInt(prefs::Keyed(AppConstants::LEVEL_STARS, r.level)), r.stars);
        EXPECT_EQ(Preferences::GetInt(prefs::Keyed(AppConstants::LEVEL_REMAINING_TIME, r.level)), r.timeLeft);
        stars += r.stars;
    }
    // Finishing level 10 still moves the saved level on, so it ends one past the last.
    EXPECT_EQ(Preferences::GetInt(AppConstants::LEVEL), 11);
    EXPECT_EQ(Preferences::GetInt(AppConstants::SCORES), 1500);
    EXPECT_EQ(Preferences::GetInt(AppConstants::TOTAL_STARS), stars);
    EXPECT_TRUE(prefs::GetBool(AppConstants::IS_LOCKED_CAR3));
    EXPECT_TRUE(prefs::GetBool(AppConstants::IS_LOCKED_CAR4));
    EXPECT_FALSE(engine.ActiveScene().Find("Canvas/LevelComplete/DialogueBG/Next")->activeSelf()) << "level 10 is last";
}

TEST(AutopilotProgram, OneLevelPrintsItsResultAndExitsZero)
{
    // The process id keeps test processes that run side by side out of each other's data folder.
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("busdrive-autopilot-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    const std::string command =
        std::string(BUSDRIVE_BINARY) + " --headless --quiet --level 2 --autopilot --data-dir " + data.string() + " 2>/dev/null";
    // As the deleter, pclose closes the pipe if the test leaves early. The normal path releases
    // the pointer first, so that pclose runs once and its status can be read.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
    const int status = pclose(pipe.release());
    std::filesystem::remove_all(data);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("level 2: SUCCESS, "), std::string::npos) << out;
    // 150 and not the 300 that level 2 reports in the campaign, because this data folder holds no
    // coins from level 1.
    EXPECT_NE(out.find(" s left, 150 coins, "), std::string::npos) << out;
}

TEST_F(CampaignTest, AutopilotClosesThePickupReminderAndHoldsWhileBoarding)
{
    Options options;
    options.level = 1;
    Engine engine(MainBuildList());
    ASSERT_EQ(StartFirstScene(engine, options), 0);
    Autopilot pilot(GameTown().roads);
    const float dt = 0.03125f;
    engine.Step(dt);
    pilot.Update(dt);
    engine.Step(dt);
    EXPECT_EQ(pilot.phase(), Autopilot::Phase::ToTarget);

    // As if the bus had rolled into the destination first: a player would close the reminder.
    GamePlayUI* hud = engine.ActiveScene().FindFirst<GamePlayUI>();
    ASSERT_NE(hud, nullptr);
    hud->ShowPickupPassengers();
    pilot.Update(dt);
    EXPECT_EQ(pilot.remindersClosed(), 1);
    EXPECT_FLOAT_EQ(Time::scale, 1.0f);
    EXPECT_FALSE(hud->emptyTankMessage->activeSelf());

    // Boarding: the bus is held, and the driver only brakes.
    int frames = 0;
    // At 32 frames a second the limit of 1920 frames is 60 seconds of game time. A bus that has
    // not finished boarding by then ends the loop and fails the check after it.
    while (GameManager::Instance().isReadyToFinish == false && frames++ < 60 * 32) {
        pilot.Update(dt);
        engine.Step(dt);
        if (pilot.phase() == Autopilot::Phase::Holding) {
            Player* player = GameManager::player.Get();
            ASSERT_NE(player, nullptr);
            const VehicleInput& in = player->object().GetComponent<VehicleController>()->appliedInput();
            EXPECT_EQ(in.throttle, 0.0f);
        }
    }
    EXPECT_TRUE(GameManager::Instance().isReadyToFinish);
    // The loop ends right after an engine step, so the pilot needs one more update to see that
    // boarding is over and leave Holding.
    pilot.Update(dt);
    EXPECT_EQ(pilot.phase(), Autopilot::Phase::ToTarget) << "on to the destination";
    EXPECT_GE(pilot.driver().plans(), 2);
}

/*
 * Checks the state that outlives a scene: the one GameManager, the stored first-run defaults, and
 * the clock text made from a time span. The scene tests boot small scenes from setup functions,
 * step some frames so that creation and scene changes take effect, then read the manager, the
 * preferences or the captured log. A Log::Capture has to exist before Boot, since the lines it
 * counts are written while the scene starts.
 */
#include <gtest/gtest.h>

#include "core/AppConstants.h"
#include "core/GameManager.h"
#include "core/InitPreferences.h"
#include "core/TimeFormat.h"
#include "platform/SceneManager.h"
#include "support/GameFixture.h"

using namespace engine;

TEST_F(GameFixture, GameManagerInEveryScenePersistsAndLaterCopiesRemoveThemselves)
{
    Log::Capture log;
    auto withManager = [](Scene& s) { AddGameManager(s); };
    // The three scenes each bring a manager of their own, and the run starts in the one with index
    // 1.
    Boot({withManager, withManager, withManager}, 1);
    Frames(1);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::BEGIN);
    EXPECT_EQ(GameManager::Instance().currentLevel, 1);
    EXPECT_EQ(GameManager::Instance().controlsType, 1);
    EXPECT_TRUE(GameManager::Instance().isSound);
    // A chosen value of 3 and the object's address are both remembered: after two scene changes
    // they show that the first manager survived with its state, not that a new one took its place.
    GameManager::Instance().selectedVehicle = 3;
    GameManager* first = &GameManager::Instance();
    SceneManager::Load(2);
    Frames(2);
    SceneManager::Load(1);
    Frames(2);
    EXPECT_EQ(&GameManager::Instance(), first);
    EXPECT_EQ(GameManager::Instance().selectedVehicle, 3);
    EXPECT_EQ(scene().FindAll<GameManager>().size(), 1u);
    EXPECT_EQ(log.Count("Singelton Created..."), 1);
}

TEST_F(GameFixture, InstanceReadFromAnEarlierCreationStepRegistersWithoutTheLogLine)
{
    struct EarlyReader : Behaviour {
        GameManager* seen = nullptr;
        void OnCreate() override { seen = &GameManager::Instance(); }
    };
    Log::Capture log;
    EarlyReader* reader = nullptr;
    Boot({[&](Scene& s) {
        // The reader is created ahead of the manager, so its OnCreate asks for the instance before
        // the manager's own creation step has run. Instance() has to find the manager in the scene
        // by itself.
        reader = &s.CreateObject("Reader").AddComponent<EarlyReader>();
        AddGameManager(s);
    }});
    ASSERT_NE(reader->seen, nullptr);
    EXPECT_EQ(reader->seen, &GameManager::Instance());
    EXPECT_EQ(log.Count("Singelton Created..."), 0);
    Frames(1);
    EXPECT_EQ(scene().FindAll<GameManager>().size(), 1u);
}

namespace {
void AddInit(Scene& s) { s.CreateObject("Init").AddComponent<InitPreferences>(); }
}  // namespace

TEST_F(GameFixture, FirstRunWritesTheDefaultsOnceAndNeverAgain)
{
    Log::Capture log;
    Boot({AddInit});
    Frames(1);
    EXPECT_EQ(Preferences::GetInt(AppConstants::LEVEL), 1);
    EXPECT_TRUE(prefs::GetBool(AppConstants::IS_LOCKED_CAR2));
    for (const auto* key : {&AppConstants::IS_LOCKED_CAR3, &AppConstants::IS_LOCKED_CAR4,
                            &AppConstants::IS_LOCKED_CAR5, &AppConstants::IS_LOCKED_CAR6})
        EXPECT_FALSE(prefs::GetBool(*key));
    for (int n = 1; n <= 10; ++n) {
        EXPECT_TRUE(Preferences::HasKey(prefs::Keyed(AppConstants::LEVEL_STARS, n)));
        // The fallback of -1 tells a stored 0 from a missing key, which would read as 0 without
        // it, as LEVEL_STARS11 does below.
        EXPECT_EQ(Preferences::GetInt(prefs::Keyed(AppConstants::LEVEL_REMAINING_TIME, n), -1), 0);
    }
    EXPECT_FALSE(Preferences::HasKey("LEVEL_STARS11"));
    EXPECT_EQ(Preferences::GetInt("LEVEL_STARS11"), 0);
    EXPECT_EQ(log.Count("Init Prefs"), 1);

    // 5 differs from the default of 1, so defaults written a second time would show.
    Preferences::SetInt(AppConstants::LEVEL, 5);
    SceneManager::Load(0);
    Frames(2);
    EXPECT_EQ(Preferences::GetInt(AppConstants::LEVEL), 5) << "the marker keeps the defaults from coming back";
    EXPECT_EQ(log.Count("Init Prefs"), 1);
}

struct MarkerCase {
    int marker;
    bool resets;
};
class FirstRunMarkerTest : public GameFixture, public ::testing::WithParamInterface<MarkerCase> {};
TEST_P(FirstRunMarkerTest, OnlyExactlyOneCountsAsDone)
{
    // Done by hand instead of through Boot because the marker has to be written after the store is
    // opened and before the engine starts the scene that reads it.
    Preferences::OpenInMemory();
    std::vector<SceneEntry> list{{"S", AddInit}};
    engine = std::make_unique<Engine>(list);
    Preferences::SetInt(AppConstants::IS_FIRST_TIME, GetParam().marker);
    engine->Start(0);
    Frames(1);
    // A level of 0 is what a missing key reads as, so it means that the defaults were not written.
    EXPECT_EQ(Preferences::GetInt(AppConstants::LEVEL), GetParam().resets ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Markers, FirstRunMarkerTest, ::testing::Values(MarkerCase{1, false}, MarkerCase{2, true}, MarkerCase{0, true}));

struct ClockCase {
    double seconds;
    const char* text;
};
class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};
TEST_P(ClockTextTest, ShowsMinutesAndSecondsOfTheTimeSpan)
{
    EXPECT_EQ(MinutesSecondsText(GetParam().seconds), GetParam().text);
}
// Minutes wrap at the hour and fractions are cut, not rounded: 3605 s is 60 minutes and 5 seconds
// and shows "00:05", while 59.5 s shows "00:59".
INSTANTIATE_TEST_SUITE_P(Cases, ClockTextTest,
                         ::testing::Values(ClockCase{125, "02:05"}, ClockCase{3605, "00:05"}, ClockCase{0, "00:00"},
                                           ClockCase{65, "01:05"}, ClockCase{59.5, "00:59"}, ClockCase{599, "09:59"}));

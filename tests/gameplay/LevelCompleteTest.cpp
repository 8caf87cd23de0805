// The results screen: what it stores, how it shows the stars, and Next.
#include <gtest/gtest.h>

#include "core/AppConstants.h"
#include "core/InitPreferences.h"
#include "platform/Preferences.h"
#include "support/MissionFixture.h"

using namespace engine;
using engine::Preferences;

// Puts the game into the state of a finished level, shows the results screen and reads back the
// stored preferences and the canvas. Play first calls Reload, then Complete. The first Reload
// boots the engine and later ones only load the scene again, so several runs in one test build on
// the same store. The parameterised class reuses this path with stored values that a normal run
// would not produce.
class LevelCompleteTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        // Ten levels of 100 seconds each, so the time taken follows from the time left. It is set
        // before the first boot, which waits until Reload.
        setup.levelTimes = std::vector<float>(10, 100.0f);
    }
    // Finishes the current level as the vehicle would, with these results.
    void Complete(int stars, int remaining)
    {
        timer().RemainingTime = static_cast<float>(remaining);
        gm().levelStars = stars;
        gm().levelRemainingTime = remaining;
        gm().gameStatus = GAME_STATUS::SUCCESS;
        // Shown last, because the tests read the store straight after this call, with no frame in
        // between.
        ui().Show(SCREEN_NAME::LEVEL_COMPLETE);
    }
    // Plays level n in a fresh load of the scene, keeping the store of earlier runs.
    void Play(int n, int stars, int remaining)
    {
        Reload(n);
        Complete(stars, remaining);
    }
    void Reload(int n)
    {
        if (!engine) {
            BootMission(n);
            return;
        }
        // Level and status are set before the load, so the new scene finds them when it starts.
        gm().currentLevel = n;
        gm().gameStatus = GAME_STATUS::GAME_PLAY;
        SceneManager::Load(2);
        Frames(2, kFrame);
    }
    // A missing key reads as 0, so a non-zero expectation also proves that the key was written.
    static int Pref(const std::string& key) { return Preferences::GetInt(key, 0); }
    static int Pref(const std::string& key, int n) { return Preferences::GetInt(prefs::Keyed(key, n), 0); }
    LevelComplete& screen() { return *Find("Canvas/LevelComplete")->GetComponent<LevelComplete>(); }
};

TEST_F(LevelCompleteTest, FirstCompletionOfLevelOneOnAFreshInstall)
{
    // With 62 of 100 seconds left the run took 38 seconds, shown as 00:38.
    Play(1, 3, 62);
    EXPECT_EQ(Pref(AppConstants::LEVEL), 2);
    EXPECT_EQ(Pref(AppConstants::LEVEL_STARS, 1), 3);
    EXPECT_EQ(Pref(AppConstants::LEVEL_REMAINING_TIME, 1), 62);
    EXPECT_EQ(Pref(AppConstants::TOTAL_STARS), 3);
    EXPECT_EQ(Pref(AppConstants::SCORES), 150);
    EXPECT_EQ(Find("Canvas/LevelComplete/DialogueBG/CompletionTime")->GetComponent<Text>()->text, "00:38");
    EXPECT_TRUE(timer().IsStopped());
}

TEST_F(LevelCompleteTest, BestsAreKeptApartAndTheRewardIsPaidEveryTime)
{
    Play(1, 2, 60);
    Play(1, 1, 40);  // weaker on both
    EXPECT_EQ(Pref(AppConstants::LEVEL), 2) << "replaying unlocks nothing";
    EXPECT_EQ(Pref(AppConstants::LEVEL_STARS, 1), 2);
    EXPECT_EQ(Pref(AppConstants::LEVEL_REMAINING_TIME, 1), 60);
    EXPECT_EQ(Pref(AppConstants::SCORES), 300);

    Play(1, 3, 55);  // more stars, less time
    EXPECT_EQ(Pref(AppConstants::LEVEL_STARS, 1), 3);
    EXPECT_EQ(Pref(AppConstants::LEVEL_REMAINING_TIME, 1), 60);
    Play(1, 1, 70);  // fewer stars, more time
    EXPECT_EQ(Pref(AppConstants::LEVEL_STARS, 1), 3);
    EXPECT_EQ(Pref(AppConstants::LEVEL_REMAINING_TIME, 1), 70);
    // The reward is a flat 150 whatever the result, so four runs pay 600.
    EXPECT_EQ(Pref(AppConstants::SCORES), 600);
    // The total adds up the best of each level: the four runs earned 2 + 1 + 3 + 1 stars, but
    // level 1 counts once, with 3.
    EXPECT_EQ(Pref(AppConstants::TOTAL_STARS), 3);
}

TEST_F(LevelCompleteTest, TotalStarsIsTheSumOverTheUnlockedLevels)
{
    Play(1, 3, 60);
    Play(2, 1, 20);
    Play(3, 2, 45);
    EXPECT_EQ(Pref(AppConstants::LEVEL), 4);
    EXPECT_EQ(Pref(AppConstants::TOTAL_STARS), 6);
    // A best stored beyond "LEVEL" (written by hand) does not count.
    Preferences::SetInt(prefs::Keyed(AppConstants::LEVEL_STARS, 9), 3);
    // Level 2 rises from 1 star to 3, giving 3 + 3 + 2 = 8. "LEVEL" stays at 4, so the 3 stars of
    // level 9 are left out.
    Play(2, 3, 20);
    EXPECT_EQ(Pref(AppConstants::TOTAL_STARS), 8);
}

// A store edited by hand: loops run over the game's ten levels, not up to a stored number, out of
// range values read as the rules allow, and the balance saturates instead of wrapping.
struct StoredCase {
    int level, stars9, scores;
    int levelAfter, totalStarsAfter, scoresAfter;
};
class LevelCompleteStoredTest : public LevelCompleteTest, public ::testing::WithParamInterface<StoredCase> {};
TEST_P(LevelCompleteStoredTest, OutOfRangeStoredValuesKeepTheScreenBounded)
{
    const StoredCase c = GetParam();
    // Boots before the store is edited, so the Play below only reloads the scene and the edited
    // values are still there.
    Reload(1);
    Preferences::SetInt(AppConstants::LEVEL, c.level);
    Preferences::SetInt(prefs::Keyed(AppConstants::LEVEL_STARS, 9), c.stars9);
    Preferences::SetInt(AppConstants::SCORES, c.scores);
    Play(1, 2, 45);
    EXPECT_EQ(Pref(AppConstants::LEVEL), c.levelAfter);
    EXPECT_EQ(Pref(AppConstants::TOTAL_STARS), c.totalStarsAfter);
    EXPECT_EQ(Pref(AppConstants::SCORES), c.scoresAfter);
}
// Level 1 is finished with 2 stars each time. In the second case the huge star value counts as 3,
// giving 2 + 3 = 5, and 2147483498 + 150 would pass the largest int by one, so the balance stops
// there. In the last case the stored level ends as 1, which leaves level 9 out of the total, and
// the lowest int simply gains 150.
INSTANTIATE_TEST_SUITE_P(
    Edges, LevelCompleteStoredTest,
    ::testing::Values(StoredCase{2147483647, 3, 0, 2147483647, 5, 150},   // all done; kept as stored
                      StoredCase{11, 2147483647, 2147483647 - 149, 11, 5, 2147483647},
                      StoredCase{11, -4, 2147483647, 11, 2, 2147483647},  // negative stars count 0
                      StoredCase{-5, 3, -2147483647 - 1, 1, 2, -2147483647 - 1 + 150}));

TEST_F(LevelCompleteTest, VehiclesUnlockAtLevelsFourAndSeven)
{
    for (int n = 1; n <= 7; ++n) {
        Play(n, 2, 45);
        // Despite its name the flag reads true once the vehicle is open: false after level 3, true
        // after level 4.
        EXPECT_EQ(prefs::GetBool(AppConstants::IS_LOCKED_CAR3), n >= 4) << "after level " << n;
        EXPECT_EQ(prefs::GetBool(AppConstants::IS_LOCKED_CAR4), n >= 7) << "after level " << n;
    }
    EXPECT_FALSE(prefs::GetBool(AppConstants::IS_LOCKED_CAR5));
    EXPECT_FALSE(prefs::GetBool(AppConstants::IS_LOCKED_CAR6));
}

TEST_F(LevelCompleteTest, LevelTenHidesNextAndUnlocksElevenWhenItWasTheHighest)
{
    Reload(1);
    Preferences::SetInt(AppConstants::LEVEL, 10);
    Play(10, 2, 45);
    EXPECT_FALSE(Active("Canvas/LevelComplete/DialogueBG/Next"));
    EXPECT_TRUE(Active("Canvas/LevelComplete/DialogueBG/RestartButton"));
    // The stored level may go one past the last level; 11 means that level 10 is done too.
    EXPECT_EQ(Pref(AppConstants::LEVEL), 11);
    Play(9, 2, 45);
    EXPECT_TRUE(Active("Canvas/LevelComplete/DialogueBG/Next"));
    EXPECT_EQ(Pref(AppConstants::LEVEL), 11);
}

TEST_F(LevelCompleteTest, StarsComeInHalfASecondApartAndTheTrophyOnlyForThree)
{
    struct Case {
        int stars;
        bool trophy;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.stars);
        Play(1, c.stars, 50);
        EXPECT_EQ(Active("Canvas/LevelComplete/DialogueBG/Trophy"), c.trophy);
        auto shown = [&] {
            int n = 0;
            for (int i = 1; i <= 3; ++i) n += Active("Canvas/LevelComplete/DialogueBG/Star" + std::to_string(i));
            return n;
        };
        EXPECT_EQ(shown(), 1);
        const Vector3 scale = Find("Canvas/LevelComplete/DialogueBG/Star1")->transform.localScale;
        EXPECT_GT(scale.x, 5.0f) << "each star shrinks into place from 10";
        // The checks fall halfway between arrivals, at 0.25, 0.75 and 1.25 seconds, so small
        // timing shifts don't matter. For two stars they read 1, 2 and 2.
        Run(0.25f);
        EXPECT_EQ(shown(), std::min(c.stars, 1));
        Run(0.5f);
        EXPECT_EQ(shown(), std::min(c.stars, 2));
        Run(0.5f);
        EXPECT_EQ(shown(), c.stars);
        Run(1.0f);
        EXPECT_EQ(shown(), c.stars);
        EXPECT_FLOAT_EQ(Find("Canvas/LevelComplete/DialogueBG/Star1")->transform.localScale->x, 1.0f);
    }
}

TEST_F(LevelCompleteTest, NextStartsTheFollowingLevel)
{
    Play(3, 2, 45);
    const int before = Clicks();
    // Starts from slowed time, so the later check for 1 proves that Next resets the scale.
    Time::scale = 0.2f;
    ASSERT_TRUE(Click("Canvas/LevelComplete/DialogueBG/Next"));
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_EQ(gm().currentLevel, 4);
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_FLOAT_EQ(Time::scale, 1.0f);
    // Level number, status and time scale change at once, but the level objects change only when
    // the scene has loaded.
    Frames(2, kFrame);
    EXPECT_TRUE(level(4).object().activeSelf());
    EXPECT_FALSE(level(3).object().activeSelf());
    EXPECT_EQ(gm().levelStars, 0) << "the new mission clears the results";
    EXPECT_TRUE(Active("Canvas/GamePlay"));
}

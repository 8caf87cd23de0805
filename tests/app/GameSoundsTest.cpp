// The game's own sounds, played by the game through the engine's audio: music with the menu, the
// engine of the bus being driven, the door for each person who boards.
#include <gtest/gtest.h>

#include "app/Autopilot.h"
#include "app/MissionStart.h"
#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/Town.h"
#include "support/GameFixture.h"

using namespace engine;

// Counts how often the engine's Audio started each named sound while the real scenes run, first in
// the main menu and then in a mission driven by the Autopilot. The counts outlive an Engine, so
// they are reset between the two parts. The fixture starts each test with reset content and empty
// in-memory preferences.
class GameSoundsTest : public GameFixture {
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

TEST_F(GameSoundsTest, TheMenuPlaysMusicAndAMissionItsBusAndItsDoors)
{
    {
        Engine engine(MainBuildList());
        ASSERT_TRUE(engine.Start(engine.IndexOf("MainMenu")));
        engine.Step(0.25f);
        EXPECT_EQ(Audio::PlayCount("music"), 1);
        EXPECT_EQ(Audio::PlayCount("engine"), 0);
    }

    // Without this the menu's one play of the music would still be counted, and the mission's
    // check for zero would fail.
    Audio::ResetCounts();
    Options options;
    options.level = 1;
    Engine engine(MainBuildList());
    ASSERT_EQ(StartFirstScene(engine, options), 0);
    const float dt = 0.03125f;
    engine.Step(dt);
    engine.Step(dt);
    EXPECT_EQ(Audio::PlayCount("music"), 0);
    EXPECT_EQ(Audio::PlayCount("engine"), 1) << "one loop for the bus in play, not one per bus";
    Player* player = GameManager::player.Get();
    ASSERT_NE(player, nullptr);
    auto* sound = player->object().transform.Find("EngineSound")->object().GetComponent<AudioSource>();
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_GE(sound->pitch, 0.6f);

    Autopilot pilot(GameTown().roads);
    // Once registered, the pilot is run by the engine's own steps, so the loop below has no Update
    // call.
    engine.AddDriver(pilot);
    // Counted before the bus sets off, as the number of door sounds to expect: one for each
    // passenger.
    const int waiting = static_cast<int>(engine.ActiveScene().FindAllWithTag("Passenger").size());
    ASSERT_GT(waiting, 0);
    // The limit of 2400 frames at 1/32 second is 75 seconds of game time.
    for (int frames = 0; !GameManager::Instance().isReadyToFinish && frames < 60 * 40; ++frames) engine.Step(dt);
    // Done before the next fatal check, which may leave the test: the pilot was declared after the
    // engine and so is destroyed before it.
    engine.RemoveDriver(pilot);
    ASSERT_TRUE(GameManager::Instance().isReadyToFinish);
    EXPECT_EQ(Audio::PlayCount("door"), waiting);
    EXPECT_EQ(Audio::PlayCount("engine"), 1) << "the loop keeps playing, it is not restarted";
}

/*
 * Runs a level countdown in a small hand-built scene and checks its label, its remaining time and
 * what happens at zero. BootTimer builds the scene, sets the status and the time, then starts the
 * countdown as a routine on a separate Controller object. The tests step 0.25 s frames and read
 * the pointers the scene builder filled in, which stay null until BootTimer has run.
 */
#include <gtest/gtest.h>

#include "gameplay/Timer.h"
#include "support/GameFixture.h"
#include "ui/UIManager.h"
#include "ui/UIScreen.h"

using namespace engine;

class TimerTest : public GameFixture {
protected:
    Timer* timer = nullptr;
    Text* label = nullptr;
    UIScreen* over = nullptr;
    Behaviour* controller = nullptr;

    void BootTimer(float levelTime, GAME_STATUS status)
    {
        Boot({[&](Scene& s) {
            AddGameManager(s);
            SceneObject& canvas = s.CreateObject("Canvas");
            auto& ui = canvas.AddComponent<UIManager>();
            SceneObject& overObj = s.CreateObject("GameOver", &canvas);
            over = &overObj.AddComponent<UIScreen>();
            over->Name = SCREEN_NAME::GAME_OVER;
            overObj.SetActive(false);
            ui.UI_LIST = {over};
            SceneObject& countdown = s.CreateObject("Countdown", &canvas);
            label = &countdown.AddComponent<Text>();
            label->text = "--:--";
            timer = &countdown.AddComponent<Timer>();
            controller = &s.CreateObject("Controller").AddComponent<Behaviour>();
        }});
        // No frame runs between these lines, so the countdown finds both the status and the time
        // in place when it starts.
        GameManager::Instance().gameStatus = status;
        timer->RemainingTime = levelTime;
        controller->StartRoutine(timer->StartTime());
    }
};

TEST_F(TimerTest, ThreeSecondLevelTicksDownAndTimesOutAtTheThirdTick)
{
    BootTimer(3, GAME_STATUS::GAME_PLAY);
    EXPECT_EQ(GameManager::TIMER.Get(), timer);
    std::vector<std::string> labels;
    // Sixteen frames of 0.25 s make four seconds, one more than the level lasts, so a tick past
    // zero would add a fifth label.
    for (int i = 0; i < 4 * 4; ++i) {
        Frames(1, 0.25f);
        if (labels.empty() || labels.back() != label->text) labels.push_back(label->text);
        if (label->text == "00:02") EXPECT_FALSE(over->object().activeSelf());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"--:--", "00:02", "00:01", "00:00"}));
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::GAME_OVER);
    EXPECT_TRUE(over->object().activeSelf());
}

TEST_F(TimerTest, ZeroOutsidePlayEndsWithoutTouchingStatusOrScreens)
{
    BootTimer(2, GAME_STATUS::SUCCESS);
    Frames(12, 0.25f);
    EXPECT_EQ(label->text, "00:00");
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::SUCCESS);
    EXPECT_FALSE(over->object().activeSelf());
}

TEST_F(TimerTest, StoppedCountdownNeverTicksAgain)
{
    BootTimer(100, GAME_STATUS::GAME_PLAY);
    Frames(9, 0.25f);  // 2.25 s: two ticks
    EXPECT_EQ(timer->RemainingTime, 98);
    timer->StopCountdown();
    // Ten more seconds pass; 98 s left reads as 01:38.
    Frames(40, 0.25f);
    EXPECT_EQ(timer->RemainingTime, 98);
    EXPECT_EQ(label->text, "01:38");
}

TEST_F(TimerTest, FrozenTimeFreezesTheCountdown)
{
    BootTimer(10, GAME_STATUS::GAME_PLAY);
    Time::scale = 0;
    Frames(40, 0.25f);
    EXPECT_EQ(timer->RemainingTime, 10);
    // Slow motion still counts: 20 frames x 0.25 s x 0.2 gives the one tick from 10 to 9.
    Time::scale = 0.2f;
    Frames(20, 0.25f);  // one second of game time
    EXPECT_EQ(timer->RemainingTime, 9);
}

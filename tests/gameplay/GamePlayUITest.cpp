// The HUD on the real frame screens: coin label, instructions, refill, reminder, danger flash.
#include <gtest/gtest.h>

#include "core/AppConstants.h"
#include "platform/Preferences.h"
#include "support/MissionFixture.h"

using namespace engine;

// Drives the HUD of a booted mission and checks what the player gets to see and what it does to
// the game. Tests press buttons by their canvas path, call the HUD's methods or start its
// routines, then run frames and read widgets, game status and time scale. The refill and the
// danger flash are spread over frames, so their checks sit between timed runs. The accessors look
// their objects up in the scene at each call and dereference them unchecked, so BootMission has to
// come first.
class GamePlayUITest : public MissionFixture {
protected:
    GamePlayUI& hud() { return *Find("Canvas/GamePlay")->GetComponent<GamePlayUI>(); }
    Text& coins() { return *Find("Canvas/GamePlay/Coins/CoinText")->GetComponent<Text>(); }
    Image& bar() { return *hud().loadingBar.Get(); }
};

TEST_F(GamePlayUITest, CoinLabelFollowsTheStoredBalanceEveryFrame)
{
    BootMission();
    Frames(1, kFrame);
    EXPECT_EQ(coins().text, "0");
    // Written straight to the stored preferences, with no call to the HUD: the label has to pick
    // the value up by itself within a frame.
    Preferences::SetInt(AppConstants::SCORES, 1234567);
    Frames(1, kFrame);
    EXPECT_EQ(coins().text, "1234567") << "no grouping";
    Preferences::SetInt(AppConstants::SCORES, 150);
    Frames(1, kFrame);
    EXPECT_EQ(coins().text, "150");
}

TEST_F(GamePlayUITest, InstructionsShowOnceAndTheirButtonClosesThem)
{
    // Has to be set before the boot, so that the panel is still open for this test to close.
    dismissInstructions = false;
    BootMission();
    EXPECT_TRUE(gm().isInstructionsShown);
    ASSERT_TRUE(Active("Canvas/GamePlay/Instructions"));
    ASSERT_TRUE(Click("Canvas/GamePlay/Instructions/OkButton"));
    EXPECT_FALSE(Active("Canvas/GamePlay/Instructions"));
    ui().Show(SCREEN_NAME::GAME_PLAY);  // shown again while current
    EXPECT_FALSE(Active("Canvas/GamePlay/Instructions"));
}

TEST_F(GamePlayUITest, PauseButtonClicksPausesAndShowsThePausePanel)
{
    BootMission();
    const int before = Clicks();
    hud().OnPauseButton();
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::PAUSE);
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::PAUSE);
}

TEST_F(GamePlayUITest, RefillFillsInAboutThreeSecondsThenReleasesTheBus)
{
    BootMission();
    // Holds the bus as a stop would, so that its release at the end of the refill can be seen.
    player().ThisRigidBody->SetKinematic(true);
    ASSERT_TRUE(Click("Canvas/GamePlay/RefillButton"));
    EXPECT_TRUE(Active("Canvas/GamePlay/RefillIndicator"));
    Run(1.0f);
    EXPECT_NEAR(bar().fillAmount(), 0.3f, 0.02f);
    // The bar gains 0.3 per second, so one step is kFrame * 0.3. Taking that step off gives the
    // value the label was made from.
    EXPECT_EQ(hud().barProgress->text, std::to_string(Mathf::RoundToInt((bar().fillAmount() - kFrame * 0.3f) * 100)) + " %")
        << "the label shows the value from before the step";
    const int full = FramesUntil([&] { return bar().fillAmount() >= 1.0f; }, kFrame, 200);
    // Adds the second already run: 1 / 0.3 is about 3.33 s from empty to full.
    EXPECT_NEAR(1.0f + full * kFrame, 3.33f, 0.1f);
    EXPECT_TRUE(Kinematic());
    // A full bar stays up for about a second: still shown after 0.9 s, gone after 1.1 s, and only
    // then is the bus let go.
    Run(0.9f);
    EXPECT_TRUE(Active("Canvas/GamePlay/RefillIndicator"));
    Run(0.2f);
    EXPECT_FALSE(Active("Canvas/GamePlay/RefillIndicator"));
    EXPECT_FALSE(Kinematic());
    EXPECT_EQ(bar().fillAmount(), 0.0f);
}

TEST_F(GamePlayUITest, RefillWithAFullBarSkipsToTheEnd)
{
    BootMission();
    bar().SetFillAmount(1.0f);
    player().ThisRigidBody->SetKinematic(true);
    hud().RefillTanker();
    Run(0.9f);
    EXPECT_TRUE(Active("Canvas/GamePlay/RefillIndicator"));
    Run(0.2f);
    EXPECT_FALSE(Active("Canvas/GamePlay/RefillIndicator"));
    EXPECT_FALSE(Kinematic());
    EXPECT_EQ(bar().fillAmount(), 0.0f);
}

TEST_F(GamePlayUITest, TwoRefillsFillFasterAndTheFirstToFinishEndsBoth)
{
    BootMission();
    hud().RefillTanker();
    hud().RefillTanker();
    const int full = FramesUntil([&] { return bar().fillAmount() >= 1.0f; }, kFrame, 200);
    // Both runs add to the same bar, 0.6 per second together, so it is full after 1 / 0.6, about
    // 1.67 s.
    EXPECT_NEAR(full * kFrame, 1.67f, 0.1f);
    Run(1.2f);
    EXPECT_FALSE(Active("Canvas/GamePlay/RefillIndicator"));
    EXPECT_EQ(bar().fillAmount(), 0.0f);
    // A run still alive would start filling the emptied bar again during these two seconds.
    Run(2);
    EXPECT_EQ(bar().fillAmount(), 0.0f) << "the other run ended too";
}

TEST_F(GamePlayUITest, ReminderClosingRestoresFullSpeedWhateverItWas)
{
    BootMission();
    hud().ShowPickupPassengers();
    EXPECT_FLOAT_EQ(Time::scale, 0.2f);
    // Neither the reminder's 0.2 nor full speed, so the check below shows that closing sets 1
    // outright.
    Time::scale = 0.5f;
    hud().HideRefillMessage();
    EXPECT_FLOAT_EQ(Time::scale, 1.0f);
    EXPECT_FALSE(Active("Canvas/GamePlay/PickupReminder"));
}

TEST_F(GamePlayUITest, DangerFlashOnlyDuringPlay)
{
    BootMission();
    hud().StartRoutine(hud().ShowDangerSheet());
    Frames(1, kFrame);
    EXPECT_TRUE(Active("Canvas/GamePlay/DangerSheet"));
    Run(0.5f);
    EXPECT_FALSE(Active("Canvas/GamePlay/DangerSheet"));

    for (GAME_STATUS status : {GAME_STATUS::PAUSE, GAME_STATUS::SUCCESS, GAME_STATUS::GAME_OVER}) {
        // Set before the routine starts, so the flash must not appear even for its first frames.
        gm().gameStatus = status;
        hud().StartRoutine(hud().ShowDangerSheet());
        Frames(2, kFrame);
        EXPECT_FALSE(Active("Canvas/GamePlay/DangerSheet")) << static_cast<int>(status);
    }
}

// One mission through the vehicle's reactions: pickup, boarding, delivery with its star rule,
// and the ways it fails.
#include <gtest/gtest.h>

#include "core/AppConstants.h"
#include "platform/Preferences.h"
#include "support/MissionFixture.h"

using namespace engine;

// Plays a mission by entering trigger volumes and running frames, then checks the status, clock,
// arrow and HUD. Boarding everyone sets IsReadyToDrop, and that flag decides what the destination
// does: with it, a two-second wait ends in a star rating; without it, time slows and a reminder
// appears. A run-out clock and a full damage meter both lead to the game-over screen, each with
// its own reason. Tests that change the setup do so before BootMission, since the scene is built
// from it.
class MissionTest : public MissionFixture {};

TEST_F(MissionTest, ControllerSetsUpTheMissionWithTheHud)
{
    BootMission();
    EXPECT_TRUE(Active("Canvas/GamePlay"));
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::GAME_PLAY);
    EXPECT_EQ(timer().RemainingTime, 100);
    EXPECT_EQ(player().Arrow->Target.Get(), level().PickupPoint.Get());
    EXPECT_EQ(player().damageSlider.Get(), Find("Canvas/GamePlay/damageSlider")->GetComponent<Slider>());
    EXPECT_EQ(player().object().transform.position().z, -30);
}

TEST_F(MissionTest, PickupOutsidePlayDoesNothingAndLaterStartsTheBoarding)
{
    BootMission();
    SceneObject& pickup = *level().PickupPoint.Get();
    // An entry while paused must not use up the pickup; otherwise the mission could no longer be
    // finished after resuming.
    gm().gameStatus = GAME_STATUS::PAUSE;
    Enter(pickup);
    Frames(2, kFrame);
    ASSERT_TRUE(level().PickupPoint);
    EXPECT_FALSE(Kinematic());
    EXPECT_EQ(player().passengers, 0);

    // Leaves first, so that the next Enter is a new arrival and not one more collider in a volume
    // the bus is already in.
    Leave(pickup);
    gm().gameStatus = GAME_STATUS::GAME_PLAY;
    Enter(pickup);
    EXPECT_TRUE(Kinematic()) << "held still at once";
    EXPECT_EQ(player().passengers, 2);
    Frames(2, kFrame);
    // The handle turns empty once the object is destroyed, which happens with the frame and not
    // inside Enter.
    EXPECT_FALSE(level().PickupPoint) << "the pickup trigger is removed";
    for (SceneObject* p : Waiting()) EXPECT_EQ(p->GetComponent<Passenger>()->CurrentState, AI_STATE::WALK);
}

TEST_F(MissionTest, BoardingVibratesEachTimeAndTheLastReleasesTheBusToTheDestination)
{
    setup.passengers = 3;
    BootMission();
    EXPECT_TRUE(Active("Canvas/GamePlay/Target")) << "the arrow points at the pickup";
    EXPECT_FALSE(Active("Canvas/GamePlay/Boarding"));
    Enter(*level().PickupPoint.Get());
    Frames(1, kFrame);
    // The HUD reads the scene as it is after a frame's removals, one frame on.
    Frames(1, kFrame);
    EXPECT_FALSE(Active("Canvas/GamePlay/Target"));
    EXPECT_EQ(Label("Canvas/GamePlay/Boarding/Count"), "Boarding 0/3");
    std::vector<SceneObject*> waiting = Waiting();
    ASSERT_EQ(waiting.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        Enter(*waiting[static_cast<size_t>(i)]);
        Frames(1, kFrame);
        EXPECT_EQ(Vibration::Count(), i + 1);
        // RemainingPassengers counts up as people get on, whatever its name suggests: 1, 2, then 3
        // of 3.
        EXPECT_EQ(level().RemainingPassengers, i + 1) << "aboard after boarding " << i + 1;
        // Only the first two boardings leave the bus held and the panel open; the third releases
        // the bus and is checked after the loop.
        if (i < 2) {
            Frames(1, kFrame);
            EXPECT_EQ(Label("Canvas/GamePlay/Boarding/Count"), "Boarding " + std::to_string(i + 1) + "/3");
            EXPECT_TRUE(Kinematic());
            EXPECT_FALSE(player().IsReadyToDrop);
            EXPECT_EQ(player().Arrow->Target.Get(), nullptr) << "still on the removed pickup";
        }
    }
    EXPECT_FALSE(Kinematic());
    EXPECT_TRUE(player().IsReadyToDrop);
    EXPECT_TRUE(gm().isReadyToFinish);
    EXPECT_EQ(player().Arrow->Target.Get(), level().Destination.Get());
    EXPECT_TRUE(player().Arrow->object().activeSelf());
    Frames(1, kFrame);
    EXPECT_FALSE(Active("Canvas/GamePlay/Boarding")) << "everyone aboard";
    // The bus stands at its spawn, 110 m short of the destination.
    EXPECT_EQ(Label("Canvas/GamePlay/Target/Stop"), "Drop off at the stop");
    EXPECT_EQ(Label("Canvas/GamePlay/Target/Distance"), "110 m");
}

TEST_F(MissionTest, TwoBoardingInOneFrameReleaseOnce)
{
    BootMission();
    Enter(*level().PickupPoint.Get());
    Frames(1, kFrame);
    // Both passengers touch the bus before a frame runs, so two boarding checks are pending
    // together. Each boarding vibrates, yet the mission must move on once, with both counted.
    for (SceneObject* p : Waiting()) Enter(*p);
    Frames(1, kFrame);
    EXPECT_EQ(Vibration::Count(), 2);
    EXPECT_TRUE(player().IsReadyToDrop);
    EXPECT_EQ(level().RemainingPassengers, 2);
}

TEST_F(MissionTest, EarlyDestinationSlowsTimeAndShowsTheReminderUntilClosed)
{
    BootMission();
    // Nobody has been picked up, so this arrival must not start a delivery.
    Enter(*level().Destination.Get());
    EXPECT_FLOAT_EQ(Time::scale, 0.2f);
    EXPECT_TRUE(Active("Canvas/GamePlay/PickupReminder"));
    // Left open, the reminder neither closes by itself nor ends the mission.
    Run(3);
    EXPECT_FLOAT_EQ(Time::scale, 0.2f);
    EXPECT_TRUE(Active("Canvas/GamePlay/PickupReminder"));
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_FALSE(Kinematic());

    ASSERT_TRUE(Click("Canvas/GamePlay/PickupReminder/CloseButton"));
    EXPECT_FLOAT_EQ(Time::scale, 1.0f);
    EXPECT_FALSE(Active("Canvas/GamePlay/PickupReminder"));
    Run(2);
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_PLAY) << "the level goes on";
}

TEST_F(MissionTest, DeliveryRatesByTheClockTwoSecondsAfterArrival)
{
    struct Case {
        float leftAtArrival;
        int stars;
    };
    // Each value keeps its band even after the two seconds of waiting: 70 falls to 68 at the
    // lowest, above half of 100, and 45 to 43, still above 40. The expected stars therefore don't
    // depend on the moment the clock is read.
    for (const Case c : {Case{70, 3}, Case{45, 2}, Case{30, 1}}) {
        SCOPED_TRACE(c.leftAtArrival);
        BootMission();
        BoardEveryone();
        ASSERT_TRUE(player().IsReadyToDrop);
        // Set after boarding, because boarding itself runs frames and uses up time.
        timer().RemainingTime = c.leftAtArrival;
        Enter(*level().Destination.Get());
        EXPECT_TRUE(Kinematic());
        EXPECT_FALSE(player().Arrow->object().activeSelf());
        // The waits of 1.9 and then 0.2 seconds bracket the two-second delay: still playing before
        // it, finished after it.
        Run(1.9f);
        EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_PLAY);
        Run(0.2f);
        EXPECT_EQ(gm().gameStatus, GAME_STATUS::SUCCESS);
        EXPECT_EQ(gm().levelStars, c.stars);
        // One or two ticks fell inside the wait; the result is the clock's whole seconds then.
        EXPECT_EQ(gm().levelRemainingTime, static_cast<int>(timer().RemainingTime));
        // The bounds allow for one or two ticks: an arrival at 45 may be stored as 44 or 43.
        EXPECT_LE(gm().levelRemainingTime, c.leftAtArrival - 1);
        EXPECT_GE(gm().levelRemainingTime, c.leftAtArrival - 2);
        EXPECT_TRUE(Active("Canvas/LevelComplete"));
        EXPECT_FALSE(Active("Canvas/GamePlay"));
        const float stopped = timer().RemainingTime;
        Run(3);
        EXPECT_EQ(timer().RemainingTime, stopped) << "the results screen stops the countdown";
    }
}

TEST(StarRule, StrictThresholdsAtHalfAndFortyPercent)
{
    struct Case {
        float left, full;
        int stars;
    };
    // A share exactly on a threshold gets the lower rating: 50 of 100 gives 2 stars and 48 of 120,
    // which is 40 percent, gives 1. The halves show that fractions count, since 50.5 of 100
    // already gives 3. With 7 of 13 the limit is 6.5, so 3 stars. An empty clock still rates 1.
    for (const Case c : {Case{50, 100, 2}, Case{40, 100, 1}, Case{50.5f, 100, 3}, Case{40.5f, 100, 2}, Case{0, 100, 1},
                         Case{100, 100, 3}, Case{60, 120, 2}, Case{48, 120, 1}, Case{7, 13, 3}})
        EXPECT_EQ(Player::StarsFor(c.left, c.full), c.stars) << c.left << " of " << c.full;
}

TEST_F(MissionTest, ArrivingWithTwoSecondsLeftEndsInGameOver)
{
    // The clock loses one second per tick, so with 2 left it reaches zero as the delivery wait
    // runs out, and with 1 left about halfway through. In both cases the lost mission must win
    // over the delivery.
    for (const float left : {2.0f, 1.0f}) {
        SCOPED_TRACE(left);
        BootMission();
        BoardEveryone();
        // Arrive just after a tick, so the whole wait runs on the last seconds.
        const float before = timer().RemainingTime;
        FramesUntil([&] { return timer().RemainingTime < before; }, kFrame, 100);
        timer().RemainingTime = left;
        Enter(*level().Destination.Get());
        Run(2.5f);
        EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_OVER);
        EXPECT_TRUE(Active("Canvas/GameOver"));
        EXPECT_FALSE(Active("Canvas/LevelComplete"));
        EXPECT_EQ(Label("Canvas/GameOver/Reason"), "Time is up");
        // The delivery sequence was already running, but it must not leave a rating behind.
        EXPECT_EQ(gm().levelStars, 0);
    }
}

TEST_F(MissionTest, TwentiethHurdleEndsTheMissionTwoSecondsLater)
{
    BootMission();
    SceneObject& hurdle = scene().CreateObject("Hurdle");
    hurdle.tag = "Hurdle";
    auto& box = hurdle.AddComponent<BoxCollider>(Vector3{1, 1, 1});
    Slider& meter = *player().damageSlider.Get();
    Log::Capture log;
    // Each entry is paired with an exit, because a second entry without one would not count as a
    // new hit.
    for (int i = 1; i <= 19; ++i) {
        player().OnTriggerEnter(box);
        player().OnTriggerExit(box);
    }
    EXPECT_EQ(meter.value(), 19);
    // Nineteen hits start no countdown: after three seconds, longer than the failure delay, the
    // mission still runs.
    Run(3);
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_PLAY);

    player().OnTriggerEnter(box);
    EXPECT_EQ(meter.value(), 20);
    Run(1.9f);
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_PLAY);
    // A hit on the full meter starts a second sequence, which finds the mission already over.
    player().OnTriggerExit(box);
    player().OnTriggerEnter(box);
    Run(0.2f);
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_OVER);
    EXPECT_TRUE(Kinematic());
    EXPECT_TRUE(Active("Canvas/GameOver"));
    EXPECT_FLOAT_EQ(Time::scale, 0.0f);
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::GAME_OVER);
    EXPECT_EQ(Label("Canvas/GameOver/Reason"), "Too many hurdles hit");
    Run(3);
    EXPECT_EQ(log.Count("GAME_OVER"), 1) << "one failure sequence, one game-over screen";
}

TEST_F(MissionTest, ABusOfSeveralCollidersEntersAVolumeOnce)
{
    BootMission();
    SceneObject& hurdle = scene().CreateObject("Hurdle");
    hurdle.tag = "Hurdle";
    auto& box = hurdle.AddComponent<BoxCollider>(Vector3{1, 1, 1});
    player().OnTriggerEnter(box);  // body
    player().OnTriggerEnter(box);  // a wheel, same hurdle
    // Two entries and one exit leave a collider inside, so this is still the same visit and the
    // meter stays at 1. Only after the second exit does an entry count again.
    player().OnTriggerExit(box);
    EXPECT_EQ(player().damageSlider->value(), 1);
    player().OnTriggerExit(box);
    player().OnTriggerEnter(box);
    EXPECT_EQ(player().damageSlider->value(), 2);
}

TEST_F(MissionTest, ChangeCarWithEveryoneAboardCanStillFinish)
{
    setup.vehicles = 2;
    BootMission();
    BoardEveryone();
    // player() returns the vehicle in use, so the pointer is kept to show that the change really
    // switched to another one.
    Player* first = &player();
    ASSERT_TRUE(first->IsReadyToDrop);
    GameManager::CONTROLLER->ChangeCar();
    Player* second = &player();
    ASSERT_NE(first, second);
    EXPECT_EQ(gm().selectedVehicle, 2);
    EXPECT_TRUE(second->IsReadyToDrop);
    EXPECT_EQ(second->Arrow->Target.Get(), level().Destination.Get());
    // The new vehicle was not there for the boarding. Had the ready flag not been carried over,
    // this arrival would slow time and show the reminder.
    Enter(*level().Destination.Get());
    Run(2.2f);
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::SUCCESS);
    EXPECT_FLOAT_EQ(Time::scale, 1.0f) << "no pick-up reminder";
}

TEST_F(MissionTest, PauseThenResumeRestoresTheHudWithoutInstructions)
{
    // Keeps the instructions open, which the fixture otherwise closes while booting.
    dismissInstructions = false;
    BootMission();
    EXPECT_TRUE(Active("Canvas/GamePlay/Instructions")) << "first display after the program starts";
    // Click returns false when something covers the button, so the pause below is called on the
    // component directly.
    EXPECT_FALSE(Click("Canvas/GamePlay/PauseButton")) << "covered by the instructions";
    // The back key still pauses.
    Find("Canvas/GamePlay")->GetComponent<GamePlayUI>()->OnPauseButton();
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::PAUSE);
    EXPECT_TRUE(Active("Canvas/Pause"));
    EXPECT_FALSE(Active("Canvas/GamePlay"));
    EXPECT_FLOAT_EQ(Time::scale, 0.0f);
    const float left = timer().RemainingTime;
    Run(3);
    EXPECT_EQ(timer().RemainingTime, left);

    ASSERT_TRUE(Click("Canvas/Pause/ResumeButton"));
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_FLOAT_EQ(Time::scale, 1.0f);
    EXPECT_TRUE(Active("Canvas/GamePlay"));
    EXPECT_FALSE(Active("Canvas/Pause"));
    EXPECT_FALSE(Active("Canvas/GamePlay/Instructions"));
    // Slightly more than a second, so at least one tick falls inside it.
    Run(1.1f);
    EXPECT_LT(timer().RemainingTime, left);
}

TEST_F(MissionTest, RestartAfterGameOverKeepsTheLevel)
{
    // Level 5 alone has 3 seconds, so a clock of 3 after the restart also proves that the same
    // level was loaded.
    setup.levelTimes = {100, 100, 100, 100, 3};
    BootMission(5);
    Run(3.1f);
    ASSERT_EQ(gm().gameStatus, GAME_STATUS::GAME_OVER);
    ASSERT_TRUE(Click("Canvas/GameOver/RestartButton"));
    Frames(2, kFrame);
    EXPECT_EQ(gm().currentLevel, 5);
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_FLOAT_EQ(Time::scale, 1.0f);
    EXPECT_TRUE(level(5).object().activeSelf());
    EXPECT_EQ(timer().RemainingTime, 3);
    EXPECT_FALSE(Active("Canvas/GamePlay/Instructions")) << "once per run of the program";
}

TEST_F(MissionTest, MenuFromPauseGoesOneSceneBack)
{
    BootMission();
    ASSERT_TRUE(Click("Canvas/GamePlay/PauseButton"));
    ASSERT_TRUE(Click("Canvas/Pause/MenuButton"));
    Frames(1, kFrame);
    EXPECT_EQ(scene().buildIndex(), 1);
    EXPECT_EQ(gm().gameStatus, GAME_STATUS::BEGIN);
    EXPECT_FLOAT_EQ(Time::scale, 1.0f);
}

// The game controller and the steering-scheme bridge, on the real gameplay scene.
#include <gtest/gtest.h>

#include "core/TimeFormat.h"
#include "gameplay/BusController.h"
#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Player.h"
#include "gameplay/SmoothFollowCamera.h"
#include "gameplay/Timer.h"
#include "platform/Physics.h"
#include "platform/Pointer.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "platform/Ui.h"
#include "scenes/BuildList.h"
#include "support/ShippedContentFixture.h"

using engine::SceneObject;
using engine::Vector3;

namespace {
// Runs the shipped gameplay scene from the choices the menus leave in GameManager and checks the
// resulting bus, level, arrow, camera, clock and steering scheme. Start boots the scene, writes
// the choices into the shared manager and then runs the first frame, in which they take effect.
// Unless a test clears readInstructions beforehand, Start also closes the instruction panel, which
// holds game time at zero. Two derived fixtures repeat that start over a table of steering schemes
// and a table of clock modes.
constexpr float kFrame = 1.0f / 64;  // exact in binary
}

class GameControllerTest : public ShippedContentFixture {
protected:
    // Loads the scene as the menus leave GameManager, then runs the first frame.
    void Start(GAME_STATUS status, GAME_MODE mode, int level, int vehicle, int controls = 1, int difficulty = 1)
    {
        BootList(MainBuildList(), kGameplaySceneIndex);
        GameManager& gm = GameManager::Instance();
        gm.gameStatus = status;
        gm.GameMode = mode;
        gm.currentLevel = level;
        gm.selectedVehicle = vehicle;
        gm.controlsType = controls;
        // This field takes the difficulty number; free ride or levels is the separate GameMode
        // above.
        gm.mode = difficulty;
        Frames(1, kFrame);
        // Game time stands still under the first run's instructions until a player closes them.
        if (readInstructions) CloseInstructions();
    }
    // Start reads this, so a test that wants the panel left open must clear it before calling
    // Start.
    bool readInstructions = true;
    GameController& controller() { return *scene().FindFirst<GameController>(); }
    // Buses are numbered from 1, and the result is dereferenced unchecked, so the number must
    // exist in the scene.
    SceneObject& Bus(int n) { return *scene().Find("Vehicles/Bus" + std::to_string(n)); }
    int ActiveLevels()
    {
        int n = 0;
        // Each active level adds 1, as a bool converts to 0 or 1.
        for (auto& l : controller().levels) n += l->object().activeSelf();
        return n;
    }
    SceneObject* CameraTarget() { return scene().FindFirst<SmoothFollowCamera>()->target.Get(); }
    std::string Countdown() { return scene().Find("Canvas/GamePlay/Countdown")->GetComponent<engine::Text>()->text; }
    // Yaw in degrees, which wraps around at a full turn. Compare two headings with DeltaAngle: 359
    // and 1 are 2 degrees apart, not 358.
    static float Heading(const SceneObject& o) { return o.transform.eulerAngles().y; }
};

TEST_F(GameControllerTest, FreeRideStartsAtThePointWithoutArrowLevelOrCountdown)
{
    // Level 4 is chosen on purpose: a free ride must ignore it and leave every level inactive.
    Start(GAME_STATUS::GAME_PLAY, GAME_MODE::FREE_RIDE, 4, 2);
    SceneObject& bus = Bus(2);
    EXPECT_TRUE(bus.activeSelf());
    EXPECT_EQ(GameManager::player.Get(), bus.GetComponent<Player>());
    const SceneObject& point = *controller().freeRidePoint;
    // The allowance covers the bus settling on its springs during the first frames.
    EXPECT_LT(Vector3::Distance(bus.transform.position(), point.transform.position()), 0.6f);
    EXPECT_FALSE(scene().Find("Vehicles/Bus2/Arrow")->activeSelf());
    EXPECT_EQ(CameraTarget(), scene().Find("Vehicles/Bus2/FollowedObject"));
    const std::string label = Countdown();
    // Three seconds of game time, enough for a running countdown to have changed the label.
    Frames(64 * 3, kFrame);
    EXPECT_EQ(ActiveLevels(), 0);
    EXPECT_EQ(Countdown(), label);
    EXPECT_EQ(GameManager::TIMER->RemainingTime, 0);
}

TEST_F(GameControllerTest, AnyOtherStatusShowsTheBusWhereItStandsAndNothingElse)
{
    BootList(MainBuildList(), kGameplaySceneIndex);
    // Read before the first frame, since that is when a wrongly placed bus would be moved. This is
    // why the test sets up the manager by hand instead of calling Start.
    const Vector3 builtAt = Bus(3).transform.position();
    GameManager& gm = GameManager::Instance();
    gm.gameStatus = GAME_STATUS::BEGIN;
    gm.selectedVehicle = 3;
    // A leftover result, planted so that the clearing can be seen.
    gm.levelStars = 2;
    Frames(1, kFrame);
    EXPECT_TRUE(Bus(3).activeSelf());
    EXPECT_EQ(CameraTarget(), scene().Find("Vehicles/Bus3/FollowedObject"));
    EXPECT_LT(Vector3::Distance(Bus(3).transform.position(), builtAt), 0.6f) << "not moved (it settles on its springs)";
    EXPECT_EQ(gm.levelStars, 0) << "the results are cleared all the same";
    Frames(64 * 2, kFrame);
    EXPECT_EQ(ActiveLevels(), 0);
    EXPECT_EQ(GameManager::TIMER->RemainingTime, 0);
    EXPECT_EQ(gm.gameStatus, GAME_STATUS::BEGIN);
}

TEST_F(GameControllerTest, MissionStartsAtTheSpawnAimsAtThePickupAndCountsDownFromTheFullTime)
{
    Start(GAME_STATUS::GAME_PLAY, GAME_MODE::LEVELS, 3, 1, 1, /*difficulty=*/3);  // does not shorten the clock
    // Level numbers start at 1 and the list at 0, so level 3 is entry 2.
    Level& level = *controller().levels[2];
    EXPECT_TRUE(level.object().activeSelf());
    EXPECT_EQ(ActiveLevels(), 1);
    SceneObject& bus = Bus(1);
    const SceneObject& spawn = *level.playerSpawningPoint;
    EXPECT_LT(Vector3::Distance(bus.transform.position(), spawn.transform.position()), 0.6f);
    EXPECT_NEAR(engine::Mathf::DeltaAngle(Heading(bus), Heading(spawn)), 0, 1);
    EXPECT_EQ(GameManager::player->Arrow->Target.Get(), level.PickupPoint.Get());
    // Only a frame or so of 1/64 s has passed, and the clock drops in whole seconds, so it still
    // shows the full time. The 128 frames that follow make exactly two seconds.
    EXPECT_EQ(GameManager::TIMER->RemainingTime, level.LevelTime);
    Frames(64 * 2, kFrame);
    EXPECT_EQ(GameManager::TIMER->RemainingTime, level.LevelTime - 2);
}

TEST_F(GameControllerTest, ChangeCarFromTheLastBusBringsTheFirstToTheSamePlace)
{
    // Bus 6 is the last one, so the change has to wrap around to 1.
    Start(GAME_STATUS::GAME_PLAY, GAME_MODE::LEVELS, 1, 6);
    Frames(30, kFrame);  // let it settle on its springs
    SceneObject& last = Bus(6);
    const Vector3 at = last.transform.position();
    const float heading = Heading(last);
    SceneObject* pickup = controller().levels[0]->PickupPoint.Get();

    controller().ChangeCar();
    EXPECT_EQ(GameManager::Instance().selectedVehicle, 1);
    EXPECT_FALSE(last.activeSelf());
    SceneObject& first = Bus(1);
    EXPECT_TRUE(first.activeSelf());
    // No frame runs between reading the old pose and this check, so the tolerance can be far
    // tighter than the 0.6 used where springs settle.
    EXPECT_LT(Vector3::Distance(first.transform.position(), at), 1e-3f);
    EXPECT_NEAR(engine::Mathf::DeltaAngle(Heading(first), heading), 0, 0.01f);
    EXPECT_EQ(GameManager::player.Get(), first.GetComponent<Player>());
    EXPECT_EQ(GameManager::player->Arrow->Target.Get(), pickup) << "the arrow keeps its target";
    EXPECT_EQ(CameraTarget(), scene().Find("Vehicles/Bus1/FollowedObject"));
    EXPECT_FALSE(GameManager::player->IsReadyToDrop);
}

// The bus taken over after everyone boarded must still finish at the destination, so it takes
// the mission's state along instead of coming back unready.
TEST_F(GameControllerTest, ChangeCarAfterBoardingKeepsTheBusReadyToDrop)
{
    Start(GAME_STATUS::GAME_PLAY, GAME_MODE::LEVELS, 1, 2);
    // Stands in for everyone having boarded, without playing the pickup through.
    GameManager::Instance().isReadyToFinish = true;
    controller().ChangeCar();
    ASSERT_EQ(GameManager::Instance().selectedVehicle, 3);
    EXPECT_TRUE(GameManager::player->IsReadyToDrop);

    // A second change, from bus 3 to 4, with the flag cleared: the new bus must follow the
    // manager's current value and not simply come up ready.
    GameManager::Instance().isReadyToFinish = false;
    controller().ChangeCar();
    EXPECT_FALSE(GameManager::player->IsReadyToDrop);
}

// --- Steering scheme ---

struct SchemeCase {
    // The scheme number as the menus store it: 1 uses neither tilt nor wheel, 2 steers by tilt, 3
    // by the on-screen wheel. The two flags are what the bus must report for it.
    int chosen;
    bool tilt, wheel;
};
// Deriving from the fixture reuses Start and the lookups; the plain tests of the base are not run
// again for each case.
class SteeringSchemeTest : public GameControllerTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(SteeringSchemeTest, TheBusStartsWithTheSchemeChosenBeforeTheMission)
{
    const auto [chosen, tilt, wheel] = GetParam();
    Start(GAME_STATUS::GAME_PLAY, GAME_MODE::LEVELS, 1, 1, chosen);
    auto* bus = Bus(1).GetComponent<BusController>();
    EXPECT_EQ(bus->ControlType(), chosen);
    EXPECT_EQ(bus->useAccelerometerForSteering, tilt);
    EXPECT_EQ(bus->useSteeringWheelForSteering, wheel);
    // Starting the bus must read the stored choice without writing over it.
    EXPECT_EQ(GameManager::Instance().controlsType, chosen);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SteeringSchemeTest,
                         ::testing::Values(SchemeCase{1, false, false}, SchemeCase{2, true, false},
                                           SchemeCase{3, false, true}));

TEST_F(GameControllerTest, ControlsButtonCyclesTwoThreeOneAndTheNextBusStartsWithTheLast)
{
    Start(GAME_STATUS::GAME_PLAY, GAME_MODE::LEVELS, 1, 1);
    auto* button = scene().Find("Canvas/GamePlay/DriveControls/ControlsButton")->GetComponent<engine::Button>();
    auto* picture = button->object().GetComponent<engine::Image>();
    auto* bus = Bus(1).GetComponent<BusController>();
    // In scheme order, so scheme n shows entry n - 1: after the first click the scheme is 2 and
    // the picture is "tilt".
    const char* pictures[] = {"buttons", "tilt", "wheel"};
    for (int expected : {2, 3, 1}) {
        ASSERT_TRUE(button->Click());
        Frames(1, kFrame);
        EXPECT_EQ(bus->ControlType(), expected);
        EXPECT_EQ(GameManager::Instance().controlsType, expected);
        EXPECT_EQ(picture->sprite, pictures[expected - 1]);
    }
    // Leaves the choice on 2 rather than the starting 1, so the next bus can only pass by taking
    // over the last choice.
    ASSERT_TRUE(button->Click());  // to 2
    controller().ChangeCar();
    Frames(1, kFrame);
    auto* next = Bus(2).GetComponent<BusController>();
    EXPECT_EQ(next->ControlType(), 2);
    EXPECT_TRUE(next->useAccelerometerForSteering);
}

TEST_F(GameControllerTest, AnUnknownSchemeChangesNothing)
{
    Start(GAME_STATUS::GAME_PLAY, GAME_MODE::LEVELS, 1, 1, 3);
    auto* bus = Bus(1).GetComponent<BusController>();
    // The bus keeps the number it was given, so ControlType reports 7. The steering flags and the
    // manager's stored choice stay as scheme 3 left them.
    bus->SetControlType(7);
    EXPECT_EQ(bus->ControlType(), 7);
    EXPECT_TRUE(bus->useSteeringWheelForSteering);
    EXPECT_EQ(GameManager::Instance().controlsType, 3);
}

// --- The clock and the instructions ---

struct ClockCase {
    GAME_MODE mode;
    // Counted from 1. A free ride is given one too, but shows no clock for it.
    int level;
};
class ClockTest : public GameControllerTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockTest, FirstFrameShowsTheChosenLevelsFullTimeAndAFreeRideNoClock)
{
    const auto [mode, number] = GetParam();
    Start(GAME_STATUS::GAME_PLAY, mode, number, 1);
    const bool freeRide = mode == GAME_MODE::FREE_RIDE;
    EXPECT_EQ(Active("Canvas/GamePlay/Countdown"), !freeRide);
    EXPECT_EQ(Active("Canvas/GamePlay/ClockBackground"), !freeRide);
    const std::string body = scene().Find("Canvas/GamePlay/Instructions/Body")->GetComponent<engine::Text>()->text;
    EXPECT_EQ(body.find("free ride") != std::string::npos, freeRide) << body;
    EXPECT_EQ(body.find("passengers board") != std::string::npos, !freeRide) << body;
    // The checks below need a level's time, which a free ride does not use.
    if (freeRide) return;
    const float full = controller().levels[static_cast<size_t>(number - 1)]->LevelTime;
    EXPECT_EQ(Countdown(), MinutesSecondsText(full)) << "before the first tick";
    // Guards the line above, which would also pass if the level's time were zero.
    EXPECT_NE(Countdown(), "00:00");
    Frames(64, kFrame);
    EXPECT_EQ(Countdown(), MinutesSecondsText(full - 1));
}

INSTANTIATE_TEST_SUITE_P(Modes, ClockTest,
                         ::testing::Values(ClockCase{GAME_MODE::LEVELS, 1}, ClockCase{GAME_MODE::LEVELS, 10},
                                           ClockCase{GAME_MODE::FREE_RIDE, 1}));

TEST_F(GameControllerTest, InstructionsFreezeTheClockAndTheBusUntilClosed)
{
    // Must come before Start, which would otherwise close the panel and set time going.
    readInstructions = false;
    Start(GAME_STATUS::GAME_PLAY, GAME_MODE::LEVELS, 1, 1);
    ASSERT_TRUE(Active("Canvas/GamePlay/Instructions"));
    const float full = controller().levels[0]->LevelTime;
    const Vector3 at = Bus(1).transform.position();
    // A static input that outlives this frame, so it is released again below before time is
    // allowed to run.
    engine::VehicleInputs::gas = true;  // a finger on the pedal under the panel
    Frames(64 * 3, kFrame);
    EXPECT_EQ(engine::Time::scale, 0.0f);
    EXPECT_EQ(GameManager::TIMER->RemainingTime, full);
    EXPECT_EQ(Countdown(), MinutesSecondsText(full));
    // Much tighter than the spring allowance elsewhere: with time at zero the bus does not even
    // settle.
    EXPECT_LT(Vector3::Distance(Bus(1).transform.position(), at), 0.05f) << "the bus cannot be driven under the panel";

    // The panel's backdrop takes every press, the HUD's pause button included.
    SceneObject* pause = scene().Find("Canvas/GamePlay/PauseButton");
    const engine::Rect r = pause->GetComponent<engine::UiRect>()->CanvasRect();
    // Null at the centre of the pause button means that the press finds no widget to act on,
    // although the button is still there.
    EXPECT_EQ(engine::PointerEvents::WidgetAt(scene(), r.Center()), nullptr);

    ASSERT_TRUE(scene().Find("Canvas/GamePlay/Instructions/OkButton")->GetComponent<engine::Button>()->Click());
    EXPECT_EQ(engine::Time::scale, 1.0f);
    engine::VehicleInputs::gas = false;
    // One second is 64 frames; the extra one makes sure the tick has happened after the panel
    // closed.
    Frames(65, kFrame);
    EXPECT_EQ(GameManager::TIMER->RemainingTime, full - 1);
}

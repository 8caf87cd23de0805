// How the bus meets the world: hits against walls (shake, sound, a count, and a bus that can back
// out), and getting a stuck or overturned bus back on the road.
#include <gtest/gtest.h>

#include "gameplay/BusImpacts.h"
#include "gameplay/BusRecovery.h"
#include "gameplay/Timer.h"
#include "gameplay/MainCamera.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Tween.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "support/DrivingGround.h"
#include "support/GameFixture.h"

using namespace engine;

namespace {

// Puts a bus built from the loaded settings on a ground with a wall ahead, and checks how
// BusImpacts reads hits and how BusRecovery brings a bus in trouble back to a lane. BootWith
// builds the scene and sets the manager to play a level. Tests then drive by programmatic input or
// by keys, let time pass in fixed frames through Seconds, and read the counters, the pose of the
// bus and the timer. The lane search is replaced by one fixed answer, so the landing place is
// known beforehand.
constexpr float kFrame = 0.02f;
// Frames in a second, the inverse of kFrame: 50 * 0.02 = 1. Change the two together, or Seconds
// runs the wrong length of time.
constexpr int kPerSecond = 50;
// The wall's centre; it is 1 thick, so its near face stands at 149.5.
constexpr float kWallZ = 150;

class HandlingFixture : public GameFixture {
protected:
    std::vector<VehicleSettings> buses = LoadBuses();
    // Its pointers, like the ones below, are filled by BootWith and must not be used before it.
    VehicleObject bus;
    BusImpacts* impacts = nullptr;
    BusRecovery* recovery = nullptr;
    Timer* timer = nullptr;
    // Well away from both the starting place and the wall, so a bus found here can only have been
    // put here.
    static inline const Vector3 kLane{30, 0, 20};
    SceneObject* camera = nullptr;

    void BootWith(const VehicleSettings& settings)
    {
        Boot({[&](Scene& s) {
            AddGround(s);
            SceneObject& wall = s.CreateObject("Wall");
            wall.transform.localPosition = {0, 2, kWallZ};
            wall.AddComponent<BoxCollider>(Vector3(40, 4, 1));
            camera = &s.CreateObject("Main Camera");
            camera->tag = "MainCamera";
            camera->transform.localPosition = {0, 5, -10};
            camera->AddComponent<Camera>();
            camera->AddComponent<MainCamera>();
            bus = CreateVehicleObject(s, settings, "Bus");
            auto& sound = bus.root->AddComponent<AudioSource>();
            sound.clip = "impact";
            impacts = &bus.root->AddComponent<BusImpacts>();
            impacts->sound = &sound;
            recovery = &bus.root->AddComponent<BusRecovery>();
            // Ignores where the bus is and always finds the lane. The heading of 90 degrees points
            // along +x, which the recovery test checks through forward().x.
            recovery->findLane = [](const Vector3&, LanePose& pose) {
                pose = {kLane, 90};
                return true;
            };
            recovery->notice = &s.CreateObject("Notice").AddComponent<Text>();
            AddGameManager(s);
            timer = &s.CreateObject("Timer").AddComponent<Timer>();
        }});
        GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
        GameManager::Instance().GameMode = GAME_MODE::LEVELS;
    }
    // The cast drops any part of a frame: 1.5 s gives 75 frames.
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * kPerSecond), kFrame); }
    float z() const { return bus.root->transform.position().z; }
    // Stays in force until the next call or ClearProgrammaticInput. A negative throttle drives
    // backwards.
    void Drive(float throttle, float brake = 0) { bus.controller->SetProgrammaticInput({throttle, brake, 0, false}); }
};

// Two ways out of the wall: the autopilot's reverse throttle and the player's brake pedal held.
struct WallCase {
    // Becomes the end of the test's name, so it may hold only letters and digits and must differ
    // between cases.
    const char* name;
    bool pedal;
};

class WallHitTest : public HandlingFixture, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallHitTest, HitAtFortyShakesSoundsCountsOnceAndTheBusBacksOut)
{
    BootWith(buses[1]);
    Seconds(1);
    Drive(1);
    // The limit is in frames: 30 * 50 allows 30 seconds to reach the speed.
    ASSERT_GT(FramesUntil([&] { return bus.controller->speedKmh() >= 40; }, kFrame, 30 * kPerSecond), 0);
    ASSERT_LT(z(), kWallZ - 30) << "the wall must be far enough to reach 40 km/h first";
    Drive(0.3f);  // hold about 40 up to the wall
    const int toHit = FramesUntil([&] { return impacts->impacts > 0; }, kFrame, 20 * kPerSecond);
    ASSERT_GT(toHit, 0) << "no hit read; bus at z " << z() << ", " << bus.controller->speedKmh() << " km/h";
    EXPECT_GT(impacts->lastImpactKmh, 25.0f);
    EXPECT_EQ(Audio::PlayCount("impact"), 1);
    EXPECT_GT(bus.root->GetComponent<AudioSource>()->volume, 0.5f) << "a hard hit plays loud";
    Frames(3, kFrame);
    EXPECT_NE(camera->GetComponent<TweenRunner>(), nullptr) << "the camera shakes";
    // The throttle of 0.3 is still on, so the bus keeps pushing against the wall for these two
    // seconds.
    Seconds(2);
    EXPECT_EQ(impacts->impacts, 1) << "pressed against the wall, the bus hit it once";
    const float atWall = z();

    if (GetParam().pedal) {
        // The forward throttle has to be withdrawn first, or it would still be pushing while the
        // key is held.
        bus.controller->ClearProgrammaticInput();
        Input::SetKey(Key::Down, true);
    } else {
        Drive(-1);
    }
    Seconds(4);
    Input::SetKey(Key::Down, false);
    EXPECT_LT(z(), atWall - 4.0f) << "full reverse backs the bus out of the wall";
    // The height of the up vector is the cosine of the lean, so 0.9 allows about 26 degrees.
    EXPECT_GT(bus.root->transform.up().y, 0.9f);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, WallHitTest,
                         ::testing::Values(WallCase{"ReverseThrottle", false}, WallCase{"BrakePedal", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandlingFixture, BrakingHardAndBeingHeldAreNoHits)
{
    BootWith(buses[1]);
    Seconds(1);
    Drive(1);
    ASSERT_GT(FramesUntil([&] { return bus.controller->speedKmh() >= 50; }, kFrame, 40 * kPerSecond), 0);
    // From 50 km/h to a stop on the brakes: a quick loss of speed that must not be read as a hit.
    Drive(0, 1);
    Seconds(5);
    EXPECT_NEAR(bus.controller->speedKmh(), 0.0f, 1.0f);
    Drive(1);
    ASSERT_GT(FramesUntil([&] { return bus.controller->speedKmh() >= 30; }, kFrame, 30 * kPerSecond), 0);
    bus.rigidBody->SetKinematic(true);  // held at a stop at speed, as the pickup does
    Seconds(1);
    bus.rigidBody->SetKinematic(false);
    bus.root->transform.localPosition = {50, 0, 0};  // and placed elsewhere, as a spawn does
    Seconds(1);
    EXPECT_EQ(impacts->impacts, 0);
    EXPECT_EQ(Audio::PlayCount("impact"), 0);
}

// --- Recovery ---

enum class Trouble { Overturned, PinnedToTheWall };

class RecoveryTest : public HandlingFixture, public ::testing::WithParamInterface<Trouble> {};

TEST_P(RecoveryTest, OfferedAfterThreeSecondsPutsTheBusOnTheLaneAndCostsTime)
{
    BootWith(buses[0]);
    Seconds(1);
    if (GetParam() == Trouble::Overturned) {
        // On its roof and 3 up, so it drops onto the ground upside down.
        bus.root->transform.SetPositionAndRotation({0, 3, 0}, Quaternion::Euler(0, 0, 180));
    } else {
        bus.root->transform.localPosition = {0, 0, kWallZ - 5};
        Drive(1);  // nose against the wall, the gas held
    }
    // With the 1.5 s below this makes 2.5 s of trouble, short of the three needed. The 1.6 s after
    // the early key press bring it to about 4.1.
    Seconds(1);
    // A known value to take the cost from. No countdown is started in this scene, so 50 less 10
    // must leave exactly 40 at the end.
    timer->RemainingTime = 50;
    Seconds(1.5f);
    EXPECT_FALSE(recovery->CanRecover());
    Input::SetKey(Key::R, true);
    Frames(1, kFrame);
    Input::SetKey(Key::R, false);
    EXPECT_EQ(recovery->recoveries, 0) << "too early: R does nothing";
    Seconds(1.6f);
    ASSERT_TRUE(recovery->CanRecover()) << "trouble for " << recovery->TroubleSeconds() << " s";

    bus.controller->ClearProgrammaticInput();
    Seconds(0.5f);
    ASSERT_TRUE(recovery->CanRecover()) << "letting go of the gas to reach for R keeps the offer";
    Input::SetKey(Key::R, true);
    // Held for a single frame and then released, so that one press makes one recovery.
    Frames(1, kFrame);
    Input::SetKey(Key::R, false);
    ASSERT_EQ(recovery->recoveries, 1);
    // Gives the bus time to come to rest on its wheels before its pose is read.
    Seconds(2);
    const Vector3 p = bus.root->transform.position();
    EXPECT_NEAR(p.x, kLane.x, 0.3f);
    EXPECT_NEAR(p.z, kLane.z, 0.3f);
    EXPECT_GT(bus.root->transform.up().y, 0.95f) << "back on its wheels";
    EXPECT_GT(bus.root->transform.forward().x, 0.95f) << "facing along the lane";
    EXPECT_TRUE(bus.controller->IsGrounded());
    EXPECT_FALSE(recovery->CanRecover());
    EXPECT_EQ(timer->RemainingTime, 40.0f);
    EXPECT_EQ(recovery->notice->text, "Recovered: -10 s");
    EXPECT_TRUE(recovery->notice->object().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Troubles, RecoveryTest, ::testing::Values(Trouble::Overturned, Trouble::PinnedToTheWall),
                         [](const auto& info) { return std::string(info.param == Trouble::Overturned ? "Overturned" : "Pinned"); });

TEST_F(HandlingFixture, RecoveryNeverRunsTheCountdownPastItsEndAndWaitingIsNotBeingStuck)
{
    BootWith(buses[0]);
    // Longer than the three seconds that bring the offer in the recovery test, but with no
    // throttle given.
    Seconds(5);
    EXPECT_FALSE(recovery->CanRecover()) << "standing with the pedals up is waiting, not stuck";
    bus.root->transform.SetPositionAndRotation({0, 3, 0}, Quaternion::Euler(0, 0, 180));
    Seconds(4);
    // Less than the 10 s a recovery costs: 7 - 10 would be -3, so the timer is held at 1 instead.
    timer->RemainingTime = 7;
    ASSERT_TRUE(recovery->Recover());
    EXPECT_EQ(timer->RemainingTime, 1.0f) << "the countdown must still reach 0 to end the mission";
}

}  // namespace

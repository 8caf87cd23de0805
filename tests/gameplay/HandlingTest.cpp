// How the bus meets the world: hits against walls (shake, sound, a count, and a bus that can back
// out), and getting a stuck or overturned bus back on the road.
#include <gtest/gtest.h>

#include "gameplay/BusImpacts.h"
#include "gameplay/MainCamera.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Tween.h"
#include "platform/Vehicle.h"
#include "support/DrivingGround.h"
#include "support/GameFixture.h"

using namespace engine;

namespace {

constexpr float kFrame = 0.02f;
constexpr int kPerSecond = 50;
constexpr float kWallZ = 150;

class HandlingFixture : public GameFixture {
protected:
    std::vector<VehicleSettings> buses = LoadBuses();
    VehicleObject bus;
    BusImpacts* impacts = nullptr;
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
        }});
    }
    void Seconds(float seconds) { Frames(static_cast<int>(seconds * kPerSecond), kFrame); }
    float z() const { return bus.root->transform.position().z; }
    void Drive(float throttle, float brake = 0) { bus.controller->SetProgrammaticInput({throttle, brake, 0, false}); }
};

// Two ways out of the wall: the autopilot's reverse throttle and the player's brake pedal held.
struct WallCase {
    const char* name;
    bool pedal;
};

class WallHitTest : public HandlingFixture, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallHitTest, HitAtFortyShakesSoundsCountsOnceAndTheBusBacksOut)
{
    BootWith(buses[1]);
    Seconds(1);
    Drive(1);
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
    Seconds(2);
    EXPECT_EQ(impacts->impacts, 1) << "pressed against the wall, the bus hit it once";
    const float atWall = z();

    if (GetParam().pedal) {
        bus.controller->ClearProgrammaticInput();
        Input::SetKey(Key::Down, true);
    } else {
        Drive(-1);
    }
    Seconds(4);
    Input::SetKey(Key::Down, false);
    EXPECT_LT(z(), atWall - 4.0f) << "full reverse backs the bus out of the wall";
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

}  // namespace

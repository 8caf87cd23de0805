// The bus as the gameplay scene builds it: doors that open for people walking up and close after
// them, the lamps and the horn, and the views of the camera from the first frame of a level.
#include <cmath>

#include <gtest/gtest.h>

#include "gameplay/BusDoors.h"
#include "gameplay/BusLights.h"
#include "gameplay/BusRecovery.h"
#include "gameplay/CameraViews.h"
#include "gameplay/Passenger.h"
#include "gameplay/Player.h"
#include "gameplay/SmoothFollowCamera.h"
#include "platform/AnimatedPart.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "scenes/BuildList.h"
#include "scenes/GameplayContent.h"
#include "support/DrivingGround.h"
#include "support/GameFixture.h"
#include "support/ShippedContentFixture.h"

using namespace engine;

namespace {

// A 64th of a second is a power of two, so a float holds it exactly and 64 frames add up to one
// second without rounding. The frame counts below read as time that way: 32 is half a second, 128
// is two.
constexpr float kFrame = 1.0f / 64;

class BusPartsTest : public GameFixture {
protected:
    std::vector<VehicleSettings> buses = LoadBuses();
    // Filled by the scene builder in BootBus and null before it, so each test calls BootBus first.
    // The scene owns both objects; a test that destroys the walker must not touch this pointer
    // again.
    SceneObject* bus = nullptr;
    SceneObject* walker = nullptr;

    // Buses are numbered from 1, as in BuildBus, while the list counts from 0: number 2 takes
    // buses[1]. A number of 0 would wrap round to a huge index.
    void BootBus(int number, float sunIntensity = 1)
    {
        Boot({[&, sunIntensity](Scene& s) {
            s.CreateObject("Sun").AddComponent<engine::Environment>().sunIntensity = sunIntensity;
            AddGameManager(s);
            AddGround(s);
            SceneObject& vehicles = s.CreateObject("Vehicles");
            bus = &BuildBus(s, vehicles, buses[static_cast<size_t>(number - 1)], number, {0, 0, 0}, 0);
            walker = &s.CreateObject("Walker");
            walker->AddComponent<Passenger>();
            // Far off to the side, so the doors have nobody near them until a test moves the
            // walker.
            walker->transform.localPosition = {30, 0, 0};
        }});
        // The bus is switched on once the scene is up, then gets 30 frames, a little under half a
        // second, before the test body looks at it.
        bus->SetActive(true);
        Frames(30, kFrame);
    }
    // Index 0 is the front door. Nothing is checked on the way, so the bus must be built and have
    // more than i doors.
    SceneObject& Door(int i) const { return bus->transform.Find("Doors")->GetChild(i)->object(); }
    // How far the front leaf has slid from its closed place at z 0.31: 0 is shut, and about 0.56
    // (z 0.87) is fully open. A missing leaf gives -1, which lies outside that range and so fails
    // the checks for open and for shut alike.
    float LeafOffset(int door) const
    {
        const Transform* leaf = Door(door).transform.Find("LeafFront");
        return leaf ? leaf->localPosition->z - 0.31f : -1;
    }
};

TEST_F(BusPartsTest, ADoorOpensForSomeoneWalkingUpAndClosesAfterThem)
{
    BootBus(2);
    auto* doors = bus->GetComponent<BusDoors>();
    ASSERT_NE(doors, nullptr);
    EXPECT_FALSE(doors->AnyOpen());
    const Vector3 front = Door(0).transform.position();
    // The bus stands at the origin with heading 0, so world x is sideways and this puts the walker
    // two units out from the front door.
    walker->transform.localPosition = front + Vector3(2, 0, 0);
    Frames(64, kFrame);
    EXPECT_FALSE(doors->AnyOpen()) << "someone only waiting nearby opens nothing";

    // The place stays the same and just the state changes, so the checks below separate being near
    // from walking up.
    walker->GetComponent<Passenger>()->CurrentState = AI_STATE::WALK;
    Frames(2, kFrame);
    EXPECT_FALSE(doors->AnyOpen()) << "a bus on the move opens for nobody";
    bus->GetComponent<RigidBody>()->SetKinematic(true);  // held at the stop, as the pickup does
    // Holding the bus is the one thing changed since the last check, so the opening can be put
    // down to it.
    Frames(2, kFrame);
    EXPECT_TRUE(doors->IsOpen(0));
    EXPECT_FALSE(doors->IsOpen(1)) << "the rear door is too far";
    EXPECT_TRUE(Door(0).GetComponent<Animator>()->GetBool("IsOpen"));
    // One sound for the opening; the count of 2 at the end adds one for the closing.
    EXPECT_EQ(Audio::PlayCount("doors"), 1);
    Frames(64, kFrame);
    EXPECT_NEAR(LeafOffset(0), 0.56f, 0.01f) << "the leaf slid open";
    EXPECT_NEAR(Door(0).transform.Find("LeafFront")->object().GetComponent<AnimatedPart>()->openAmount(), 1.0f, 1e-4f);

    scene().Destroy(*walker);  // boarded
    // Half a second after the walker is gone the door must still be open; two more seconds must
    // cover the rest of the wait and the slide shut.
    Frames(32, kFrame);
    EXPECT_TRUE(doors->IsOpen(0)) << "doors wait a moment after the last one";
    Frames(64 + 64, kFrame);
    EXPECT_FALSE(doors->IsOpen(0));
    EXPECT_NEAR(LeafOffset(0), 0.0f, 0.01f);
    EXPECT_EQ(Audio::PlayCount("doors"), 2);
}

// Boarding over, the stop lets the bus go while its doors are still closing: with the gas down it
// must stand on its brakes until they are shut, and say so, not roll off with them open.
TEST_F(BusPartsTest, OpenDoorsHoldTheBusOnItsBrakesUntilTheyShut)
{
    BootBus(2);
    auto* doors = bus->GetComponent<BusDoors>();
    auto* car = bus->GetComponent<VehicleController>();
    ASSERT_NE(doors, nullptr);
    ASSERT_NE(car, nullptr);
    SceneObject& line = scene().CreateObject("DoorNotice");
    // The test supplies its own text line, switched off, so that any change in its active state
    // comes from the doors.
    doors->notice = &line.AddComponent<Text>();
    line.SetActive(false);

    walker->transform.localPosition = Door(0).transform.position() + Vector3(2, 0, 0);
    walker->GetComponent<Passenger>()->CurrentState = AI_STATE::WALK;
    bus->GetComponent<RigidBody>()->SetKinematic(true);
    Frames(4, kFrame);
    ASSERT_TRUE(doors->AnyOpen());
    EXPECT_FALSE(line.activeSelf()) << "held by the stop, not by the doors: nothing to say";

    scene().Destroy(*walker);  // aboard; the stop lets go
    // Released before the next frame runs, with the gas already down, so the doors are still open
    // when the bus is first free to move.
    bus->GetComponent<RigidBody>()->SetKinematic(false);
    Input::SetKey(Key::Up, true);
    int held = 0;
    // The limit of 256 frames, four seconds, turns doors that stay open into a failed check below
    // instead of an endless loop.
    for (; doors->AnyOpen() && held < 256; ++held) {
        Frames(1, kFrame);
        // The absolute value catches rolling backwards as well, and the assert stops at the first
        // bad frame, so the message names it.
        ASSERT_LT(std::abs(car->speedKmh()), 0.5f) << "rolled with a door open, frame " << held;
        // Asked again after the step, because that step may have shut the doors, and then the
        // notice is free to go.
        if (doors->AnyOpen()) {
            EXPECT_TRUE(line.activeSelf());
            EXPECT_EQ(doors->notice->text, "Doors closing...");
        }
    }
    // Without a lower bound, doors that snapped shut at once would leave the loop with next to
    // nothing checked.
    EXPECT_GT(held, 32) << "the doors take their moment to shut";
    EXPECT_LT(held, 256);
    Frames(2, kFrame);
    EXPECT_FALSE(car->brakeHold);
    EXPECT_FALSE(line.activeSelf());
    Frames(128, kFrame);
    EXPECT_GT(car->speedKmh(), 5.0f) << "doors shut, the gas drives again";
    Input::SetKey(Key::Up, false);

    // Worked by hand, doors left open hold the bus for as long as they stay open.
    doors->playerControl = true;
    Input::SetKey(Key::Down, true);
    // Three seconds on the Down key take off the speed gained above before the doors are opened.
    Frames(192, kFrame);
    Input::SetKey(Key::Down, false);
    doors->SetAllOpen(true);
    Input::SetKey(Key::Up, true);
    // Three seconds with nobody near is longer than the first test allows an automatic door to
    // stay open, so this also shows that hand-worked doors do not shut by themselves.
    Frames(192, kFrame);
    EXPECT_LT(std::abs(car->speedKmh()), 0.5f);
    EXPECT_EQ(doors->notice->text, "Doors open: close them (O) to drive off");
    EXPECT_EQ(bus->GetComponent<BusRecovery>()->TroubleSeconds(), 0.0f) << "held by its doors is not stuck";
    doors->SetAllOpen(false);
    Frames(128, kFrame);
    Input::SetKey(Key::Up, false);
    EXPECT_GT(car->speedKmh(), 5.0f);
}

TEST_F(BusPartsTest, IndicatorsBlinkHornSoundsHeadlightsAndBrakeLightsLight)
{
    BootBus(1);
    auto* lights = bus->GetComponent<BusLights>();
    ASSERT_NE(lights, nullptr);
    // Returns the colour by value, so a result kept from before a key press can be compared with a
    // fresh reading after it.
    auto lamp = [&](const char* name) {
        return bus->transform.Find("Lamps")->Find(name)->object().GetComponent<MeshRenderer>()->color;
    };
    const Color leftOff = lamp("IndicatorFL");
    // The frame after the release matters: without it two presses in a row would look like one
    // held key, and the second E below would not register.
    auto press = [&](Key k) {
        Input::SetKey(k, true);
        Frames(1, kFrame);
        Input::SetKey(k, false);
        Frames(1, kFrame);
    };
    press(Key::Q);
    EXPECT_EQ(lights->indicator, Indicator::Left);
    // The press has already run two frames and may have ticked, so the ticks are counted from
    // here.
    int lit = 0, ticks = Audio::PlayCount("indicator");
    // Stepped one frame at a time to count the lit ones: of 128 frames about 64 should be lit,
    // give or take 4 for where the blink starts.
    for (int i = 0; i < 128; ++i) {  // two seconds
        engine->Step(kFrame);
        lit += lights->IndicatorLit() ? 1 : 0;
    }
    EXPECT_NEAR(lit, 64, 4) << "lit half the time";
    EXPECT_GE(Audio::PlayCount("indicator") - ticks, 5) << "the relay ticks with the blinks";
    EXPECT_EQ(lamp("IndicatorFR"), leftOff) << "the right side stays dark";
    // E moves straight from left to right with no stop at off; pressing it again switches the
    // indicator off.
    press(Key::E);
    EXPECT_EQ(lights->indicator, Indicator::Right);
    press(Key::E);
    EXPECT_EQ(lights->indicator, Indicator::Off);

    press(Key::H);
    EXPECT_EQ(Audio::PlayCount("horn"), 1);
    const Color headOff = lamp("HeadL");
    press(Key::L);
    EXPECT_TRUE(lights->headlights);
    EXPECT_NE(lamp("HeadL"), headOff);
    EXPECT_TRUE(bus->transform.Find("Lamps")->Find("Beams")->object().activeSelf());

    // Read with the headlights on, so the braking colour must differ from whatever the tail lamp
    // shows while driving at night.
    const Color tail = lamp("TailL");
    bus->GetComponent<VehicleController>()->SetProgrammaticInput({0, 1, 0, false});
    Frames(4, kFrame);
    EXPECT_NE(lamp("TailL"), tail) << "brake lights";
}

TEST_F(BusPartsTest, HeadlightsAreTwoSpotsAheadThatComeOnAtNightfallAndObeyTheDriverAfter)
{
    // A sun at a tenth of its usual strength stands for night; no key is pressed before the first
    // check.
    BootBus(1, 0.1f);
    auto* lights = bus->GetComponent<BusLights>();
    ASSERT_NE(lights, nullptr);
    EXPECT_TRUE(lights->headlights) << "on by themselves at night";
    const Transform* beams = bus->transform.Find("Lamps")->Find("Beams");
    // Checked through the parents, since beams switched on under a switched-off group would light
    // nothing.
    ASSERT_TRUE(beams->object().activeInHierarchy());
    for (const char* name : {"SpotL", "SpotR"}) {
        const Transform* spot = beams->Find(name);
        ASSERT_NE(spot, nullptr) << name;
        const auto* light = spot->object().GetComponent<engine::Light>();
        ASSERT_NE(light, nullptr) << name;
        EXPECT_EQ(light->type, engine::LightType::Spot);
        const Vector3 along = spot->forward(), busForward = bus->transform.forward();
        // A dot product above 0.99 means within about 8 degrees of the bus's own direction.
        EXPECT_GT(Vector3::Dot(along, busForward), 0.99f) << name << " shines ahead";
        EXPECT_LT(along.y, 0.0f) << name << " dips towards the road";
    }
    Input::SetKey(Key::L, true);
    Frames(1, kFrame);
    Input::SetKey(Key::L, false);
    // Nearly half a second of darkness follows the key, time enough for an automatic switch to
    // turn the lamps back on if it ignored the driver.
    Frames(30, kFrame);
    EXPECT_FALSE(lights->headlights) << "the driver's L holds while the night lasts";
    EXPECT_FALSE(beams->object().activeSelf());

    scene().FindFirst<engine::Environment>()->sunIntensity = 1;  // dawn
    // The lamps were off, so this turns them on; the two frames after it must see the daylight and
    // turn them off.
    lights->ToggleHeadlights();
    Frames(2, kFrame);
    EXPECT_FALSE(lights->headlights) << "off again when the day comes";
}

// --- The camera's views on the real gameplay scene ---

class CameraViewsTest : public ShippedContentFixture {};

TEST_F(CameraViewsTest, TheLevelStartsBehindTheBusAndVCyclesFollowDriverChase)
{
    BootList(MainBuildList(), kGameplaySceneIndex);
    GameManager::Instance().currentLevel = 2;  // its bus starts facing east, the camera north
    // The level is chosen before the status changes, because the frames that follow start
    // whichever level is current.
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    Frames(2, kFrame);
    Player* player = GameManager::player.Get();
    ASSERT_NE(player, nullptr);
    SceneObject* cam = scene().Find("Main Camera");
    ASSERT_NE(cam, nullptr);
    auto* views = cam->GetComponent<CameraViews>();
    auto* follow = cam->GetComponent<SmoothFollowCamera>();
    const Transform& bus = player->transform();
    // Drops the height and scales back to length 1, so that the camera's downward tilt does not
    // count against its direction.
    auto flat = [](Vector3 v) { return Vector3(v.x, 0, v.z).Normalized(); };
    EXPECT_GT(Vector3::Dot(flat(cam->transform.forward()), flat(bus.forward())), 0.99f)
        << "the first frames look along the bus";

    auto pressV = [&] {
        Input::SetKey(Key::V, true);
        Frames(1, kFrame);
        Input::SetKey(Key::V, false);
        Frames(1, kFrame);
    };
    SceneObject* dash = views->dashboard.Get();
    ASSERT_NE(dash, nullptr);
    EXPECT_FALSE(dash->activeSelf());

    SceneObject* gauge = views->replacedByDashboard.Get();
    ASSERT_NE(gauge, nullptr) << "the HUD's speed gauge";
    EXPECT_TRUE(gauge->activeSelf());

    pressV();
    EXPECT_EQ(views->view, CameraView::Driver);
    // The follow camera must be disabled here, or it would go on moving the same camera away from
    // the driver's seat.
    EXPECT_FALSE(follow->enabled());
    EXPECT_TRUE(dash->activeSelf());
    EXPECT_FALSE(gauge->activeSelf()) << "the dashboard takes the gauge's place";
    EXPECT_LT(Vector3::Distance(cam->transform.position(), bus.Find("DriverSeat")->position()), 0.01f);
    // Along the bus, a little down at the road.
    const Vector3 look = cam->transform.forward();
    EXPECT_GT(Vector3::Dot(Vector3(look.x, 0, look.z).Normalized(), bus.forward()), 0.999f);
    // The forward vector has length 1, so the arcsine of its downward part is the pitch: a look.y
    // of -0.5 would be 30 degrees down.
    EXPECT_NEAR(std::asin(-look.y) * engine::kRad2Deg, views->driverPitchDeg, 0.1f);
    // The arrow, out of sight over the roof, floats ahead of the windscreen instead.
    engine::Transform* arrow = bus.Find("Arrow");
    ASSERT_NE(arrow, nullptr);
    // Both points are taken into the bus's own space before subtracting, so z means ahead and y
    // means up whichever way this level's bus faces.
    const Vector3 toArrow = bus.InverseTransformPoint(arrow->position()) - bus.InverseTransformPoint(cam->transform.position());
    EXPECT_GT(toArrow.z, 3.0f) << "ahead of the driver";
    EXPECT_LT(std::abs(toArrow.y), 1.0f) << "at the driver's eye level";

    pressV();
    EXPECT_EQ(views->view, CameraView::Chase);
    EXPECT_FALSE(dash->activeSelf());
    EXPECT_TRUE(gauge->activeSelf());
    EXPECT_GT(cam->transform.position().y - bus.position().y, 9.0f) << "high above the bus";
    EXPECT_GT(bus.InverseTransformPoint(arrow->position()).y, 3.0f) << "back over the roof";

    pressV();
    EXPECT_EQ(views->view, CameraView::Follow);
    EXPECT_TRUE(follow->enabled());
    follow->ChangeCameraView();  // the quarter-turn button still works in the follow view
    // The flag going down shows that the turn was accepted.
    EXPECT_FALSE(follow->isReadyToChange);
}

}  // namespace

// The driving model on a flat road: pedals, steering and its input sources, the gearbox, holding a
// bus with the kinematic switch, every bus of assets/vehicles.json, and that file's loader.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "platform/VehicleSettings.h"
#include "support/DrivingGround.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

constexpr float kFrame = 0.02f;  // one fixed step a frame
// Must stay the inverse of kFrame (50 * 0.02 = 1), because the helpers below turn seconds into
// frame counts with it.
constexpr int kPerSecond = 50;

// Shared ground for the driving tests: one bus on a flat road, stepped in fixed frames. BootWith
// has to come before the helpers that read or drive the bus, since they go through pointers it
// fills in.
class VehicleFixture : public EngineFixture {
protected:
    VehicleObject bus;
    // Loaded anew for each test. The tests pick a bus by its place in the file, so reordering the
    // file changes which bus they drive.
    std::vector<VehicleSettings> buses = LoadBuses();

    void BootWith(const VehicleSettings& settings, const Vector3& at = Vector3::Zero())
    {
        Boot({[&](Scene& s) {
            AddGround(s);
            bus = CreateVehicleObject(s, settings, "Bus");
            bus.root->transform.localPosition = at;
        }});
    }
    // Rounded to the nearest frame because a product such as 0.1f * 50 need not be exactly 5, and
    // a plain cast would lose a whole frame if it came out just below.
    void Seconds(float seconds) { Frames(static_cast<int>(std::lround(seconds * kPerSecond)), kFrame); }
    // Steps until the bus reads at least kmh; the seconds it took, or -1 within limitSeconds.
    float SecondsToReach(float kmh, float limitSeconds)
    {
        // Running out of frames gives a negative count, passed on as -1 so that callers can test
        // the result against 0.
        const int frames = FramesUntil([&] { return bus.controller->speedKmh() >= kmh; }, kFrame,
                                       static_cast<int>(limitSeconds * kPerSecond));
        return frames < 0 ? -1.0f : static_cast<float>(frames) / kPerSecond;
    }
    Vector3 position() const { return bus.root->transform.position(); }
    Vector3 up() const { return bus.root->transform.up(); }
    Vector3 forward() const { return bus.root->transform.forward(); }
    void Drive(float throttle, float brake, float steer, bool handbrake = false)
    {
        // The values stay in force on later steps until another Drive or ClearProgrammaticInput.
        // While they do, keys and on-screen controls have no effect.
        bus.controller->SetProgrammaticInput({throttle, brake, steer, handbrake});
    }
    void TearDown() override
    {
        // VehicleInputs is global state and some tests leave its gas, wheel or brake set. Without
        // the reset the next test's bus would start with those pressed.
        VehicleInputs::Reset();
        EngineFixture::TearDown();
    }
};

// --- Pedals and steering ---

struct SteerCase {
    float steer;
    int turnSign;  // sign of the heading's x after the drive: + right, - left, 0 straight
};

class SteeringTest : public VehicleFixture, public ::testing::WithParamInterface<SteerCase> {};

// The bus first drives straight to pick up speed, since steering a standing bus would not turn it.
// The turn is then judged by heading and by sideways travel, so sliding without turning does not
// pass.
TEST_P(SteeringTest, ThrottleDrivesForwardAndSteeringTurnsTheBus)
{
    // Guards buses[1] below: a short or unreadable file ends the test here instead of indexing
    // past the end.
    ASSERT_GE(buses.size(), 2u);
    BootWith(buses[1]);
    Seconds(1);
    const Vector3 start = position();
    Drive(1, 0, 0);
    Seconds(3);
    EXPECT_GT(position().z - start.z, 8.0f) << "the bus must move forward along +Z";
    EXPECT_GT(bus.controller->speedKmh(), 15.0f);
    Drive(1, 0, GetParam().steer);
    Seconds(1.5f);
    // This is the sine of the heading angle measured from +Z, so the bound of 0.3 asks for a turn
    // of about 17 degrees.
    const float heading = forward().x;
    const float side = position().x - start.x;
    switch (GetParam().turnSign) {
    case 1:
        EXPECT_GT(heading, 0.3f);
        EXPECT_GT(side, 1.0f);
        break;
    case -1:
        EXPECT_LT(heading, -0.3f);
        EXPECT_LT(side, -1.0f);
        break;
    default:
        EXPECT_NEAR(heading, 0.0f, 0.01f);
        EXPECT_NEAR(side, 0.0f, 0.05f);
        break;
    }
    // The y of the up vector is the cosine of the tilt, so 0.95 allows roughly 18 degrees.
    EXPECT_GT(up().y, 0.95f);
}

INSTANTIATE_TEST_SUITE_P(Directions, SteeringTest,
                         ::testing::Values(SteerCase{0, 0}, SteerCase{1, 1}, SteerCase{-1, -1}));

// Programmatic input separates the two intentions: negative throttle reverses, and brake stays a
// brake even once the bus stands. The brake key, tested next, changes its meaning at standstill.
TEST_F(VehicleFixture, ReverseThrottleBacksUpAndBrakeOnlyBrakes)
{
    BootWith(buses[0]);
    Seconds(1);
    const float z0 = position().z;
    Drive(-1, 0, 0);
    Seconds(4);
    EXPECT_LT(position().z - z0, -3.0f);
    EXPECT_EQ(bus.controller->currentGear(), -1);
    EXPECT_GE(bus.controller->speedKmh(), -21.0f) << "reverse is limited";
    Drive(0, 1, 0);
    Seconds(3);
    EXPECT_NEAR(bus.controller->speedKmh(), 0.0f, 0.5f);
    const float z1 = position().z;
    Seconds(2);
    EXPECT_NEAR(position().z, z1, 0.05f) << "a programmatic brake holds a standing bus instead of reversing it";
}

TEST_F(VehicleFixture, BrakeKeyBrakesARollingBusAndReversesAStandingOne)
{
    BootWith(buses[1]);
    Seconds(1);
    Input::SetKey(Key::Up, true);
    Seconds(4);
    Input::SetKey(Key::Up, false);
    // The rest depends on the bus rolling forward, because the same key means reverse on a
    // standing bus.
    ASSERT_GT(bus.controller->speedKmh(), 20.0f);
    Input::SetKey(Key::Down, true);
    Seconds(0.5f);
    EXPECT_GT(bus.controller->appliedInput().brake, 0.0f) << "rolling forward: the pedal brakes";
    EXPECT_EQ(bus.controller->appliedInput().throttle, 0.0f);
    // The key stays down all the way through, so the change from braking to reversing comes from
    // the controller and not from a second press.
    const int frames = FramesUntil([&] { return bus.controller->speedKmh() < 0; }, kFrame, 10 * kPerSecond);
    ASSERT_GT(frames, 0) << "held on, it backs up once stopped";
    Seconds(2);
    EXPECT_LT(bus.controller->speedKmh(), -3.0f);
    EXPECT_EQ(bus.controller->currentGear(), -1);
    Input::SetKey(Key::Down, false);
}

// The pedal of a bus braked to a stop holds it for a moment before it selects reverse, whichever
// device presses it; a bus already rolling back keeps reversing at once.
struct PedalCase {
    const char* name;
    bool touch;  // the on-screen brake button instead of the key
};

class BrakeThenReverseTest : public VehicleFixture, public ::testing::WithParamInterface<PedalCase> {};

// Measures the pause in steps, from the moment the bus counts as standing to the first negative
// throttle, and then checks that no pause applies when the bus is already rolling backwards.
TEST_P(BrakeThenReverseTest, ReversesOnlyAfterStandingOnTheBrake)
{
    // Sends the press to the key or the touch button, so both devices go through identical steps
    // and must show the same timing.
    auto press = [&](bool down) {
        if (GetParam().touch) VehicleInputs::brake = down;
        else Input::SetKey(Key::Down, down);
    };
    BootWith(buses[1]);
    Seconds(1);
    Drive(1, 0, 0);
    ASSERT_GT(SecondsToReach(25, 10), 0);
    // Needed before the press: a programmatic input overrides the devices, and the bus would go on
    // accelerating.
    bus.controller->ClearProgrammaticInput();
    press(true);
    // Standing is taken as below 1.5 km/h, not exactly 0, and the count of steps to reverse starts
    // from there.
    const int toStand = FramesUntil([&] { return bus.controller->speedKmh() < 1.5f; }, kFrame, 10 * kPerSecond);
    ASSERT_GT(toStand, 0);
    const int toReverse =
        FramesUntil([&] { return bus.controller->appliedInput().throttle < 0; }, kFrame, 2 * kPerSecond);
    ASSERT_GT(toReverse, 0) << "held on, the pedal reverses in the end";
    // With 0.02 s a step, 14 to 17 steps is a pause of 0.28 to 0.34 s.
    EXPECT_GE(toReverse, 14) << "reverse came " << toReverse << " steps after the stand";
    EXPECT_LE(toReverse, 17);
    Seconds(2);
    EXPECT_LT(bus.controller->speedKmh(), -3.0f);
    // Let go while rolling back and press again: no second pause.
    press(false);
    // Two frames are enough for the release to be seen, but too short for the bus to lose its
    // backward roll, which is what makes the next press reverse at once.
    Frames(2, kFrame);
    press(true);
    Frames(1, kFrame);
    EXPECT_LT(bus.controller->appliedInput().throttle, 0.0f);
    press(false);
}

INSTANTIATE_TEST_SUITE_P(Devices, BrakeThenReverseTest,
                         ::testing::Values(PedalCase{"Key", false}, PedalCase{"Touch", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Full throttle for 40 s should use the whole gearbox and settle at the governed speed. The window
// of 3 km/h below to 2 above fails both a bus that cannot get there and a governor that lets it
// run on.
TEST_F(VehicleFixture, GearboxShiftsUpWithSpeedAndTheGovernorHoldsTopSpeed)
{
    const VehicleSettings& s = buses[1];
    BootWith(s);
    Seconds(1);
    Drive(1, 0, 0);
    int highest = 1;
    float fastest = 0, highestRpm = 0;
    for (int i = 0; i < 40 * kPerSecond; ++i) {
        // Stepped one frame at a time, not through Seconds, so that a short peak in revs or speed
        // between two readings is not missed.
        engine->Step(kFrame);
        highest = std::max(highest, bus.controller->currentGear());
        fastest = std::max(fastest, bus.controller->speedKmh());
        highestRpm = std::max(highestRpm, bus.controller->engineRpm());
    }
    // Forward gears count from 1, so the highest gear number equals the number of ratios.
    EXPECT_EQ(highest, static_cast<int>(s.gearRatios.size()));
    EXPECT_LE(highestRpm, s.maxRpm);
    EXPECT_GT(fastest, s.topSpeedKmh - 3);
    EXPECT_LT(fastest, s.topSpeedKmh + 2);
    // Off the gas it coasts down and the gearbox follows.
    Drive(0, 1, 0);
    Seconds(8);
    // With the bus stopped and the brake still on, the gearbox must rest in first, not in reverse.
    EXPECT_EQ(bus.controller->currentGear(), 1);
}

TEST_F(VehicleFixture, SteeringLockNarrowsWithSpeed)
{
    BootWith(buses[1]);
    const VehicleSettings& s = buses[1];
    VehicleController& c = *bus.controller;
    EXPECT_FLOAT_EQ(c.MaxSteerDeg(0), s.maxSteerLowSpeedDeg);
    EXPECT_FLOAT_EQ(c.MaxSteerDeg(kSteerFadeStartKmh), s.maxSteerLowSpeedDeg);
    EXPECT_FLOAT_EQ(c.MaxSteerDeg(s.topSpeedKmh), s.maxSteerHighSpeedDeg);
    EXPECT_FLOAT_EQ(c.MaxSteerDeg(-s.topSpeedKmh), s.maxSteerHighSpeedDeg) << "reversing fast narrows it too";
    float previous = c.MaxSteerDeg(0);
    // Runs 20 km/h past the top speed to check that the angle does not start to grow again there,
    // and the last check that it does not fall below the high-speed value.
    for (float v = 5; v <= s.topSpeedKmh + 20; v += 5) {
        EXPECT_LE(c.MaxSteerDeg(v), previous) << v << " km/h";
        previous = c.MaxSteerDeg(v);
    }
    EXPECT_GE(previous, s.maxSteerHighSpeedDeg);
}

TEST_F(VehicleFixture, HandbrakeStopsAndHoldsTheBus)
{
    BootWith(buses[1]);
    Seconds(1);
    Drive(1, 0, 0);
    ASSERT_GT(SecondsToReach(30, 10), 0);
    // Throttle is released together with this, so the handbrake has just the bus's momentum to
    // overcome. The 8 s cover both the stop and some time holding it.
    Drive(0, 0, 0, true);
    Seconds(8);
    EXPECT_NEAR(bus.controller->speedKmh(), 0.0f, 0.5f);
    EXPECT_GT(up().y, 0.95f);
}

// --- Input sources ---

struct SourceCase {
    // One row sets all the steering sources at once to differing values, so the steer that comes
    // out shows which of them was read.
    const char* name;
    bool tilt, wheel;
    // What the player does: keys, tilt (accelerometer x) and the on-screen wheel.
    bool rightKey;
    float accelX;
    float wheelInput;
    float expectedSteer;
};

class InputSourceTest : public VehicleFixture, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(InputSourceTest, SwitchesChooseTheSteeringSource)
{
    const SourceCase& c = GetParam();
    BootWith(buses[0]);
    Seconds(0.5f);
    // Switched on a bus that is already running, so the choice of source has to be read while
    // driving and not just when the bus is created.
    bus.controller->useAccelerometerForSteering = c.tilt;
    bus.controller->useSteeringWheelForSteering = c.wheel;
    Input::SetKey(Key::Right, c.rightKey);
    Input::SetAcceleration({c.accelX, 0, 0}, true);
    VehicleInputs::wheel = c.wheelInput;
    VehicleInputs::gas = true;
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(bus.controller->appliedInput().steer, c.expectedSteer);
    EXPECT_FLOAT_EQ(bus.controller->appliedInput().throttle, 1.0f) << "gas comes from the buttons in every scheme";

    // A programmatic input overrides every source until it is cleared.
    Drive(0, 0, -0.25f);
    Seconds(0.1f);
    EXPECT_FLOAT_EQ(bus.controller->appliedInput().steer, -0.25f);
    EXPECT_FLOAT_EQ(bus.controller->appliedInput().throttle, 0.0f);
    bus.controller->ClearProgrammaticInput();
    Seconds(0.1f);
    // The devices were left as they were during the override, so their steer must come back
    // without a new press.
    EXPECT_FLOAT_EQ(bus.controller->appliedInput().steer, c.expectedSteer);
}

// In the Buttons row the right key gives 1 although tilt and wheel both point left. In the Tilt
// row an acceleration of -0.2 must give -0.5, so tilt is not passed on one to one, whereas the
// wheel's -0.75 is.
INSTANTIATE_TEST_SUITE_P(
    Schemes, InputSourceTest,
    ::testing::Values(SourceCase{"Buttons", false, false, true, -0.4f, -1.0f, 1.0f},
                      SourceCase{"Tilt", true, false, true, -0.2f, 1.0f, -0.5f},
                      SourceCase{"Wheel", false, true, true, 0.4f, -0.75f, -0.75f},
                      // The wheel wins when both switches are on.
                      SourceCase{"Both", true, true, false, 0.4f, 0.5f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Holding the bus still ---

// Pushes its object's body at every fixed step while on.
class Pusher : public Behaviour {
public:
    Vector3 force;
    bool on = false;
    void OnFixedUpdate() override
    {
        // The body is looked up on each step, and an object without one is skipped. The force has
        // to be added again every step to act as a steady push.
        if (RigidBody* rb = object().GetComponent<RigidBody>(); rb && on) rb->AddForce(force);
    }
};

// The bus is frozen at speed, with throttle on and a push added, to show that nothing moves a
// kinematic body. After release the push is off at first, so movement then could come from
// leftover speed alone.
TEST_F(VehicleFixture, KinematicHoldsTheBusAgainstPushAndThrottleAndReleaseHandsItBack)
{
    BootWith(buses[1]);
    Pusher& pusher = bus.root->AddComponent<Pusher>();
    pusher.force = {0, 0, buses[1].massKg * 8.0f};  // 8 m/s^2 worth: more than the parking hold
    Seconds(1);
    Drive(1, 0, 0);
    ASSERT_GT(SecondsToReach(20, 10), 0);

    bus.rigidBody->SetKinematic(true);
    // Read before another step runs, so the velocity has to be cleared by the call itself.
    EXPECT_EQ(bus.rigidBody->velocity(), Vector3::Zero()) << "held at once, not at the next step";
    const Vector3 held = position();
    pusher.on = true;
    Seconds(3);
    EXPECT_LT(Vector3::Distance(position(), held), 0.03f);
    EXPECT_NEAR(bus.controller->speedKmh(), 0.0f, 0.01f);

    bus.rigidBody->SetKinematic(false);
    pusher.on = false;
    // The throttle was still at 1 from before the hold. Left on, it would move the bus and hide
    // whether it was released from rest.
    Drive(0, 0, 0);
    Seconds(1);
    EXPECT_LT(Vector3::Distance(position(), held), 0.1f) << "released from rest, not with the speed it had";
    pusher.on = true;
    // Without resistance 8 m/s^2 for 2 s would cover 16 m. The check asks for just 2 m, leaving
    // room for whatever holds a parked bus back.
    Seconds(2);
    EXPECT_GT(position().z - held.z, 2.0f) << "physics drives it again";
}

// Moving the transform of a kinematic bus must carry the body along. If the body kept its old
// place, the bus would jump back towards the start on release.
TEST_F(VehicleFixture, KinematicBusFollowsItsTransformAndResumesFromThere)
{
    BootWith(buses[0]);
    Seconds(1);
    bus.rigidBody->SetKinematic(true);
    bus.root->transform.SetPosition({20, 0.2f, 30});
    Seconds(1);
    // The height of 0.2 is part of this comparison, so the bus must also stay up while held. After
    // release just x and z are compared, since it may then drop onto its wheels.
    EXPECT_LT(Vector3::Distance(position(), {20, 0.2f, 30}), 0.01f);
    bus.rigidBody->SetKinematic(false);
    Seconds(2);
    EXPECT_NEAR(position().x, 20.0f, 0.1f);
    EXPECT_NEAR(position().z, 30.0f, 0.1f);
    EXPECT_TRUE(bus.controller->IsGrounded());
}

// A slab 0.15 m high under the whole bus, lower than its underside: the wheels stand on it unless it
// carries no wheels, and then the bus rests on the road below as if it were not there, while a ray
// still finds it.
TEST_F(VehicleFixture, WheelsPassASlabThatCarriesNoWheelsAndStandOnOneThatDoes)
{
    // Boots a fresh scene for each variant and returns the height at which the bus comes to rest,
    // so the three results differ by nothing but the slab.
    auto restHeight = [&](int slab) {  // 0 none, 1 carries wheels, 2 carries none
        Boot({[&](Scene& s) {
            AddGround(s);
            if (slab > 0) {
                SceneObject& o = s.CreateObject("Slab");
                // The centre sits at half the thickness: 0.075 m for a slab of 0.15 m, which puts
                // its underside level with the road.
                o.transform.localPosition = {0, 0.075f, 0};
                o.AddComponent<BoxCollider>(Vector3(20, 0.15f, 40)).carriesWheels = slab == 1;
            }
            bus = CreateVehicleObject(s, buses[1], "Bus");
        }});
        Seconds(3);
        EXPECT_TRUE(bus.controller->IsGrounded());
        if (slab == 2) {
            RaycastHit hit;
            // The ray goes down at x = 5, inside the slab's half width of 10 m. The hit is read
            // after && and so just when the ray found something.
            EXPECT_TRUE(Physics::Raycast({5, 1, 0}, {0, -1, 0}, 2, &hit) && hit.collider->object().name == "Slab");
        }
        return position().y;
    };
    const float road = restHeight(0);
    EXPECT_NEAR(restHeight(1), road + 0.15f, 0.02f);
    // Much tighter than the check above: a slab that carries no wheels must leave the resting
    // height practically unchanged, not just lower than the slab's top.
    EXPECT_NEAR(restHeight(2), road, 1e-3f);
}

// The gameplay scene's way: every bus starts inactive; one is activated, placed at the spawn point
// and driven; a vehicle change deactivates it and activates another.
TEST_F(VehicleFixture, BusActivatedAndPlacedAtRuntimeSettlesAndDrivesAndAChangeHandsOver)
{
    // Two buses are needed at once, so the fixture's own `bus` stays empty here and the helpers
    // built on it, such as position() and Drive(), cannot be used.
    VehicleObject first, second;
    Boot({[&](Scene& s) {
        AddGround(s);
        first = CreateVehicleObject(s, buses[0], "First");
        second = CreateVehicleObject(s, buses[3], "Second");
        second.root->transform.localPosition = {20, 0, 0};
        first.root->SetActive(false);
        second.root->SetActive(false);
    }});
    Seconds(0.5f);
    PhysicsWorld& world = *scene().FindSystem<PhysicsWorld>();
    // The buses were created and then deactivated within the same builder, so this also shows that
    // creating one leaves nothing behind in the physics world.
    EXPECT_EQ(world.bodyCount(), 0u) << "inactive buses are not in the world";

    first.root->SetActive(true);
    // Placed after activation, so the body is already in the world and has to follow the jump,
    // turned to face +X and dropped from 0.3 m onto its wheels.
    first.root->transform.SetPosition({-30, 0.3f, 10});
    first.root->transform.SetRotation(Quaternion::Euler({0, 90, 0}));
    Seconds(2);
    EXPECT_EQ(first.controller->WheelsOnGround(), 6);
    EXPECT_NEAR(first.root->transform.position().x, -30, 0.05f);
    first.controller->SetProgrammaticInput({1, 0, 0, false});
    Seconds(3);
    // It started at x = -30, so this asks for more than 5 m along the new heading.
    EXPECT_GT(first.root->transform.position().x, -25.0f) << "drives along its own forward, +X here";

    first.root->SetActive(false);
    second.root->SetActive(true);
    // Checked without a step in between: one body has left and the other has entered as soon as
    // the calls return.
    EXPECT_EQ(world.bodyCount(), 1u);
    Seconds(2);
    EXPECT_EQ(second.controller->WheelsOnGround(), 6);
    second.controller->SetProgrammaticInput({1, 0, 0, false});
    Seconds(3);
    EXPECT_GT(second.root->transform.position().z, 5.0f);
    EXPECT_GT(first.root->transform.position().x, -25.0f) << "the parked one stays where it was left";

    // Back again: it starts from rest where it stood, not with the speed it had.
    second.root->SetActive(false);
    // Taken before the bus is activated again, so that any jump or roll on waking is measured
    // against it.
    const Vector3 left = first.root->transform.position();
    first.root->SetActive(true);
    // The full throttle given before the change would otherwise still be in force and drive the
    // bus away.
    first.controller->ClearProgrammaticInput();
    Seconds(1);
    EXPECT_LT(Vector3::Distance(first.root->transform.position(), left), 0.3f);
}

// --- Wheels ---

TEST_F(VehicleFixture, WheelObjectsFollowTheWheelsAndStayOutOfPhysics)
{
    BootWith(buses[1]);
    Seconds(1);
    ASSERT_EQ(bus.wheels.size(), buses[1].wheels.size());
    // Find may return null, so the object is taken just when the wheel exists. The assert below
    // then stops the test before either pointer is used.
    SceneObject* fl = bus.wheelGroup->transform.Find("FL") ? &bus.wheelGroup->transform.Find("FL")->object() : nullptr;
    SceneObject* rr2 = bus.wheelGroup->transform.Find("RR2") ? &bus.wheelGroup->transform.Find("RR2")->object() : nullptr;
    ASSERT_TRUE(fl && rr2);
    const Bounds b = fl->GetComponent<Collider>()->bounds();
    EXPECT_NEAR(b.min.y, 0.0f, 0.1f) << "a standing wheel's box reaches down to the road";
    // FL has to lie on the left (negative x) and to the front (positive z), which catches swapped
    // wheel names or mirrored positions.
    EXPECT_LT(b.center().x, 0.0f);
    EXPECT_GT(b.center().z, 0.0f);
    EXPECT_FALSE(fl->GetComponent<Collider>()->inWorld());

    Drive(1, 0, 0);
    Seconds(3);
    // Index 5 is taken to be RR2, so this relies on the wheel order in the vehicles file and on
    // the bus having six wheels.
    const Vector3 rrWheel = bus.controller->wheelPoses()[5].position;
    EXPECT_LT(Vector3::Distance(rr2->transform.position(), rrWheel), 1e-3f);
    EXPECT_GT(rr2->transform.position().z, 5.0f);

    // A ray down at the wheel meets the road, not a wheel or the body's underside.
    RaycastHit hit;
    // The ray starts at the wheel's own centre. Any wheel or chassis shape that could be hit from
    // there would be reported before the road.
    const Vector3 at = fl->transform.position();
    ASSERT_TRUE(Physics::Raycast(at, Vector3(0, -1, 0), 5, &hit));
    EXPECT_EQ(&hit.collider->object(), scene().Find("Ground"));
}

// --- Every bus of the game ---

class EveryBusTest : public VehicleFixture, public ::testing::WithParamInterface<int> {};

// One drive through what each bus must manage: stand still, accelerate, swerve at full and half
// speed, and stop. Each stage starts from the state the last one left, so their order matters.
TEST_P(EveryBusTest, SettlesAcceleratesTurnsAtTopSpeedWithoutTippingAndStops)
{
    // The parameters below run from 0 to 5, so a file with fewer buses must stop here before the
    // index is used.
    ASSERT_EQ(buses.size(), 6u);
    const VehicleSettings& s = buses[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(s.name);
    BootWith(s);

    Seconds(3);
    // The first 3 s let the springs settle. The position is then compared over one more second,
    // which catches a bus that creeps on its own.
    const Vector3 settled = position();
    Seconds(1);
    EXPECT_EQ(bus.controller->WheelsOnGround(), static_cast<int>(s.wheels.size()));
    EXPECT_GT(up().y, 0.999f);
    EXPECT_LT(Vector3::Distance(position(), settled), 0.01f) << "at rest";
    EXPECT_NEAR(position().y, 0.0f, 0.15f) << "it stands on its wheels, not on its body";

    Drive(1, 0, 0);
    const float to30 = SecondsToReach(30, 10);
    EXPECT_GT(to30, 0) << "30 km/h within 10 s";
    // Two km/h short of the limit, because the speed may level off just under the governed value
    // and the wait would then run out.
    ASSERT_GT(SecondsToReach(s.topSpeedKmh - 2, 60), 0) << "reaches its top speed";

    // Full lock one way, then the other, at top speed and at half of it: the bus may run wide,
    // but stays on its wheels, through the bend and through the swing back.
    auto swerve = [&](float throttle) {
        // Keeps the worst lean and the number of badly grounded steps across both directions,
        // checked on each step so that a brief hop is not missed.
        float lowestUp = 1;
        int airborne = 0;
        for (float steer : {1.0f, -1.0f}) {
            Drive(throttle, 0, steer);
            for (int i = 0; i < 3 * kPerSecond; ++i) {
                engine->Step(kFrame);
                lowestUp = std::min(lowestUp, up().y);
                airborne += bus.controller->IsGrounded() ? 0 : 1;
            }
        }
        EXPECT_GT(lowestUp, 0.95f) << "leaned over on the bend";
        EXPECT_EQ(airborne, 0) << "steps with most wheels off the ground";
    };
    swerve(1);
    Drive(0, 0.5f, 0);
    // Half brake until the bus is below half its top speed, so the second swerve starts from a
    // known speed. The assert fails if that takes longer than 20 s.
    ASSERT_GT(FramesUntil([&] { return bus.controller->speedKmh() < s.topSpeedKmh / 2; }, kFrame, 20 * kPerSecond), 0);
    swerve(0.5f);

    // Straight again, then a full stop.
    Drive(1, 0, 0);
    Seconds(3);
    const float speed = bus.controller->speedKmh();
    const Vector3 from = position();
    Drive(0, 1, 0);
    const int frames = FramesUntil([&] { return std::abs(bus.controller->speedKmh()) < 0.5f; }, kFrame, 10 * kPerSecond);
    ASSERT_GT(frames, 0) << "stops with the brake";
    // Changed to m/s for the stopping distance v^2 / (2a). From 72 km/h v is 20, which allows 400
    // / 8 = 50 m plus 20 * 0.2 = 4 m for the brakes to take hold, 54 m in all.
    const float v = speed / 3.6f;
    const float distance = Vector3::Distance(position(), from);
    // Better than 4 m/s^2 on average from wherever it was.
    EXPECT_LT(distance, v * v / (2 * 4.0f) + v * 0.2f) << "from " << speed << " km/h";
    EXPECT_GT(up().y, 0.95f);
}

// Covers both tests written for EveryBusTest, including the one defined after this point. The
// range must match the number of buses in the file.
INSTANTIATE_TEST_SUITE_P(Buses, EveryBusTest, ::testing::Range(0, 6));

// The body leans out of a full-lock turn and dips its nose under the brake: the chassis' own
// motion on its springs, enough to see from the follow camera, never enough to tip.
TEST_P(EveryBusTest, LeansInTurnsAndPitchesUnderTheBrake)
{
    const VehicleSettings& s = buses[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(s.name);
    BootWith(s);
    Seconds(2);
    Drive(1, 0, 0);
    ASSERT_GT(SecondsToReach(30, 20), 0);
    // Half throttle keeps the bus moving through the turn, since without speed there would be no
    // sideways force to lean it.
    Drive(0.5f, 0, 1);
    float roll = 0, rollTowardsRight = 0;
    for (int i = 0; i < 3 * kPerSecond; ++i) {
        engine->Step(kFrame);
        // The height of the right-hand axis is the sine of the roll. It is positive when the right
        // side is higher, which is the outward lean expected in a right turn.
        const float lean = std::asin(bus.root->transform.right().y) * kRad2Deg;  // + : left side down
        // The size picks the strongest lean, and its signed value is kept beside it so that the
        // direction can be checked afterwards.
        if (std::abs(lean) > roll) roll = std::abs(lean), rollTowardsRight = lean;
    }
    EXPECT_GT(roll, 1.5f) << "a right-hand full-lock turn at 30 km/h leans the body";
    EXPECT_LT(roll, 8.0f);
    EXPECT_GT(rollTowardsRight, 0.0f) << "outwards: the left side goes down in a right turn";

    Drive(1, 0, 0);
    ASSERT_GT(SecondsToReach(40, 20), 0);
    Drive(0, 1, 0);
    float pitch = 0;
    for (int i = 0; i < 2 * kPerSecond; ++i) {
        engine->Step(kFrame);
        // The forward axis points below the horizon when the nose dips, so the sign is turned to
        // make that positive. Starting from 0 means a raised nose does not count.
        pitch = std::max(pitch, -std::asin(forward().y) * kRad2Deg);  // nose down
    }
    EXPECT_GT(pitch, 0.2f) << "the nose dips under the brake";
    // The brake is still on, so by now the bus stands and the springs have had time to level it.
    Seconds(3);
    EXPECT_GT(up().y, 0.999f) << "and settles level";
}

TEST(VehicleFile, EveryBusHasTheWheelsAndDoorsTheGameNeeds)
{
    const std::vector<VehicleSettings> buses = LoadBuses();
    ASSERT_EQ(buses.size(), 6u);
    for (const VehicleSettings& s : buses) {
        SCOPED_TRACE(s.name);
        // Matches the whole name, so RR2 is not satisfied by a wheel called RR. The wheel test
        // above looks up these same two names.
        auto has = [&](const char* name) {
            return std::any_of(s.wheels.begin(), s.wheels.end(), [&](const WheelSettings& w) { return w.name == name; });
        };
        EXPECT_TRUE(has("FL"));
        EXPECT_TRUE(has("RR2"));
        EXPECT_GE(s.doors.size(), 2u);
        EXPECT_GE(s.topSpeedKmh, 50);
        EXPECT_LE(s.topSpeedKmh, 90);
    }
}

// --- The vehicles file ---

// One valid entry; each error case edits one field of it.
std::string ValidEntry()
{
    // The cases below edit this text by exact search, so its spacing and line breaks matter:
    // changing the layout can leave an edit with nothing to match.
    return R"({"name": "T", "color": "#102030", "massKg": 9000, "chassisSize": [2.5, 3, 10], "groundClearance": 0.4,
      "centerOfMass": [0, 1, 0], "wheelRadius": 0.5, "suspensionRestLength": 0.3, "suspensionStiffness": 30,
      "suspensionDamping": 4, "suspensionCompression": 3, "suspensionTravel": 0.25, "frictionSlip": 1.3,
      "rollInfluence": 0.05,
      "wheels": [{"name": "FL", "position": [-1, 0.5, 3], "steer": true, "drive": false, "handbrake": false},
                 {"name": "FR", "position": [1, 0.5, 3], "steer": true, "drive": false, "handbrake": false},
                 {"name": "RL2", "position": [-1, 0.5, -3], "steer": false, "drive": true, "handbrake": true},
                 {"name": "RR2", "position": [1, 0.5, -3], "steer": false, "drive": true, "handbrake": true}],
      "torqueCurve": [[800, 500], [1500, 900]], "idleRpm": 700, "maxRpm": 2500, "gearRatios": [3, 1.5, 1],
      "reverseRatio": 3.5, "finalDrive": 5, "topSpeedKmh": 70, "maxSteerLowSpeedDeg": 30,
      "maxSteerHighSpeedDeg": 5, "brakeTorque": 5000, "handbrakeTorque": 8000,
      "doors": [[1.6, 0, 3], [1.6, 0, -1]]})";
}

// Changes the first match alone and works on its own copy, so the text passed in stays intact. A
// pattern that is not found is reported, since the unchanged entry would otherwise be tested in
// place of the broken one.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One text for the loader and the part of its message that must appear. The longer expectations
// also fix the entry number, the bus name and the value that was rejected.
struct FileCase {
    const char* name;
    std::string json;
    std::string expected;  // a part of the message; empty: loads
};

class VehicleFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(VehicleFileTest, RejectsBadDataWithOneMessageNamingFileEntryAndField)
{
    // Starts with one marked entry, so the test can tell a list left alone from one that was
    // cleared or partly filled.
    std::vector<VehicleSettings> out(1);
    out[0].name = "untouched";
    const std::string message = ParseVehicleSettings(GetParam().json, out, "assets/vehicles.json");
    if (GetParam().expected.empty()) {
        EXPECT_EQ(message, "");
        // The text holds two vehicles and the list already held one, so a size of 2 means the old
        // content was replaced; adding to it would give 3.
        EXPECT_EQ(out.size(), 2u);
        return;
    }
    EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
    // Searching backwards from position 0 can match just at the very start, so this checks that
    // the message begins with the file name.
    EXPECT_EQ(message.rfind("assets/vehicles.json: ", 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
    ASSERT_EQ(out.size(), 1u) << "a failed load leaves the list as it was";
    EXPECT_EQ(out[0].name, "untouched");
}

// Puts a valid vehicle named A before the one under test. Errors must therefore point to entry 2,
// and the loader has to read past a good entry first. The rename avoids a clash with the name T.
std::string Two(const std::string& second) { return R"({"vehicles": [)" + Replace(ValidEntry(), "\"T\"", "\"A\"") + "," + second + "]}"; }
const std::string kValid = ValidEntry();

// Most rows break one thing in an otherwise valid entry. NoDrivenWheel edits twice because two
// wheels are driven and Replace changes one match at a time. HugeNumber and OverflowingNumber
// differ in kind: 1e300 fits a double but not a float and is refused by field, while 1e400 exceeds
// even a double and fails as JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, VehicleFileTest,
    ::testing::Values(
        FileCase{"Valid", Two(kValid), ""},
        FileCase{"NotJson", "{\"vehicles\": [", "assets/vehicles.json: not valid JSON"},
        FileCase{"NotAnObject", "[1, 2]", "must be an object with a 'vehicles' array"},
        FileCase{"NoList", "{}", "field 'vehicles' is missing"},
        FileCase{"EmptyList", "{\"vehicles\": []}", "field 'vehicles' has no entries"},
        FileCase{"EntryNotObject", Two("7"), "entry 2: must be an object"},
        FileCase{"NoDoors", Two(Replace(kValid, "[[1.6, 0, 3], [1.6, 0, -1]]", "[]")),
                 "entry 2 (T): field 'doors' needs at least 2 doors"},
        FileCase{"OneDoor", Two(Replace(kValid, "[[1.6, 0, 3], [1.6, 0, -1]]", "[[1, 0, 1]]")), "field 'doors'"},
        FileCase{"BadDoor", Two(Replace(kValid, "[1.6, 0, -1]", "[1.6, 0]")), "field 'doors[1]' must be an array of 3"},
        FileCase{"ZeroMass", Two(Replace(kValid, "\"massKg\": 9000", "\"massKg\": 0")),
                 "entry 2 (T): field 'massKg' must be between 500 and 60000 kg, got 0"},
        // Physical nonsense that is still a number: refused with the plausible range.
        FileCase{"HugeWheel", Two(Replace(kValid, "\"wheelRadius\": 0.5", "\"wheelRadius\": 1e9")),
                 "entry 2 (T): field 'wheelRadius' must be between 0.1 and 2 m, got 1e+09"},
        FileCase{"FeatherBus", Two(Replace(kValid, "\"massKg\": 9000", "\"massKg\": 3")), "field 'massKg' must be between 500"},
        FileCase{"RocketBus", Two(Replace(kValid, "\"topSpeedKmh\": 70", "\"topSpeedKmh\": 5000")),
                 "field 'topSpeedKmh' must be between 5 and 250 km/h, got 5000"},
        FileCase{"RigidSprings", Two(Replace(kValid, "\"suspensionStiffness\": 30", "\"suspensionStiffness\": 90000")),
                 "field 'suspensionStiffness' must be between 1 and 500"},
        FileCase{"LongTravel", Two(Replace(kValid, "\"suspensionTravel\": 0.25", "\"suspensionTravel\": 40")),
                 "field 'suspensionTravel' must be between 0.01 and 2 m"},
        FileCase{"HugeTorque", Two(Replace(kValid, "[1500, 900]", "[1500, 9e6]")),
                 "field 'torqueCurve[1][1]' must be between 0 and 20000 Nm"},
        FileCase{"SillyGear", Two(Replace(kValid, "[3, 1.5, 1]", "[300, 1.5, 1]")),
                 "field 'gearRatios[0]' must be between 0.1 and 20"},
        FileCase{"FarWheel", Two(Replace(kValid, "[-1, 0.5, 3]", "[-1, 0.5, 300]")),
                 "field 'wheels[0].position' must be within 30 m of the bus's centre"},
        FileCase{"HugeChassis", Two(Replace(kValid, "[2.5, 3, 10]", "[2.5, 3, 1000]")), "field 'chassisSize' must be within 30 m"},
        FileCase{"NegativeMass", Two(Replace(kValid, "\"massKg\": 9000", "\"massKg\": -5")), "field 'massKg'"},
        FileCase{"MassAsText", Two(Replace(kValid, "\"massKg\": 9000", "\"massKg\": \"heavy\"")),
                 "field 'massKg' must be a number, got a string"},
        FileCase{"MissingTopSpeed", Two(Replace(kValid, "\"topSpeedKmh\": 70,", "")), "field 'topSpeedKmh' is missing"},
        FileCase{"UnknownField", Two(Replace(kValid, "\"massKg\"", "\"mass\": 1, \"massKg\"")),
                 "field 'mass' is not a vehicle field"},
        FileCase{"TooFewWheels", Two(Replace(kValid, R"(,
                 {"name": "RR2", "position": [1, 0.5, -3], "steer": false, "drive": true, "handbrake": true})", "")),
                 "field 'wheels' needs at least 4 wheels"},
        FileCase{"WheelWithoutName", Two(Replace(kValid, R"({"name": "FR", )", "{")), "field 'wheels[1].name' is missing"},
        FileCase{"RepeatedWheelName", Two(Replace(kValid, R"({"name": "FR", )", R"({"name": "FL", )")),
                 "field 'wheels[1].name' repeats the name \"FL\""},
        FileCase{"WheelFlagNotBool", Two(Replace(kValid, R"("name": "FR", "position": [1, 0.5, 3], "steer": true)",
                                                 R"("name": "FR", "position": [1, 0.5, 3], "steer": 1)")),
                 "field 'wheels[1].steer' must be true or false"},
        FileCase{"NoDrivenWheel", Two(Replace(Replace(kValid, R"("drive": true, "handbrake": true},)",
                                                      R"("drive": false, "handbrake": true},)"),
                                              R"("drive": true, "handbrake": true}])", R"("drive": false, "handbrake": true}])")),
                 "needs at least one wheel with \"drive\": true"},
        FileCase{"FallingTorqueRpm", Two(Replace(kValid, "[[800, 500], [1500, 900]]", "[[800, 500], [700, 900]]")),
                 "field 'torqueCurve[1]' rpm must rise"},
        FileCase{"RisingGears", Two(Replace(kValid, "[3, 1.5, 1]", "[3, 1.5, 2]")), "field 'gearRatios[2]' must be lower"},
        FileCase{"MaxBelowIdle", Two(Replace(kValid, "\"maxRpm\": 2500", "\"maxRpm\": 600")), "field 'maxRpm' must be above idleRpm"},
        FileCase{"RollOutOfRange", Two(Replace(kValid, "\"rollInfluence\": 0.05", "\"rollInfluence\": 2")),
                 "field 'rollInfluence' must be between 0 and 1"},
        FileCase{"HugeNumber", Two(Replace(kValid, "\"massKg\": 9000", "\"massKg\": 1e300")), "field 'massKg' must be a finite"},
        FileCase{"OverflowingNumber", Two(Replace(kValid, "\"massKg\": 9000", "\"massKg\": 1e400")),
                 "assets/vehicles.json: not valid JSON"},
        FileCase{"BadColor", Two(Replace(kValid, "#102030", "blue")), "field 'color' must be \"#rrggbb\""},
        FileCase{"FlatChassis", Two(Replace(kValid, "[2.5, 3, 10]", "[2.5, 0, 10]")),
                 "field 'chassisSize' must be greater than 0 on every axis"},
        FileCase{"RepeatedName", Two(Replace(kValid, "\"T\"", "\"A\"")), "entry 2 (A): field 'name' repeats entry 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The message names assets/vehicles.json although another path was passed in, so the text does not
// depend on where the file was looked for. The list must stay empty.
TEST(VehicleFileLoad, MissingFileGivesAMessageInsteadOfThrowing)
{
    std::vector<VehicleSettings> out;
    const std::string message = LoadVehicleSettings("/nonexistent/vehicles.json", out);
    EXPECT_NE(message.find("assets/vehicles.json: cannot be read"), std::string::npos) << message;
    EXPECT_TRUE(out.empty());
}

}  // namespace

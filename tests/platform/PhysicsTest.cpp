// The physics world: bodies under gravity and the kinematic switch, trigger enter/stay/exit on both
// sides (and what deactivating or destroying a side inside does), ray casts, bounds, and objects
// leaving the world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/Physics.h"
#include "platform/PhysicsInternal.h"
#include "platform/Time.h"
#include "support/DrivingGround.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

constexpr float kFrame = 0.02f;  // one fixed step a frame

// Counts the trigger calls its object hears, by kind and by the other collider's object name.
class TriggerLog : public Behaviour {
public:
    std::map<std::string, int> enter, stay, exit;
    std::vector<std::string> order;
    void OnTriggerEnter(Collider& other) override { Note(enter, "enter", other); }
    void OnTriggerStay(Collider& other) override { Note(stay, "stay", other); }
    void OnTriggerExit(Collider& other) override { Note(exit, "exit", other); }

private:
    void Note(std::map<std::string, int>& m, const char* kind, Collider& other)
    {
        ++m[other.object().name];
        if (order.empty() || order.back() != std::string(kind) + ":" + other.object().name)
            order.push_back(std::string(kind) + ":" + other.object().name);
    }
};

class PhysicsFixture : public EngineFixture {
protected:
    // A static trigger box 4 m wide at the origin, and a kinematic 1 m box ("Mover") on the -X side
    // that the test walks through it along X. The mover's collider sits on a child ("MoverBody"),
    // so the body's object and the collider's object both hear the calls.
    SceneObject* zone = nullptr;
    SceneObject* mover = nullptr;
    SceneObject* moverBody = nullptr;
    TriggerLog* zoneLog = nullptr;
    TriggerLog* moverLog = nullptr;
    TriggerLog* bodyLog = nullptr;

    void BootTriggerScene()
    {
        Boot({[&](Scene& s) {
            zone = &s.CreateObject("Zone");
            zone->AddComponent<BoxCollider>(Vector3(4, 4, 4)).isTrigger = true;
            zoneLog = &zone->AddComponent<TriggerLog>();
            mover = &s.CreateObject("Mover");
            mover->transform.localPosition = {-5, 0, 0};
            RigidBody& rb = mover->AddComponent<RigidBody>();
            rb.isKinematic = true;
            moverLog = &mover->AddComponent<TriggerLog>();
            moverBody = &s.CreateObject("MoverBody", mover);
            moverBody->AddComponent<BoxCollider>(Vector3(1, 1, 1));
            bodyLog = &moverBody->AddComponent<TriggerLog>();
        }});
    }
    void MoveTo(float x)
    {
        mover->transform.SetPosition({x, 0, 0});
        engine->Step(kFrame);
    }
    PhysicsWorld& world() { return *scene().FindSystem<PhysicsWorld>(); }
};

// --- Bodies ---

TEST_F(PhysicsFixture, DynamicBodyFallsOntoStaticGroundAndRests)
{
    SceneObject* ball = nullptr;
    Boot({[&](Scene& s) {
        SceneObject& ground = s.CreateObject("Ground");
        ground.transform.localPosition = {0, -0.5f, 0};
        ground.AddComponent<BoxCollider>(Vector3(20, 1, 20));
        ball = &s.CreateObject("Ball");
        ball->transform.localPosition = {0, 5, 0};
        ball->AddComponent<RigidBody>().mass = 2;
        ball->AddComponent<SphereCollider>(0.5f);
    }});
    Frames(25, kFrame);  // half a second: still falling
    EXPECT_LT(ball->transform.position().y, 5.0f - 0.5f * kGravity * 0.25f + 0.2f);
    EXPECT_LT(ball->GetComponent<RigidBody>()->velocity().y, -3.0f);
    Frames(150, kFrame);
    EXPECT_NEAR(ball->transform.position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsFixture, PhysicsStepsInScaledTime)
{
    SceneObject* ball = nullptr;
    Boot({[&](Scene& s) {
        ball = &s.CreateObject("Ball");
        ball->transform.localPosition = {0, 100, 0};
        ball->AddComponent<RigidBody>();
        ball->AddComponent<SphereCollider>();
    }});
    Frames(1, kFrame);
    const std::uint64_t steps = world().stepCount();
    Time::scale = 0;
    Frames(50, kFrame);
    EXPECT_EQ(world().stepCount(), steps) << "frozen game: no physics step";
    const float y = ball->transform.position().y;
    Time::scale = 0.5f;
    Frames(50, kFrame);
    EXPECT_EQ(world().stepCount(), steps + 25) << "half speed: a step every other frame";
    EXPECT_LT(ball->transform.position().y, y);
    Time::scale = 1;
}

// A kinematic body far from every moving body dozes through Bullet's steps. It must still read its
// true velocity, and when it comes near, meet what it reaches with the velocity of its move: a
// truck driven from 60 m away at 6 m/s into a box at rest pushes it off at about its own speed
// (woken with a stale pose, it would meet it at the speed of its whole drive in one step).
TEST_F(PhysicsFixture, AFarKinematicBodyReadsItsVelocityAndPushesWhatItReaches)
{
    SceneObject* truck = nullptr;
    SceneObject* box = nullptr;
    Boot({[&](Scene& s) {
        SceneObject& ground = s.CreateObject("Ground");
        ground.transform.localPosition = {0, -0.5f, 0};
        ground.AddComponent<BoxCollider>(Vector3(200, 1, 20));
        box = &s.CreateObject("Box");
        box->transform.localPosition = {0, 0.5f, 0};
        box->AddComponent<RigidBody>().mass = 50;
        box->AddComponent<BoxCollider>(Vector3(1, 1, 1));
        truck = &s.CreateObject("Truck");
        truck->transform.localPosition = {-60, 1.05f, 0};
        truck->AddComponent<RigidBody>().isKinematic = true;
        truck->AddComponent<BoxCollider>(Vector3(2, 2, 2));
    }});
    constexpr float kSpeed = 6;
    const RigidBody& truckBody = *truck->GetComponent<RigidBody>();
    const RigidBody& boxBody = *box->GetComponent<RigidBody>();
    float fastestBox = 0;
    for (int step = 1; step <= 600; ++step) {
        truck->transform.SetPosition({-60 + kSpeed * kFrame * static_cast<float>(step), 1.05f, 0});
        engine->Step(kFrame);
        if (step > 1) {
            EXPECT_NEAR(truckBody.velocity().x, kSpeed, 0.01f) << "step " << step;
            EXPECT_NEAR(truckBody.velocity().y, 0, 0.01f) << "step " << step;
            EXPECT_NEAR(truckBody.angularVelocity().Magnitude(), 0, 0.01f) << "step " << step;
        }
        fastestBox = std::max(fastestBox, boxBody.velocity().Magnitude());
    }
    EXPECT_GT(box->transform.position().x, 4.0f) << "pushed along";
    EXPECT_GT(fastestBox, 3.0f);
    EXPECT_LT(fastestBox, 15.0f) << "met at the truck's speed, not its drive's";
}

TEST_F(PhysicsFixture, KinematicFieldSetDirectlyHoldsTheBodyFromTheNextStep)
{
    SceneObject* box = nullptr;
    Boot({[&](Scene& s) {
        box = &s.CreateObject("Box");
        box->transform.localPosition = {0, 10, 0};
        box->AddComponent<RigidBody>();
        box->AddComponent<BoxCollider>();
    }});
    Frames(20, kFrame);
    RigidBody& rb = *box->GetComponent<RigidBody>();
    rb.isKinematic = true;
    Frames(1, kFrame);
    const Vector3 held = box->transform.position();
    rb.AddForce({100, 0, 0});  // ignored while held
    Frames(50, kFrame);
    EXPECT_EQ(box->transform.position(), held);
    EXPECT_EQ(rb.velocity(), Vector3::Zero());
    rb.isKinematic = false;
    Frames(10, kFrame);
    EXPECT_LT(box->transform.position().y, held.y - 0.01f);
    EXPECT_NEAR(box->transform.position().x, held.x, 1e-4f) << "released from rest";
}

// --- Triggers ---

TEST_F(PhysicsFixture, CrossingRaisesOneEnterStaysWhileInsideAndOneExitOnBothSides)
{
    BootTriggerScene();
    MoveTo(-5);
    EXPECT_TRUE(zoneLog->order.empty());
    // Through the zone in 0.25 m steps: inside (touching) from x = -2.5 to 2.5.
    int insideSteps = 0;
    for (float x = -5; x <= 5; x += 0.25f) {
        MoveTo(x);
        if (x > -2.5f && x < 2.5f) ++insideSteps;
    }
    for (TriggerLog* log : {zoneLog, moverLog, bodyLog}) {
        const std::string other = log == zoneLog ? "MoverBody" : "Zone";
        EXPECT_EQ(log->enter[other], 1) << log->object().name;
        EXPECT_EQ(log->exit[other], 1) << log->object().name;
        EXPECT_NEAR(log->stay[other], insideSteps - 1, 2) << log->object().name;
        EXPECT_EQ(log->order, (std::vector<std::string>{"enter:" + other, "stay:" + other, "exit:" + other}));
    }
    // And back again: a second crossing, a second pair.
    for (float x = 5; x >= -5; x -= 0.5f) MoveTo(x);
    EXPECT_EQ(zoneLog->enter["MoverBody"], 2);
    EXPECT_EQ(zoneLog->exit["MoverBody"], 2);
    EXPECT_EQ(world().triggerPairCount(), 0u);
}

TEST_F(PhysicsFixture, BoxesThatOverlapOnlyAsBoundsDoNotCount)
{
    BootTriggerScene();
    // A trigger sphere: the mover's box reaches its bounding box's corner, not the sphere.
    SceneObject& ball = scene().CreateObject("Ball");
    ball.transform.localPosition = {20, 0, 0};
    ball.AddComponent<SphereCollider>(2.0f).isTrigger = true;
    TriggerLog& ballLog = ball.AddComponent<TriggerLog>();
    MoveTo(20 - 2.6f);
    mover->transform.SetPosition({20 - 2.1f, 2.1f, 0});
    engine->Step(kFrame);
    EXPECT_TRUE(ballLog.order.empty());
    MoveTo(20 - 1.5f);
    EXPECT_EQ(ballLog.enter["MoverBody"], 1);
}

struct GoneCase {
    const char* name;
    bool destroy;      // else deactivate
    bool moverSide;    // the mover goes, else the zone goes
};

class TriggerSideGoneTest : public PhysicsFixture, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(TriggerSideGoneTest, TheOtherSideGetsItsExitAndNothingAfter)
{
    const GoneCase& c = GetParam();
    BootTriggerScene();
    MoveTo(-5);
    MoveTo(0);
    MoveTo(0);
    ASSERT_EQ(zoneLog->enter["MoverBody"], 1);
    SceneObject* gone = c.moverSide ? mover : zone;
    TriggerLog* stays = c.moverSide ? zoneLog : moverLog;
    TriggerLog* goes = c.moverSide ? moverLog : zoneLog;
    const std::string other = c.moverSide ? "MoverBody" : "Zone";
    const size_t goneHeard = goes->order.size();
    if (c.destroy) {
        scene().Destroy(*gone);
        // The exit comes as the object is removed at the end of this frame.
        engine->Step(kFrame);
        EXPECT_EQ(stays->exit[other], 1);
    } else {
        gone->SetActive(false);
        EXPECT_EQ(stays->exit[other], 0) << "deactivation hands the exit over at the next step";
        engine->Step(kFrame);
        EXPECT_EQ(stays->exit[other], 1);
        EXPECT_EQ(goes->order.size(), goneHeard) << "the deactivated side hears nothing more";
    }
    const int stayed = stays->stay[other];
    for (int i = 0; i < 10; ++i) engine->Step(kFrame);
    EXPECT_EQ(stays->exit[other], 1);
    EXPECT_EQ(stays->stay[other], stayed);
    EXPECT_EQ(world().triggerPairCount(), 0u);

    if (!c.destroy) {
        // Back where it was, still inside: a fresh enter.
        gone->SetActive(true);
        engine->Step(kFrame);
        EXPECT_EQ(stays->enter[other], 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TriggerSideGoneTest,
                         ::testing::Values(GoneCase{"DeactivateMover", false, true},
                                           GoneCase{"DeactivateZone", false, false},
                                           GoneCase{"DestroyMover", true, true},
                                           GoneCase{"DestroyZone", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsFixture, DisablingTheColliderInsideActsLikeLeaving)
{
    BootTriggerScene();
    MoveTo(0);
    MoveTo(0);
    ASSERT_EQ(zoneLog->enter["MoverBody"], 1);
    moverBody->GetComponent<BoxCollider>()->SetEnabled(false);
    engine->Step(kFrame);
    EXPECT_EQ(zoneLog->exit["MoverBody"], 1);
    moverBody->GetComponent<BoxCollider>()->SetEnabled(true);
    engine->Step(kFrame);
    EXPECT_EQ(zoneLog->enter["MoverBody"], 2);
}

TEST_F(PhysicsFixture, AStaticColliderInATriggerRaisesNothing)
{
    BootTriggerScene();
    SceneObject& wall = scene().CreateObject("Wall");
    wall.AddComponent<BoxCollider>(Vector3(1, 1, 1));
    TriggerLog& wallLog = wall.AddComponent<TriggerLog>();
    Frames(5, kFrame);
    EXPECT_TRUE(wallLog.order.empty());
    EXPECT_TRUE(zoneLog->order.empty());
}

// What code moves, the pairs follow at the next step: a zone carried onto a body at rest and taken
// far off in one jump, and a static wall put into and out of a trigger that rides a body.
TEST_F(PhysicsFixture, ATriggerMovedByCodeMeetsAndLeavesABodyAtRest)
{
    BootTriggerScene();
    MoveTo(-5);
    for (int round = 1; round <= 2; ++round) {
        zone->transform.SetPosition({-5, 0, 0});
        Frames(3, kFrame);
        EXPECT_EQ(zoneLog->enter["MoverBody"], round);
        EXPECT_EQ(moverLog->enter["Zone"], round);
        EXPECT_EQ(zoneLog->stay["MoverBody"], 2 * round);
        zone->transform.SetPosition({100, 0, 0});
        engine->Step(kFrame);
        EXPECT_EQ(zoneLog->exit["MoverBody"], round);
        EXPECT_EQ(bodyLog->exit["Zone"], round);
        EXPECT_EQ(world().triggerPairCount(), 0u);
    }
}

TEST_F(PhysicsFixture, AStaticWallMovedByCodeMeetsATriggerOnABody)
{
    BootTriggerScene();
    SceneObject& sensor = scene().CreateObject("Sensor", mover);
    sensor.AddComponent<BoxCollider>(Vector3(2, 2, 2)).isTrigger = true;
    TriggerLog& sensorLog = sensor.AddComponent<TriggerLog>();
    SceneObject& wall = scene().CreateObject("Wall");
    wall.transform.localPosition = {50, 0, 0};
    wall.AddComponent<BoxCollider>(Vector3(1, 1, 1));
    TriggerLog& wallLog = wall.AddComponent<TriggerLog>();
    MoveTo(-5);
    EXPECT_TRUE(sensorLog.order.empty());
    wall.transform.SetPosition({-5, 0, 1.2f});  // in the sensor, clear of the mover's own box
    Frames(2, kFrame);
    EXPECT_EQ(sensorLog.order, (std::vector<std::string>{"enter:Wall", "stay:Wall"}));
    EXPECT_EQ(wallLog.enter["Sensor"], 1);
    wall.transform.SetPosition({-5, 0, 50});
    engine->Step(kFrame);
    EXPECT_EQ(sensorLog.exit["Wall"], 1);
    EXPECT_EQ(wallLog.exit["Sensor"], 1);
    EXPECT_EQ(world().triggerPairCount(), 0u);
}

// A trigger with no body is kept out of the statics' broadphase pairs; one that comes to ride a
// body must be let back in, and out again when the body goes.
TEST_F(PhysicsFixture, ATriggerMeetsStaticsOnlyWhileItRidesABody)
{
    SceneObject* carrier = nullptr;
    TriggerLog* sensorLog = nullptr;
    Boot({[&](Scene& s) {
        s.CreateObject("Wall").AddComponent<BoxCollider>(Vector3(1, 1, 1));
        carrier = &s.CreateObject("Carrier");
        SceneObject& sensor = s.CreateObject("Sensor", carrier);
        sensor.AddComponent<BoxCollider>(Vector3(2, 2, 2)).isTrigger = true;
        sensorLog = &sensor.AddComponent<TriggerLog>();
    }});
    Frames(2, kFrame);
    EXPECT_TRUE(sensorLog->order.empty()) << "static against static";
    RigidBody& rb = carrier->AddComponent<RigidBody>();
    rb.isKinematic = true;
    Frames(2, kFrame);
    EXPECT_EQ(sensorLog->order, (std::vector<std::string>{"enter:Wall", "stay:Wall"}));
    rb.SetEnabled(false);
    engine->Step(kFrame);
    EXPECT_EQ(sensorLog->exit["Wall"], 1);
    EXPECT_EQ(world().triggerPairCount(), 0u);
}

// --- Ray casts ---

TEST_F(PhysicsFixture, RayHitsTheFirstColliderInItsWay)
{
    Boot({[&](Scene& s) {
        for (float z : {10.0f, 5.0f, 20.0f}) {
            SceneObject& o = s.CreateObject("Wall" + std::to_string(static_cast<int>(z)));
            o.transform.localPosition = {0, 0, z};
            o.AddComponent<BoxCollider>(Vector3(4, 4, 1));
        }
        SceneObject& fog = s.CreateObject("Fog");
        fog.transform.localPosition = {0, 0, 2};
        fog.AddComponent<BoxCollider>(Vector3(4, 4, 1)).isTrigger = true;
        SceneObject& crate = s.CreateObject("Crate");
        crate.transform.localPosition = {3, 0, 3};
        crate.AddComponent<RigidBody>().useGravity = false;
        SceneObject& side = s.CreateObject("CrateSide", &crate);
        side.AddComponent<SphereCollider>(0.5f);
    }});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, &hit));
    EXPECT_EQ(hit.collider->object().name, "Wall5");
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
    EXPECT_NEAR(hit.point.z, 4.5f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, nullptr);

    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, &hit, /*hitTriggers=*/true));
    EXPECT_EQ(hit.collider->object().name, "Fog");
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4.4f)) << "too short";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, 100)) << "nothing behind";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 100)) << "no direction";

    // A body's compound child: the hit names the child collider and its body.
    ASSERT_TRUE(Physics::Raycast({3, 0, 0}, {0, 0, 1}, 100, &hit));
    EXPECT_EQ(hit.collider->object().name, "CrateSide");
    ASSERT_NE(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.rigidbody->object().name, "Crate");

    // Gone from the world: deactivated and destroyed colliders are not hit.
    scene().Find("Wall5")->SetActive(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, &hit));
    EXPECT_EQ(hit.collider->object().name, "Wall10");
    scene().Destroy(*scene().Find("Wall10"));
    engine->Step(kFrame);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, &hit));
    EXPECT_EQ(hit.collider->object().name, "Wall20");
}

// The nearest hit wins however far the ray goes and however the objects' boxes lie along it: a
// ramp whose box the ray enters at once but whose surface it meets only 40 m out, a wall 20 m
// out, and a wall far down the ray.
TEST_F(PhysicsFixture, ALongRayFindsTheNearestHitWhereverTheBoxesBegin)
{
    struct Case {
        const char* without;  // an object left out of the scene, or ""
        const char* first;
        float distance;
    };
    for (const Case& c : {Case{"", "Wall20", 19.5f}, Case{"Wall20", "Ramp", 40.0f}, Case{"Ramp", "Wall20", 19.5f}}) {
        SCOPED_TRACE(std::string("without ") + c.without);
        Boot({[&](Scene& s) {
            auto wall = [&](const char* name, float z) {
                if (std::string(name) == c.without) return;
                SceneObject& o = s.CreateObject(name);
                o.transform.localPosition = {0, 0, z};
                o.AddComponent<BoxCollider>(Vector3(4, 4, 1));
            };
            wall("Wall20", 20);
            wall("Wall300", 300);
            if (std::string("Ramp") != c.without)
                s.CreateObject("Ramp").AddComponent<MeshCollider>(
                    std::vector<Vector3>{{-5, 10, 0}, {5, 10, 0}, {0, -10, 80}}, std::vector<int>{0, 1, 2});
        }});
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 500, &hit));
        EXPECT_EQ(hit.collider->object().name, c.first);
        EXPECT_NEAR(hit.distance, c.distance, 0.01f);
        EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, c.distance - 0.1f));
    }
    Boot({[&](Scene& s) {
        SceneObject& o = s.CreateObject("Wall300");
        o.transform.localPosition = {0, 0, 300};
        o.AddComponent<BoxCollider>(Vector3(4, 4, 1));
    }});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 500, &hit)) << "past every stretch but the last";
    EXPECT_NEAR(hit.distance, 299.5f, 0.01f);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 299));
}

// A ground mesh far wider than the cells the world cuts it into still acts as one collider: rays
// anywhere on it (on a cell's edge too) hit it, moving its object moves all of it, and a sensor
// lying across two cells hears one Enter and one Exit from it.
TEST_F(PhysicsFixture, AWideMeshActsAsOneCollider)
{
    SceneObject* ground = nullptr;
    SceneObject* carrier = nullptr;
    TriggerLog* sensorLog = nullptr;
    Boot({[&](Scene& s) {
        ground = &AddGround(s, 20, 20);
        carrier = &s.CreateObject("Carrier");
        carrier->transform.localPosition = {-30, 5, 0};
        carrier->AddComponent<RigidBody>().isKinematic = true;
        SceneObject& sensor = s.CreateObject("Sensor", carrier);
        sensor.AddComponent<BoxCollider>(Vector3(8, 1, 8)).isTrigger = true;
        sensorLog = &sensor.AddComponent<TriggerLog>();
    }});
    auto groundAt = [&](float x, float z, float height) {
        RaycastHit hit;
        if (!Physics::Raycast({x, 10, z}, {0, -1, 0}, 20, &hit)) return false;
        return hit.collider->object().name == "Ground" && std::abs(hit.point.y - height) < 1e-3f;
    };
    const float spots[][2] = {{0, 0}, {-199, -199}, {199, 199}, {-199, 199}, {-72, -1}, {56, 56}, {137.5f, -80}};
    for (const auto& p : spots) EXPECT_TRUE(groundAt(p[0], p[1], 0)) << p[0] << ", " << p[1];
    EXPECT_FALSE(Physics::Raycast({201, 10, 0}, {0, -1, 0}, 20)) << "past its edge";

    ground->transform.localPosition = {0, 1, 0};
    for (const auto& p : spots) EXPECT_TRUE(groundAt(p[0], p[1], 1)) << "moved: " << p[0] << ", " << p[1];

    // Down onto the ground across the cut at x -72 (cells start at its edge, every 128 m).
    carrier->transform.localPosition = {-72, 1, 0};
    Frames(2, kFrame);
    EXPECT_EQ(sensorLog->enter["Ground"], 1);
    EXPECT_EQ(sensorLog->stay["Ground"], 1);
    carrier->transform.localPosition = {-72, 5, 0};
    Frames(2, kFrame);
    EXPECT_EQ(sensorLog->exit["Ground"], 1);
    EXPECT_EQ(sensorLog->enter["Ground"], 1);
}

// A mesh's footprint, which spares wheel rays the walk down a cell's tree, must never say "nothing
// here" where a triangle is: two thin kerbs along X and Z 40 m apart, and a wide ground, which
// covers its area and so keeps no squares at all.
TEST(MeshFootprint, HoldsEveryTriangleAndNothingElse)
{
    // Kerb A along X at z 0..0.3, x 0..40; kerb B along Z at x 40..40.3, z 0..40 (two triangles each).
    const std::vector<float> v = {0, 0, 0, 40, 0, 0, 40, 0, 0.3f, 0, 0, 0.3f,
                                  40, 0, 0, 40.3f, 0, 0, 40.3f, 0, 40, 40, 0, 40};
    const std::vector<int> i = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    MeshFootprint f;
    f.Build(v, i);
    struct Case {
        btVector3 lo, hi;
        bool holds;
    };
    for (const Case& c : {Case{{10, -1, 0.1f}, {10, 1, 0.1f}, true},   // on kerb A
                          Case{{40.1f, -1, 20}, {40.2f, 1, 21}, true},  // on kerb B
                          Case{{20, -1, 20}, {20.5f, 1, 20.5f}, false}, // the empty corner between them
                          Case{{10, -1, 2.5f}, {10, 1, 2.5f}, false},   // beside kerb A
                          Case{{-5, -1, -5}, {-4, 1, -4}, false},       // off the mesh
                          Case{{30, -1, 2}, {45, 1, 3}, true},          // a box reaching across kerb B
                          Case{{10, -1, -2}, {10.5f, 1, 0}, true}}) {   // touching kerb A's edge
        EXPECT_EQ(f.MayHold(c.lo, c.hi), c.holds) << c.lo.x() << ", " << c.lo.z();
    }
    MeshFootprint ground;
    ground.Build({0, 0, 0, 100, 0, 0, 100, 0, 100, 0, 0, 100}, {0, 1, 2, 0, 2, 3});
    EXPECT_TRUE(ground.marks.empty());
    EXPECT_TRUE(ground.MayHold({50, -1, 50}, {50, 1, 50}));
}

// A mesh's ray grid stands in for Bullet's ray test of the mesh under the wheels, so it must meet
// what that test meets to the bit: the same triangle, fraction, point and normal, or nothing. A
// town-like mesh (a ground of squares at two heights joined by a slope, a kerb, a fan of thin
// slivers round a point, a vertical wall) at a turned pose, under short rays all over it: straight
// down, leaning, along shared edges and through shared corners, and rays from beside the mesh.
TEST(MeshRayGrid, MeetsWhatBulletsRayTestMeets)
{
    std::vector<float> v;
    std::vector<int> idx;
    auto corner = [&](float x, float y, float z) {
        v.insert(v.end(), {x, y, z});
        return static_cast<int>(v.size() / 3 - 1);
    };
    auto quad = [&](int a, int b, int c, int d) { idx.insert(idx.end(), {a, b, c, a, c, d}); };
    for (int gx = 0; gx < 8; ++gx)
        for (int gz = 0; gz < 8; ++gz) {
            const float x = gx * 5.0f, z = gz * 5.0f;
            auto h = [](float px) { return px < 20 ? 0.0f : px < 25 ? (px - 20) * 0.1f : 0.5f; };
            quad(corner(x, h(x), z), corner(x + 5, h(x + 5), z), corner(x + 5, h(x + 5), z + 5), corner(x, h(x), z + 5));
        }
    quad(corner(0, 0.15f, 10), corner(40, 0.15f, 10), corner(40, 0.15f, 10.3f), corner(0, 0.15f, 10.3f));  // kerb
    const int hub = corner(12, 0.05f, 32);
    for (int k = 0; k < 24; ++k) {
        const float a0 = k * 0.2618f, a1 = (k + 1) * 0.2618f;
        idx.insert(idx.end(), {hub, corner(12 + 6 * std::cos(a0), 0.05f, 32 + 6 * std::sin(a0)),
                               corner(12 + 6 * std::cos(a1), 0.05f, 32 + 6 * std::sin(a1))});
    }
    quad(corner(30, 0, 30), corner(38, 0, 30), corner(38, 3, 30), corner(30, 3, 30));  // wall
    const int triangles = static_cast<int>(idx.size() / 3);
    btTriangleIndexVertexArray arrays(triangles, idx.data(), 3 * sizeof(int), static_cast<int>(v.size() / 3), v.data(),
                                      3 * sizeof(float));
    btBvhTriangleMeshShape shape(&arrays, true);
    MeshRayGrid grid;
    grid.Build(shape, v.data(), idx.data(), triangles);
    ASSERT_TRUE(grid.built());
    btCollisionObject object;
    object.setCollisionShape(&shape);
    object.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(-7, 0.25f, 3)));

    auto world = [&](float x, float y, float z) { return object.getWorldTransform() * btVector3(x, y, z); };
    struct Ray {
        btVector3 from, to;
    };
    std::vector<Ray> rays;
    std::uint32_t seed = 12345;
    auto unit = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int k = 0; k < 4000; ++k) {
        const float x = -2 + 44 * unit(), z = -2 + 44 * unit();
        const float lean = k % 3 == 0 ? 0.0f : 0.08f * (unit() - 0.5f);
        rays.push_back({world(x, 1.2f, z), world(x + lean, -0.6f, z - lean)});
    }
    for (int gx = 0; gx <= 8; ++gx)  // along the squares' shared edges and through their corners
        for (int gz = 0; gz <= 8; ++gz) {
            rays.push_back({world(gx * 5.0f, 1.2f, gz * 5.0f), world(gx * 5.0f, -0.6f, gz * 5.0f)});
            rays.push_back({world(gx * 5.0f, 1.2f, gz * 5.0f + 2.5f), world(gx * 5.0f, -0.6f, gz * 5.0f + 2.5f)});
        }
    for (int k = 0; k < 24; ++k)  // along the fan's slivers
        rays.push_back({world(12 + 3 * std::cos(k * 0.2618f), 1, 32 + 3 * std::sin(k * 0.2618f)),
                        world(12 + 3 * std::cos(k * 0.2618f), -1, 32 + 3 * std::sin(k * 0.2618f))});
    rays.push_back({world(34, 1.5f, 29), world(34, 1.5f, 31)});  // into the wall, across it
    rays.push_back({world(-30, 1, -30), world(-30, -1, -30)});   // beside the mesh
    rays.push_back({world(12, 5, 32), world(12, -5, 32)});        // down onto the fan's hub

    int hits = 0;
    for (const Ray& r : rays) {
        btCollisionWorld::ClosestRayResultCallback ours(r.from, r.to), bullets(r.from, r.to);
        ASSERT_TRUE(grid.RayTest(object, r.from, r.to, ours)) << "a short ray is the grid's";
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), r.from),
                                        btTransform(btQuaternion::getIdentity(), r.to), &object, &shape,
                                        object.getWorldTransform(), bullets);
        ASSERT_EQ(ours.hasHit(), bullets.hasHit()) << r.from.x() << ", " << r.from.z();
        if (!bullets.hasHit()) continue;
        ++hits;
        EXPECT_EQ(ours.m_closestHitFraction, bullets.m_closestHitFraction);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(ours.m_hitPointWorld[a], bullets.m_hitPointWorld[a]);
            EXPECT_EQ(ours.m_hitNormalWorld[a], bullets.m_hitNormalWorld[a]);
        }
    }
    EXPECT_GT(hits, 3500);
    // A ray across the whole mesh is left to Bullet's walk.
    btCollisionWorld::ClosestRayResultCallback across(world(-1, 1, 20), world(41, 1, 20));
    EXPECT_FALSE(grid.RayTest(object, world(-1, 1, 20), world(41, 1, 20), across));
}

// A body built of boxes, turned: the ray names the box it meets first, on its face, with that
// face's normal, and a ray from inside a box passes out through it.
TEST_F(PhysicsFixture, ARayMeetsTheNearestBoxOfABodyOnItsFace)
{
    Boot({[&](Scene& s) {
        SceneObject& car = s.CreateObject("Car");
        car.transform.localPosition = {0, 0, 10};
        car.transform.localRotation = Quaternion::Euler(0, 90, 0);
        car.AddComponent<RigidBody>().isKinematic = true;
        SceneObject& cab = s.CreateObject("Cab", &car);
        cab.transform.localPosition = {0, 0, 2};  // along the car's forward, world +X
        cab.AddComponent<BoxCollider>(Vector3(2, 2, 2));
        s.CreateObject("Bed", &car).AddComponent<BoxCollider>(Vector3(2, 1, 2), Vector3(0, 0, -2));
    }});
    struct Case {
        Vector3 from, direction;
        const char* box;
        float distance;
        Vector3 normal;
    };
    for (const Case& c : {Case{{2, 0, 0}, {0, 0, 1}, "Cab", 9.0f, {0, 0, -1}},
                          Case{{-2, 0, 0}, {0, 0, 1}, "Bed", 9.0f, {0, 0, -1}},
                          Case{{10, 0, 10}, {-1, 0, 0}, "Cab", 7.0f, {1, 0, 0}},
                          Case{{-10, 0.4f, 10}, {1, 0, 0}, "Bed", 7.0f, {-1, 0, 0}},
                          Case{{-10, 0.8f, 10}, {1, 0, 0}, "Cab", 11.0f, {-1, 0, 0}}}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.from, c.direction, 100, &hit)) << c.box;
        EXPECT_EQ(hit.collider->object().name, c.box);
        ASSERT_NE(hit.rigidbody, nullptr);
        EXPECT_NEAR(hit.distance, c.distance, 0.06f) << c.box;  // boxes keep a few cm of margin
        EXPECT_NEAR(Vector3::Dot(hit.normal, c.normal), 1.0f, 1e-3f) << c.box;
    }
    EXPECT_FALSE(Physics::Raycast({2, 0, 10}, {0, 1, 0}, 100)) << "from inside the cab";
}

TEST_F(PhysicsFixture, MovedStaticColliderIsFoundWhereItNowIs)
{
    SceneObject* post = nullptr;
    Boot({[&](Scene& s) {
        post = &s.CreateObject("Post");
        post->AddComponent<CapsuleCollider>(0.5f, 2.0f);
    }});
    EXPECT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 10));
    post->transform.SetPosition({10, 0, 0});
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 10));
    EXPECT_TRUE(Physics::Raycast({10, 0, -5}, {0, 0, 1}, 10));
}

// Colliders that did not move are passed over by their transform stamps. Every way of moving one
// must still reach the world: the very next ray finds it at its new place, and the next step's
// trigger pairs see it there. A post stands at the origin, two levels below "Holder" (at x 5,
// "Arm" at local x -5); each case carries it to x 10, into a sensor riding a resting body.
struct MoveCase {
    const char* name;
    bool kinematicHolder;  // the holder carries a kinematic body, so the post is part of its compound
    std::function<void(Scene&)> move;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MovedColliderTest : public PhysicsFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MovedColliderTest, TheNextRayAndTheNextStepSeeItWhereItNowIs)
{
    TriggerLog* sensorLog = nullptr;
    Boot({[&](Scene& s) {
        SceneObject& holder = s.CreateObject("Holder");
        holder.transform.localPosition = {5, 0, 0};
        if (GetParam().kinematicHolder) holder.AddComponent<RigidBody>().isKinematic = true;
        SceneObject& arm = s.CreateObject("Arm", &holder);
        arm.transform.localPosition = {-5, 0, 0};
        s.CreateObject("Post", &arm).AddComponent<BoxCollider>(Vector3(1, 4, 1));
        s.CreateObject("Elsewhere").transform.localPosition = {10, 0, 0};
        SceneObject& sensor = s.CreateObject("Sensor");
        sensor.transform.localPosition = {10, 0, 0};
        sensor.AddComponent<RigidBody>().isKinematic = true;
        sensor.AddComponent<BoxCollider>(Vector3(2, 2, 2)).isTrigger = true;
        sensorLog = &sensor.AddComponent<TriggerLog>();
    }});
    Frames(2, kFrame);
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 10)) << "the post where it started";
    ASSERT_TRUE(sensorLog->order.empty());

    GetParam().move(scene());
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 10)) << "nothing left at the old place";
    ASSERT_TRUE(Physics::Raycast({10, 0, -5}, {0, 0, 1}, 10, &hit));
    EXPECT_EQ(hit.collider->object().name, "Post");
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-3f);
    engine->Step(kFrame);
    EXPECT_EQ(sensorLog->enter["Post"], 1);
}

Transform& Named(Scene& s, const char* path) { return s.Find(path)->transform; }

INSTANTIATE_TEST_SUITE_P(
    Cases, MovedColliderTest,
    ::testing::Values(
        MoveCase{"OwnLocalPosition", false,
                 [](Scene& s) { Named(s, "Holder/Arm/Post").localPosition = {10, 0, 0}; }},
        MoveCase{"ParentLocalPosition", false, [](Scene& s) { Named(s, "Holder/Arm").localPosition = {5, 0, 0}; }},
        MoveCase{"GrandparentSetPosition", false, [](Scene& s) { Named(s, "Holder").SetPosition({15, 0, 0}); }},
        MoveCase{"GrandparentTurned", false,
                 [](Scene& s) { Named(s, "Holder").localRotation = Quaternion::Euler(0, 180, 0); }},
        MoveCase{"ColliderCentre", false,
                 [](Scene& s) { s.Find("Holder/Arm/Post")->GetComponent<Collider>()->center = {10, 0, 0}; }},
        MoveCase{"ReparentedKeepingLocals", false,
                 [](Scene& s) { Named(s, "Holder/Arm/Post").SetParent(&Named(s, "Elsewhere"), false); }},
        MoveCase{"KinematicBodyMoved", true, [](Scene& s) { Named(s, "Holder").localPosition = {15, 0, 0}; }},
        MoveCase{"KinematicBodyTurned", true, [](Scene& s) { Named(s, "Holder").Rotate({0, 180, 0}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsFixture, RemovedObjectsLeaveTheWorld)
{
    BootTriggerScene();
    Frames(1, kFrame);
    EXPECT_EQ(world().colliderCount(), 2u);
    EXPECT_EQ(world().bodyCount(), 1u);
    mover->SetActive(false);
    EXPECT_EQ(world().colliderCount(), 1u);
    EXPECT_EQ(world().bodyCount(), 0u);
    mover->SetActive(true);
    Frames(1, kFrame);
    EXPECT_EQ(world().colliderCount(), 2u);
    scene().Destroy(*mover);
    scene().Destroy(*zone);
    Frames(1, kFrame);
    EXPECT_EQ(world().colliderCount(), 0u);
    EXPECT_EQ(world().bodyCount(), 0u);
}

// Scenes built again bring the same ground meshes, and those share their built shape; a mesh that
// differs in any triangle, or in the scale baked into it, must still be the ground it describes.
TEST_F(PhysicsFixture, MeshGroundIsTheOneEachSceneBuildDescribes)
{
    struct Ground {
        float height, scale;  // the quad's vertices stand at height; the object is scaled by scale
        float hitY;           // where a ray down at (1, 0.5) meets it
    };
    const Ground grounds[] = {{0, 1, 0}, {0, 1, 0}, {2, 1, 2}, {0, 1, 0}, {1, 3, 3}, {1, 1, 1}};
    for (const Ground& g : grounds) {
        SCOPED_TRACE("ground at " + std::to_string(g.height) + ", scale " + std::to_string(g.scale));
        Boot({[&](Scene& s) {
            // Two colliders of the same triangles: the one left must still be ground when the
            // other goes.
            for (const char* name : {"Ground", "Twin"}) {
                SceneObject& o = s.CreateObject(name);
                o.transform.localScale = {g.scale, g.scale, g.scale};
                o.AddComponent<MeshCollider>(
                    std::vector<Vector3>{{-5, g.height, -5}, {5, g.height, -5}, {5, g.height, 5}, {-5, g.height, 5}},
                    std::vector<int>{0, 2, 1, 0, 3, 2});
            }
        }});
        Frames(1, kFrame);
        scene().Destroy(*scene().Find("Twin"));
        Frames(1, kFrame);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({1, 50, 0.5f}, {0, -1, 0}, 100, &hit));
        EXPECT_EQ(hit.collider->object().name, "Ground");
        EXPECT_NEAR(hit.point.y, g.hitY, 1e-4f);
    }
}

// --- Bounds ---

TEST(Bounds, TouchingCountsAsMeeting)
{
    const Bounds a{{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(a.Intersects({{1, 0, 0}, {2, 1, 1}})) << "faces touching";
    EXPECT_TRUE(a.Intersects({{1, 1, 1}, {2, 2, 2}})) << "corners touching";
    EXPECT_TRUE(a.Intersects({{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}})) << "inside";
    EXPECT_FALSE(a.Intersects({{1.001f, 0, 0}, {2, 1, 1}}));
    EXPECT_FALSE(a.Intersects({{0, 0, -2}, {1, 1, -0.001f}}));
    const Bounds b{{1, 0, 0}, {2, 1, 1}};
    EXPECT_TRUE(b.Intersects(a)) << "either way round";
}

TEST_F(PhysicsFixture, ColliderBoundsFollowPlacementRotationAndScale)
{
    SceneObject *box = nullptr, *ball = nullptr, *capsule = nullptr;
    Boot({[&](Scene& s) {
        SceneObject& parent = s.CreateObject("Parent");
        parent.transform.localPosition = {10, 0, 0};
        parent.transform.localScale = {2, 2, 2};
        box = &s.CreateObject("Box", &parent);
        box->transform.localRotation = Quaternion::Euler({0, 90, 0});
        box->AddComponent<BoxCollider>(Vector3(1, 2, 4), Vector3(0, 1, 0));
        ball = &s.CreateObject("Ball");
        ball->transform.localPosition = {0, 3, 0};
        ball->AddComponent<SphereCollider>(0.5f);
        capsule = &s.CreateObject("Capsule");
        capsule->transform.localRotation = Quaternion::Euler({0, 0, 90});  // lying along X
        capsule->AddComponent<CapsuleCollider>(0.5f, 3.0f);
    }});
    auto near = [](const Vector3& a, const Vector3& b) { return Vector3::Distance(a, b) < 1e-3f; };
    const Bounds b = box->GetComponent<Collider>()->bounds();
    EXPECT_TRUE(near(b.center(), {10, 2, 0})) << b.center().x << " " << b.center().y << " " << b.center().z;
    EXPECT_TRUE(near(b.size(), {8, 4, 2})) << b.size().x << " " << b.size().y << " " << b.size().z;
    const Bounds s = ball->GetComponent<Collider>()->bounds();
    EXPECT_TRUE(near(s.min, {-0.5f, 2.5f, -0.5f}));
    EXPECT_TRUE(near(s.max, {0.5f, 3.5f, 0.5f}));
    const Bounds c = capsule->GetComponent<Collider>()->bounds();
    EXPECT_TRUE(near(c.size(), {3, 1, 1})) << c.size().x << " " << c.size().y << " " << c.size().z;
}

}  // namespace

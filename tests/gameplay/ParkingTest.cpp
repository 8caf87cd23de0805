// Parking bays on a fixture: a bay with its marks, and a kinematic bus moved onto them.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/Parking.h"
#include "platform/Minimap.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "support/GameFixture.h"

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {
// Moves a kinematic bus over a parking bay and watches the fill circle, the minimap marker and the
// log. SetUp builds the bay, its two marks and two buses, then runs past the moment when the bay
// looks up its wheels, so each test starts with the first bus known. While both wheels rest on the
// marks, the bay waits a second and then fills the circle in small steps until it logs completion.
// Losing the marks stops the filling; leaving the bay also empties and hides the circle.
constexpr float kFrame = 1.0f / 32;  // exact in binary; under the 0.05 s fill period

// Holds a plain pointer; the object belongs to the scene it was created in.
struct FakeBus {
    SceneObject* root = nullptr;
};

FakeBus MakeBus(engine::Scene& s, const std::string& name, const Vector3& at, bool active)
{
    FakeBus b;
    b.root = &s.CreateObject(name);
    b.root->transform.localPosition = at;
    auto& body = b.root->AddComponent<engine::RigidBody>();
    // Kinematic and without gravity, so the bus stays exactly where Place puts it.
    body.isKinematic = true;
    body.useGravity = false;
    SceneObject& hull = s.CreateObject("Body", b.root);
    hull.tag = "Player";
    hull.AddComponent<engine::BoxCollider>(Vector3(2.2f, 2.6f, 7.2f), Vector3(0, 1.65f, 0));
    SceneObject& fl = s.CreateObject("FL", b.root);
    fl.tag = "WheelFLCollider";
    fl.transform.localPosition = {-0.95f, 0.4f, 2.3f};
    fl.AddComponent<engine::WheelCollider>(0.4f, 0.24f);
    SceneObject& rr = s.CreateObject("RR1", b.root);
    // The tag matches the name of the bay's wheel field, while the object's own name differs from
    // it.
    rr.tag = "WheelRR2Collider";
    rr.transform.localPosition = {0.75f, 0.4f, -2.0f};
    rr.AddComponent<engine::WheelCollider>(0.4f, 0.24f);
    // Switched off only when complete. An inactive bus is not found when the bay looks for its
    // wheels.
    b.root->SetActive(active);
    return b;
}
}  // namespace

class ParkingTest : public GameFixture {
protected:
    Parking* bay = nullptr;
    SceneObject* indicator = nullptr;
    engine::Image* circle = nullptr;
    engine::MinimapMarker* marker = nullptr;
    FakeBus bus, spare;

    void SetUp() override
    {
        GameFixture::SetUp();
        Boot({[&](engine::Scene& s) {
            SceneObject& zone = s.CreateObject("ParkingBay");
            zone.AddComponent<engine::BoxCollider>(Vector3(5, 4, 16), Vector3(0, 2, 0)).isTrigger = true;
            bay = &zone.AddComponent<Parking>();
            auto mark = [&](const char* name, const Vector3& at) {
                SceneObject& m = s.CreateObject(name, &zone);
                m.transform.localPosition = at;
                auto& box = m.AddComponent<engine::BoxCollider>(Vector3(1.3f, 0.3f, 3.6f));
                box.isTrigger = true;
                return &box;
            };
            // Each mark is 3.6 m long, so this one covers z from 1.2 to 4.8 and takes the front
            // wheel at 2.3. The other covers -4.8 to -1.2 and takes the rear wheel at -2.0.
            bay->parkingFL = mark("MarkFL", {-0.95f, 0.05f, 3.0f});
            bay->parkingRR = mark("MarkRR", {0.95f, 0.05f, -3.0f});
            SceneObject& item = s.CreateObject("MinimapItem", &zone);
            marker = &item.AddComponent<engine::MinimapMarker>();
            bay->miniMapItemObj = &item;
            bay->gameLogic = &s.CreateObject("GameLogic", &zone).AddComponent<GameLogic>();

            SceneObject& canvas = s.CreateObject("Canvas");
            canvas.AddComponent<engine::Canvas>();
            indicator = &s.CreateObject("ParkingIndicator", &canvas);
            circle = &s.CreateObject("parkingCircle", indicator).AddComponent<engine::Image>();
            // Starts partly filled, so that finding it empty later proves the bay cleared it.
            circle->SetFillAmount(0.4f);
            bay->parkingParent = indicator;
            bay->parkingCircle = circle;

            bus = MakeBus(s, "Bus", {0, 0, -40}, true);
            spare = MakeBus(s, "Spare", {30, 0, -40}, false);
        }});
        Frames(2.0f / kFrame + 2);  // the wheels are looked up 2 s after the start
    }
    // Hides the base version to fix the frame length. The count is cut to whole frames: 0.9 /
    // kFrame is 28.8, which runs 28 frames.
    void Frames(float count) { EngineFixture::Frames(static_cast<int>(count), kFrame); }
    void Place(SceneObject& root, const Vector3& at, float heading = 0)
    {
        root.transform.SetPositionAndRotation(at, Quaternion::Euler(0, heading, 0));
        // The bay notices the bus only when a frame runs, so a move without one would change
        // nothing yet.
        Frames(1);
    }
    // Half a second into the filling, how much one more second of it adds.
    float FillOverOneSecond()
    {
        Frames(0.5f / kFrame);
        const float from = circle->fillAmount();
        Frames(1.0f / kFrame);
        return circle->fillAmount() - from;
    }
    // Seconds of holding until the bay logs its completion; -1 if not within limit.
    float SecondsUntilComplete(engine::Log::Capture& log, float limit)
    {
        for (int i = 1; i * kFrame <= limit; ++i) {
            Frames(1);
            // The log line is the sign of completion, so the result is exact to one frame.
            if (log.Contains("Enter in parking......")) return static_cast<float>(i) * kFrame;
        }
        return -1;
    }
};

TEST_F(ParkingTest, StartsHiddenAndEmptyAndFindsTheWheelsAfterTwoSeconds)
{
    EXPECT_FALSE(indicator->activeSelf());
    EXPECT_EQ(circle->fillAmount(), 0.0f);
    EXPECT_EQ(bay->WheelFLCollider.Get(), &bus.root->transform.Find("FL")->object());
    EXPECT_EQ(bay->WheelRR2Collider.Get(), &bus.root->transform.Find("RR1")->object());
}

TEST_F(ParkingTest, DrivingThroughShowsTheCircleWhileInsideAndNeverFillsIt)
{
    engine::Log::Capture log;
    bool shownInside = false;
    // Half a metre per frame is 16 m/s. Both wheels are on the marks for just a few frames, far
    // less than the one-second delay before filling.
    for (float z = -20; z <= 20; z += 0.5f) {
        Place(*bus.root, {0, 0, z});
        if (std::abs(z) < 5) shownInside = shownInside || indicator->activeSelf();
        EXPECT_EQ(circle->fillAmount(), 0.0f) << z;
    }
    EXPECT_TRUE(shownInside);
    EXPECT_TRUE(log.Contains("On Trigger Enter"));
    EXPECT_TRUE(log.Contains("On Trigger Stay"));
    EXPECT_FALSE(indicator->activeSelf());
    EXPECT_FALSE(bay->isparked);
    // Waits well past that delay, so a series left running after the drive-through would show up
    // here.
    Frames(4.0f / kFrame);
    EXPECT_EQ(circle->fillAmount(), 0.0f);
    EXPECT_FALSE(log.Contains("Enter in parking......"));
    EXPECT_TRUE(marker->Shown());
}

class ParkingWayRoundTest : public ParkingTest, public ::testing::WithParamInterface<float> {};

TEST_P(ParkingWayRoundTest, AHeldAlignmentFillsInFiftyStepsAndRemovesTheMarkerOnce)
{
    const float heading = GetParam();
    engine::Log::Capture log;
    // Slightly off centre, but within the marks. Turned by 180 degrees the front wheel lands at z
    // -2.0 on the rear mark and the rear wheel at 2.3 on the front mark, so either wheel may rest
    // on either mark.
    Place(*bus.root, {0.1f, 0, 0.3f}, heading);
    ASSERT_TRUE(bay->WheelsAligned());
    EXPECT_TRUE(indicator->activeSelf());
    // Nothing for the first second, then 0.02 per 0.05 s.
    Frames(0.9f / kFrame);
    EXPECT_EQ(circle->fillAmount(), 0.0f);
    // Twenty steps of 0.02 in a second make 0.4; the tolerance is about one step, as steps and
    // frames don't line up.
    EXPECT_NEAR(FillOverOneSecond(), 0.4f, 0.021f);
    // The 2.4 is the time already held: 0.9 before filling, then 0.5 and 1.0 inside
    // FillOverOneSecond. One second of delay and fifty steps of 0.05 take about 3.5 seconds.
    const float seconds = 2.4f + SecondsUntilComplete(log, 3.0f);
    EXPECT_NEAR(seconds, 3.55f, 0.1f);
    EXPECT_EQ(circle->fillAmount(), 1.0f);
    EXPECT_TRUE(marker->isRemoved());
    // Held on: nothing more is scheduled, nothing more happens.
    EXPECT_FALSE(bay->IsScheduled("LoadingParking"));
    Frames(2.0f / kFrame);
    EXPECT_EQ(log.Count("Enter in parking......"), 1);
    // Nobody calls the parked sequence.
    EXPECT_FALSE(log.Contains("Enter in Play Animation Truck"));
    EXPECT_TRUE(bay->object().GetComponent<engine::BoxCollider>()->enabled());
}
INSTANTIATE_TEST_SUITE_P(FrontAndRearFirst, ParkingWayRoundTest, ::testing::Values(0.0f, 180.0f));

TEST_F(ParkingTest, LosingAndRegainingTheMarksRunsOneSeriesAtTheNormalRate)
{
    Place(*bus.root, {0, 0, 0});
    // Half a second past the delay gives about ten steps, or 0.2.
    Frames(1.5f / kFrame);
    const float before = circle->fillAmount();
    EXPECT_GT(before, 0.15f);
    // Three metres on, the front wheel stands at z 5.3, past the end of its mark at 4.8.
    Place(*bus.root, {0, 0, 3});  // still inside, off the marks: the filling stops, the circle stays
    ASSERT_FALSE(bay->WheelsAligned());
    Frames(0.5f / kFrame);
    EXPECT_EQ(circle->fillAmount(), before);
    Place(*bus.root, {0, 0, 0});
    // A new series, with its own one-second delay, and no second series beside it.
    Frames(0.9f / kFrame);
    EXPECT_EQ(circle->fillAmount(), before);
    // Two series running side by side would add 0.8 here instead of 0.4.
    EXPECT_NEAR(FillOverOneSecond(), 0.4f, 0.021f);
}

TEST_F(ParkingTest, LeavingEmptiesAndHidesTheCircleAndStopsTheSeries)
{
    Place(*bus.root, {0, 0, 0});
    Frames(1.5f / kFrame);
    Place(*bus.root, {0, 0, -40});
    EXPECT_FALSE(indicator->activeSelf());
    EXPECT_EQ(circle->fillAmount(), 0.0f);
    EXPECT_FALSE(bay->IsScheduled("LoadingParking"));
    EXPECT_FALSE(bay->oneTimeOnly);
    // Longer than the delay before filling, so a series that survived the exit would have filled
    // the circle again.
    Frames(2.0f / kFrame);
    EXPECT_EQ(circle->fillAmount(), 0.0f);
}

TEST_F(ParkingTest, AfterAVehicleChangeTheBayStillMeasuresTheFirstBus)
{
    bus.root->SetActive(false);
    spare.root->SetActive(true);
    Place(*spare.root, {0, 0, 0});
    EXPECT_TRUE(indicator->activeSelf());
    // The spare bus opens the indicator, but the wheels measured are still those of the first bus,
    // which stands far away at z -40.
    EXPECT_FALSE(bay->WheelsAligned());
    Frames(3.0f / kFrame);
    EXPECT_EQ(circle->fillAmount(), 0.0f);
    EXPECT_EQ(bay->WheelFLCollider->transform.parent()->object().name, "Bus");
}

// The route driver on the real town with a real bus: it plans, keeps to its lane, slows for the
// bends, stops at the goal, and backs out when it runs into something.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/Autopilot.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "scenes/Town.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

VehicleSettings TestBus()
{
    VehicleSettings s;
    s.name = "Test bus";
    s.massKg = 9000;
    s.chassisSize = {2.5f, 2.8f, 11.0f};
    s.groundClearance = 0.45f;
    s.centerOfMass = {0, 0.9f, 0};
    s.wheelRadius = 0.5f;
    s.wheels = {{"FL", {-1.05f, 0.5f, 3.6f}, true, false, false},
                {"FR", {1.05f, 0.5f, 3.6f}, true, false, false},
                {"RL", {-1.05f, 0.5f, -3.4f}, false, true, true},
                {"RR2", {1.05f, 0.5f, -3.4f}, false, true, true}};
    s.torqueCurve = {{700, 1100}, {1400, 1500}, {2600, 1100}};
    s.gearRatios = {4.2f, 2.5f, 1.6f, 1.1f};
    s.doors = {{1.6f, 0, 4.0f}};
    return s;
}

}  // namespace

class AutopilotTest : public EngineFixture {
protected:
    VehicleController* car = nullptr;
    const TownLayout& town = GameTown();

    void BootTown(Vector3 start, float heading, const std::function<void(Scene&)>& extra = {})
    {
        Boot({[&, start, heading](Scene& s) {
            BuildTown(s, town);
            VehicleObject bus = CreateVehicleObject(s, TestBus(), "Bus");
            bus.root->transform.SetPositionAndRotation(start, Quaternion::Euler(0, heading, 0));
            car = bus.controller;
            if (extra) extra(s);
        }});
        Frames(10, kFrame);  // settle on the suspension
    }
    static constexpr float kFrame = 1.0f / 30.0f;
    float bendTop = 0;

    // Drives to goal; returns the seconds it took, or -1. Tracks the worst distance from a lane.
    float DriveTo(RouteDriver& driver, Vector3 goal, float limit, float* worstOffLane = nullptr, float* top = nullptr)
    {
        driver.SetGoal(goal);
        for (int i = 0; i < static_cast<int>(limit / kFrame); ++i) {
            if (driver.Drive(*car, kFrame) == RouteDriver::State::Arrived && std::abs(car->speedKmh()) < 1.0f)
                return static_cast<float>(i) * kFrame;
            engine->Step(kFrame);
            const Vector3 p = car->transform().position();
            if (worstOffLane && driver.RemainingDistance() > 25 && driver.path().size() > 60 &&
                Vector3::Distance(p, driver.path().front()) > 25)
                *worstOffLane = std::max(*worstOffLane, driver.crossTrack());
            if (top) *top = std::max(*top, car->speedKmh());
            // Wheels turned past 15 degrees: a bend of under about 26 m radius, taken slowly.
            if (std::abs(car->steerAngle()) > 15) bendTop = std::max(bendTop, car->speedKmh());
            if (std::getenv("BUSDRIVE_TRACE") && i % 15 == 0)
                std::printf("t=%.1f pos=%.1f,%.1f head=%.0f v=%.1f state=%d idx/rem=%.0f steer=%.2f thr=%.2f br=%.2f xt=%.1f\n",
                            i * kFrame, p.x, p.z, HeadingOf(car->transform().forward()), car->speedKmh(),
                            static_cast<int>(driver.state()), driver.RemainingDistance(), car->appliedInput().steer,
                            car->appliedInput().throttle, car->appliedInput().brake, driver.crossTrack());
        }
        return -1;
    }
};

TEST_F(AutopilotTest, DrivesAcrossTownInItsLaneAndStopsAtTheGoal)
{
    BootTown(town.freeRidePosition, town.freeRideHeading);
    RouteDriver driver(town.roads);
    // Goals in the lanes of roads on far sides of the town: the plan has to turn at junctions and
    // take bends.
    auto laneGoal = [&](size_t edge) {
        const RoadEdge& e = town.roads.edges()[edge % town.roads.edges().size()];
        const float mid = e.length * 0.5f;
        const Vector3 d = town.roads.Tangent(static_cast<int>(edge % town.roads.edges().size()), mid);
        return town.roads.PointAt(static_cast<int>(edge % town.roads.edges().size()), mid) +
               Vector3{d.z, 0, -d.x} * town.roads.lane.offset;
    };
    const size_t n = town.roads.edges().size();
    for (const size_t edge : {n - 1, n / 3, 2 * n / 3, size_t{0}}) {
        const Vector3 goal = laneGoal(edge);
        SCOPED_TRACE(::testing::Message() << "goal " << goal.x << "," << goal.z);
        float worst = 0, top = 0;
        bendTop = 0;
        const float seconds = DriveTo(driver, goal, 300, &worst, &top);
        ASSERT_GT(seconds, 0) << "at " << car->transform().position().x << "," << car->transform().position().z
                              << " after " << driver.plans() << " plans, " << driver.recoveries() << " recoveries";
        const Vector3 p = car->transform().position();
        EXPECT_LT(std::hypot(p.x - goal.x, p.z - goal.z), 2.5f);
        EXPECT_LT(worst, 2.5f) << "kept to its lane";
        EXPECT_GT(top, 25.0f) << "cruised on the straights";
        EXPECT_LT(bendTop, 0.75f * top) << "slowed for the bends";
        EXPECT_EQ(driver.recoveries(), 0);
    }
}

TEST_F(AutopilotTest, BacksOutOfABlockageAndPlansAgain)
{
    const Vector3 start = town.freeRidePosition;
    BootTown(start, town.freeRideHeading, [&](Scene& s) {
        SceneObject& wall = s.CreateObject("Blockage");
        wall.transform.localPosition = start + Vector3{0, 1.5f, 25};
        wall.AddComponent<BoxCollider>(Vector3{5, 3, 1});
    });
    RouteDriver driver(town.roads);
    const Vector3 goal = start + Vector3{0, 0, 80};
    const float seconds = DriveTo(driver, goal, 240);
    EXPECT_GE(driver.recoveries(), 1);
    EXPECT_GE(driver.plans(), 2);
    if (seconds < 0) {
        // Round the block is fine too; what matters is that it never sat against the wall.
        EXPECT_GT(std::abs(car->transform().position().z - (start.z + 25)), 4.0f);
    }
}

// The route driver on the real town with a real bus: it plans, keeps to its lane, slows for the
// bends, stops at the goal, backs out when it runs into something, and keeps its place in traffic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/Autopilot.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "scenes/Town.h"
#include "scenes/Traffic.h"
#include "scenes/TrafficSim.h"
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
    // The bus as the traffic sees it.
    RoadUser BusUser() const
    {
        RoadUser u;
        u.present = true;
        u.position = car->transform().position();
        u.forward = car->transform().forward();
        u.velocity = car->object().GetComponent<RigidBody>()->velocity();
        u.halfLength = TestBus().chassisSize.z * 0.5f;
        u.halfWidth = TestBus().chassisSize.x * 0.5f;
        return u;
    }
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

// In traffic: a vehicle standing in the lane ahead, and a red light at the junction ahead. The
// driver stops short of either (never closer than its minimum gap, never over the stop line) and
// goes on once the way is clear.
struct TrafficHold {
    const char* name;
    bool light;  // true: held by the red light at the junction ahead; false: by a standing car
};

class AutopilotInTraffic : public AutopilotTest, public ::testing::WithParamInterface<TrafficHold> {};

TEST_P(AutopilotInTraffic, StopsShortOfWhatHoldsItAndGoesOnWhenClear)
{
    const Vector3 start = town.freeRidePosition;
    BootTown(start, town.freeRideHeading);
    const TrafficNetwork& net = TownTraffic();
    TrafficSim sim(net);
    // The lane the bus starts in, and the junction with lights at its end.
    int lane = -1;
    float laneS = 0, best = 1e9f;
    for (int l = 0; l < static_cast<int>(net.links().size()); ++l) {
        const TrafficLink& link = net.links()[static_cast<size_t>(l)];
        if (link.connector) continue;
        for (size_t k = 0; k < link.points.size(); ++k) {
            const float d = Vector3::Distance(link.points[k], {start.x, 0, start.z});
            Vector3 dir;
            net.Sample(l, link.along[k], &dir);
            if (d < best && Vector3::Dot(dir, HeadingVector(town.freeRideHeading)) > 0.9f) {
                best = d;
                lane = l;
                laneS = link.along[k];
            }
        }
    }
    ASSERT_GE(lane, 0);
    const TrafficLink& link = net.links()[static_cast<size_t>(lane)];
    ASSERT_GE(link.approach, 0) << "the free ride starts towards a junction with lights";

    int blocker = -1;
    if (GetParam().light) {
        while (sim.Light(link.approach) != LightColor::Red || net.UntilChange(link.approach, sim.time()) < 13) sim.Step(0.25f);
    } else {
        blocker = sim.Add(TrafficKind::Van, lane, std::min(link.length - 5, laneS + 35), 0);
        sim.vehicle(blocker).idm.desiredSpeed = 0.01f;
    }
    RouteDriver driver(town.roads);
    driver.SetTraffic(&sim);
    int straight = link.next[0];
    for (int c : link.next)
        if (std::abs(net.links()[static_cast<size_t>(c)].turnDeg) < 30) straight = c;
    driver.SetGoal(net.links()[static_cast<size_t>(straight)].points.back() + HeadingVector(town.freeRideHeading) * 40);

    const Vector3 line = net.approaches()[static_cast<size_t>(link.approach)].stopPoint;
    const Vector3 along = net.approaches()[static_cast<size_t>(link.approach)].direction;
    float closest = 1e9f;
    bool stood = false;
    for (int i = 0; i < static_cast<int>(20 / kFrame); ++i) {
        driver.Drive(*car, kFrame);
        engine->Step(kFrame);
        sim.SetBus(BusUser());
        sim.Step(kFrame);
        const float front = Vector3::Dot(car->transform().position() - line, along) + TestBus().chassisSize.z * 0.5f;
        if (GetParam().light) {
            if (sim.Light(link.approach) == LightColor::Red) closest = std::min(closest, -front);
        } else {
            const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(blocker)];
            closest = std::min(closest, Vector3::Dot(v.position - car->transform().position(), along) -
                                            v.length * 0.5f - TestBus().chassisSize.z * 0.5f);
        }
        stood = stood || (i * kFrame > 2 && std::abs(car->speedKmh()) < 0.5f);
    }
    EXPECT_TRUE(stood) << "held";
    if (GetParam().light) EXPECT_GE(closest, 0.0f) << "never over the stop line at red";
    else EXPECT_GE(closest, DriverTuning{}.minGap - 0.5f) << "kept its gap";

    // The way clears: the light turns green, the van drives off.
    if (!GetParam().light) sim.vehicle(blocker).idm.desiredSpeed = 12;
    const Vector3 held = car->transform().position();
    for (int i = 0; i < static_cast<int>(30 / kFrame); ++i) {
        driver.Drive(*car, kFrame);
        engine->Step(kFrame);
        sim.SetBus(BusUser());
        sim.Step(kFrame);
    }
    if (GetParam().light)
        EXPECT_GT(Vector3::Dot(car->transform().position() - line, along), 10.0f) << "went on at green";
    else
        EXPECT_GT(Vector3::Distance(car->transform().position(), held), 30.0f) << "went on";
}

INSTANTIATE_TEST_SUITE_P(Holds, AutopilotInTraffic,
                         ::testing::Values(TrafficHold{"StandingVan", false}, TrafficHold{"RedLight", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Roadworks closing the lane, passed in the oncoming lane: the driver pulls out only with time to
// be back in before what comes the other way gets there. With a traffic bus coming, it waits
// behind the cones, so the bus (which has the right of way) never has to stop for it; with the
// other lane empty it drives round without stopping.
// Met late: the oncoming bus turns up when the driver is already out round the cones, so the two
// meet nose to nose in the stretch; the driver backs in behind the cones to let it by.
struct OncomingCase {
    const char* name;
    bool oncoming;
    bool late = false;
};

class AutopilotRoundRoadworks : public AutopilotTest, public ::testing::WithParamInterface<OncomingCase> {};

TEST_P(AutopilotRoundRoadworks, PullsOutOnlyWithTimeToPassBeforeTheOncomingLaneIsNeeded)
{
    const TrafficNetwork& net = TownTraffic();
    // A long straight lane of the town with a lane the other way.
    int lane = -1;
    for (int l = 0; l < static_cast<int>(net.links().size()) && lane < 0; ++l) {
        const TrafficLink& link = net.links()[static_cast<size_t>(l)];
        if (link.connector || link.opposite < 0 || link.length < 185) continue;
        Vector3 a, b;
        net.Sample(l, 5, &a);
        net.Sample(l, 180, &b);
        if (Vector3::Dot(a, b) > 0.999f) lane = l;
    }
    ASSERT_GE(lane, 0);
    const TrafficLink& link = net.links()[static_cast<size_t>(lane)];
    Vector3 dir;
    const Vector3 start = net.Sample(lane, 15, &dir);
    BootTown(start + Vector3{0, 0.2f, 0}, HeadingOf(dir));

    // The level's roadworks pattern, 90 m on: a taper across the lane and a line along the centre.
    std::vector<Vector3> cones;
    auto at = [&](float s, float kerbward) {
        Vector3 d;
        const Vector3 p = net.Sample(lane, s, &d);
        cones.push_back(p + Vector3{d.z, 0, -d.x} * kerbward);
    };
    const float works = 90;
    for (int k = 0; k < 4; ++k) at(works + k * 4.0f, 2.6f - 5.0f * k / 3.0f);
    for (float m = 17; m <= 37; m += 5) at(works + m, -2.4f);
    at(works + 42, -0.8f);
    at(works + 47, 0.8f);

    TrafficSim sim(net);
    sim.SetObstacles(cones);
    int other = -1;
    RouteDriver driver(town.roads);
    driver.SetTraffic(&sim);
    driver.SetObstacles(cones);
    const Vector3 goal = net.Sample(lane, 178);
    driver.SetGoal(goal);

    float otherStood = 0, otherHardest = 0, stoodBeforeWorks = 0;
    bool arrived = false;
    for (int i = 0; i < static_cast<int>(90 / kFrame) && !arrived; ++i) {
        arrived = driver.Drive(*car, kFrame) == RouteDriver::State::Arrived;
        engine->Step(kFrame);
        sim.SetBus(BusUser());
        sim.Step(kFrame);
        // A traffic bus coming the other way, at the works' far end in 4 s, as the driver
        // front comes up to them.
        const float s = Vector3::Dot(car->transform().position() - start, dir) + 15;
        if (GetParam().oncoming && other < 0 && s > (GetParam().late ? works + 12 : works - 65)) {
            const float oppLength = net.links()[static_cast<size_t>(link.opposite)].length;
            other = GetParam().late ? sim.Add(TrafficKind::Bus, link.opposite, oppLength - (works + 47 + 12), 6)
                                    : sim.Add(TrafficKind::Bus, link.opposite, oppLength - (works + 47 + 40), 10);
        }
        if (other >= 0) {
            const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(other)];
            otherStood = std::max(otherStood, v.stoppedFor);
            otherHardest = std::min(otherHardest, v.accel);
        }
        if (i * kFrame > 3 && std::abs(car->speedKmh()) < 0.5f && !arrived) stoodBeforeWorks += kFrame;
    }
    EXPECT_TRUE(arrived) << "past the works to the goal";
    EXPECT_EQ(driver.recoveries(), 0) << "never stuck nose to nose";
    if (GetParam().late) {
        EXPECT_GT(driver.backOuts(), 0) << "backed in behind the cones for the bus it met";
    } else if (GetParam().oncoming) {
        EXPECT_GT(driver.passWaits(), 0) << "waited for the oncoming bus";
        EXPECT_LT(otherStood, 0.1f) << "the oncoming bus never had to stop";
        EXPECT_GT(otherHardest, -2.0f) << "nor brake hard";
    } else {
        EXPECT_EQ(driver.passWaits(), 0);
        EXPECT_LT(stoodBeforeWorks, 0.1f) << "drove round without stopping";
    }
}

INSTANTIATE_TEST_SUITE_P(Oncoming, AutopilotRoundRoadworks,
                         ::testing::Values(OncomingCase{"LaneFree", false}, OncomingCase{"BusComing", true},
                                           OncomingCase{"BusMetInTheStretch", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

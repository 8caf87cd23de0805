// Traffic on fixture roads (a long straight road, one lit crossing) and in the game's town: car
// following, stop lines, passing a stopped bus, cones, hits, junction exclusivity and replay
// from a seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scenes/GameContent.h"
#include "scenes/Hurdles.h"
#include "scenes/RoadGraph.h"
#include "scenes/TrafficNetwork.h"
#include "scenes/TrafficSim.h"
#include "scenes/Town.h"
#include "scenes/Traffic.h"
#include "support/ShippedContentFixture.h"

using engine::Vector3;

namespace {

constexpr float kStep = 1.0f / 64;  // exact in binary

RoadGraph StraightRoad()
{
    RoadGraph g;
    g.AddEdge(g.AddNode({0, 0, 0}), g.AddNode({0, 0, 400}));
    return g;
}

RoadGraph Crossing()
{
    RoadGraph g;
    const int c = g.AddNode({0, 0, 0});
    for (const Vector3& arm : {Vector3{0, 0, 200}, Vector3{0, 0, -200}, Vector3{200, 0, 0}, Vector3{-200, 0, 0}})
        g.AddEdge(c, g.AddNode(arm));
    return g;
}

// Bumper-to-bumper distance of two vehicles on one lane.
float Gap(const TrafficVehicle& rear, float frontS, float frontHalfLength)
{
    return frontS - frontHalfLength - (rear.s + rear.length * 0.5f);
}

RoadUser StandingBus(const TrafficNetwork& net, int lane, float s)
{
    RoadUser bus;
    bus.present = true;
    Vector3 dir;
    bus.position = net.Sample(lane, s, &dir);
    bus.forward = dir;
    bus.halfLength = 6;
    bus.halfWidth = 1.3f;
    return bus;
}

}  // namespace

TEST(TrafficFollowing, SettlesBehindASlowerLeaderAndNeverCloserThanTheMinimumGap)
{
    const RoadGraph roads = StraightRoad();
    const TrafficNetwork net(roads);
    TrafficSim sim(net);
    const int lane = net.LaneOf(0, false);
    const int leader = sim.Add(TrafficKind::Van, lane, 70, 6);
    sim.vehicle(leader).idm.desiredSpeed = 6;
    const int follower = sim.Add(TrafficKind::Car, lane, 20, 13);
    sim.vehicle(follower).idm.desiredSpeed = 14;

    float closest = 1e9f;
    for (int i = 0; i < 30 * 64; ++i) {
        sim.Step(kStep);
        const TrafficVehicle& l = sim.vehicles()[static_cast<size_t>(leader)];
        closest = std::min(closest, Gap(sim.vehicles()[static_cast<size_t>(follower)], l.s, l.length * 0.5f));
    }
    const TrafficVehicle& f = sim.vehicles()[static_cast<size_t>(follower)];
    const TrafficVehicle& l = sim.vehicles()[static_cast<size_t>(leader)];
    EXPECT_GE(closest, f.idm.minGap);
    EXPECT_NEAR(f.speed, 6.0f, 0.2f) << "caught up and follows at the leader's speed";
    // The model's steady gap at 6 m/s: (s0 + vT) / sqrt(1 - (v/v0)^4), about 9.9 m.
    EXPECT_NEAR(Gap(f, l.s, l.length * 0.5f), 9.9f, 1.0f);
}

// A bus standing in the lane: the car behind stops short of it, and pulls out round it only when
// the oncoming lane is free.
struct StoppedBusCase {
    const char* name;
    bool oncomingTraffic;
    bool passes;
};

class TrafficBehindBus : public ::testing::TestWithParam<StoppedBusCase> {};

TEST_P(TrafficBehindBus, StopsShortThenPassesOnlyWithTheOtherLaneFree)
{
    const RoadGraph roads = StraightRoad();
    const TrafficNetwork net(roads);
    TrafficSim sim(net);
    const int lane = net.LaneOf(0, false), other = net.LaneOf(0, true);
    constexpr float kBusAt = 150;
    sim.SetBus(StandingBus(net, lane, kBusAt));
    const int car = sim.Add(TrafficKind::Car, lane, 20, 12);
    if (GetParam().oncomingTraffic) {
        // Standing in the other lane just beyond the bus: a pass would meet it head on.
        const float there = net.links()[static_cast<size_t>(other)].length - (kBusAt + 30);
        const int parked = sim.Add(TrafficKind::Van, other, there, 0);
        sim.vehicle(parked).idm.desiredSpeed = 0.01f;
    }

    float closest = 1e9f;
    bool stoppedBehind = false;
    for (int i = 0; i < 40 * 64; ++i) {
        sim.Step(kStep);
        const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(car)];
        if (!v.passing && v.sideOffset == 0 && v.s < kBusAt) closest = std::min(closest, Gap(v, kBusAt, 6));
        stoppedBehind = stoppedBehind || (v.speed == 0 && v.s < kBusAt);
    }
    const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(car)];
    EXPECT_TRUE(stoppedBehind);
    EXPECT_GE(closest, v.idm.minGap);
    EXPECT_LE(closest, v.idm.minGap + 1.5f) << "waits close behind, not far back";
    if (GetParam().passes) {
        EXPECT_GT(v.s, kBusAt + 10) << "went round the bus";
        EXPECT_EQ(v.sideOffset, 0.0f) << "and back into its lane";
    } else {
        EXPECT_LT(v.s, kBusAt) << "still waiting behind the bus";
        EXPECT_EQ(v.sideOffset, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrafficBehindBus,
                         ::testing::Values(StoppedBusCase{"OtherLaneFree", false, true},
                                           StoppedBusCase{"OtherLaneTaken", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrafficLights, StopsAtTheLineOnRedAndGoesOnGreen)
{
    const RoadGraph roads = Crossing();
    const TrafficNetwork net(roads);
    ASSERT_EQ(net.junctions().size(), 5u);
    ASSERT_EQ(net.approaches().size(), 4u) << "only the four-way crossing has lights";
    // Northbound into the crossing: the lane of the south arm run towards the centre.
    const int lane = net.LaneOf(1, true);
    const int approach = net.links()[static_cast<size_t>(lane)].approach;
    ASSERT_GE(approach, 0);

    TrafficSim sim(net);
    while (sim.Light(approach) != LightColor::Red) sim.Step(kStep);
    const float length = net.links()[static_cast<size_t>(lane)].length;
    const int car = sim.Add(TrafficKind::Car, lane, length - 70, 11);
    const float half = sim.vehicles()[static_cast<size_t>(car)].length * 0.5f;

    TrafficVehicle waiting;
    while (sim.Light(approach) == LightColor::Red) {
        waiting = sim.vehicles()[static_cast<size_t>(car)];
        sim.Step(kStep);
        const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(car)];
        ASSERT_EQ(v.link, lane) << "crossed the line at red, t=" << sim.time();
        ASSERT_LE(v.s + half, length);
    }
    EXPECT_LT(waiting.speed, 0.05f) << "stands at the line";
    EXPECT_GT(waiting.s + half, length - 2.5f) << "waits at the line, not short of it";

    for (int i = 0; i < 15 * 64; ++i) sim.Step(kStep);
    EXPECT_NE(sim.vehicles()[static_cast<size_t>(car)].link, lane) << "went on at green";
}

// At a crossing without lights, two drivers stand at their lines for ways across each other: the
// one that has waited longer goes first, however little longer, and then the other. Neither gives
// way to the other for good.
TEST(TrafficJunction, OfTwoWaitingAcrossEachOtherTheOneThatWaitedLongerGoesFirst)
{
    const RoadGraph roads = Crossing();
    NetworkShape unlit;
    unlit.litMinRoads = 5;
    const TrafficNetwork net(roads, unlit);
    ASSERT_TRUE(net.approaches().empty());
    TrafficSim sim(net);
    const int lanes[2] = {net.LaneOf(1, true), net.LaneOf(2, true)};  // northbound, westbound
    int cars[2];
    for (int k = 0; k < 2; ++k) {
        const TrafficLink& lane = net.links()[static_cast<size_t>(lanes[k])];
        cars[k] = sim.Add(TrafficKind::Car, lanes[k], lane.length - 2.15f - TrafficSim::kStopLineGap, 0);
        TrafficVehicle& v = sim.vehicle(cars[k]);
        for (int c : lane.next)
            if (std::abs(net.links()[static_cast<size_t>(c)].turnDeg) < 30) v.nextLink = c;
        v.waitingFor = 1.0f + static_cast<float>(k) * kStep;  // the second there a step longer
    }
    const TrafficJunction& j = net.junctions()[static_cast<size_t>(net.links()[static_cast<size_t>(lanes[0])].junction)];
    ASSERT_TRUE(j.Conflict(net.links()[static_cast<size_t>(sim.vehicles()[0].nextLink)].local,
                           net.links()[static_cast<size_t>(sim.vehicles()[1].nextLink)].local));
    double entered[2] = {-1, -1};
    for (int step = 0; step < 20 * 64; ++step) {
        sim.Step(kStep);
        for (int k = 0; k < 2; ++k)
            if (entered[k] < 0 && sim.vehicles()[static_cast<size_t>(cars[k])].link != lanes[k]) entered[k] = sim.time();
    }
    EXPECT_GT(entered[1], 0) << "the one that waited longer went";
    EXPECT_GT(entered[0], 0) << "and then the other";
    EXPECT_LT(entered[1], entered[0]);
}

TEST(TrafficLights, ApproachesAcrossEachOtherAreNeverGreenTogether)
{
    const RoadGraph roads = Crossing();
    const TrafficNetwork net(roads);
    for (double t = 0; t < net.timing().Period() * 2; t += 0.25) {
        int greenGroups[2] = {0, 0};
        for (size_t a = 0; a < net.approaches().size(); ++a)
            if (net.Light(static_cast<int>(a), t) != LightColor::Red) ++greenGroups[net.approaches()[a].group];
        EXPECT_FALSE(greenGroups[0] > 0 && greenGroups[1] > 0) << "t=" << t;
    }
}

// --- The town ---

namespace {

struct Snapshot {
    std::vector<Vector3> positions;
};

Snapshot RunTown(std::uint64_t seed, int count, float seconds)
{
    TrafficSim sim(TownTraffic(), seed);
    sim.Spawn(count);
    for (int i = 0; i < static_cast<int>(seconds * 64); ++i) sim.Step(kStep);
    Snapshot s;
    for (const TrafficVehicle& v : sim.vehicles()) s.positions.push_back(v.position);
    return s;
}

// Two upright boxes on the ground overlap (separating axes on their four edge normals).
bool Overlap(const TrafficVehicle& a, const TrafficVehicle& b)
{
    const TrafficVehicle* boxes[2] = {&a, &b};
    for (const TrafficVehicle* box : boxes) {
        const Vector3 axes[2] = {box->forward, {box->forward.z, 0, -box->forward.x}};
        for (const Vector3& axis : axes) {
            auto extent = [&](const TrafficVehicle& v) {
                const Vector3 right{v.forward.z, 0, -v.forward.x};
                return std::abs(Vector3::Dot(v.forward, axis)) * v.length * 0.5f +
                       std::abs(Vector3::Dot(right, axis)) * v.width * 0.5f;
            };
            if (std::abs(Vector3::Dot(b.position - a.position, axis)) > extent(a) + extent(b)) return false;
        }
    }
    return true;
}

std::string Describe(const TrafficSim& sim, const TrafficVehicle& v)
{
    const TrafficLink& l = sim.network().links()[static_cast<size_t>(v.link)];
    return std::string(l.connector ? "connector " : "lane ") + std::to_string(v.link) + " s=" + std::to_string(v.s) +
           " of " + std::to_string(l.length) + " next " + std::to_string(v.nextLink) + " prev " +
           std::to_string(v.prevLink) + " len " + std::to_string(v.length) + " v=" + std::to_string(v.speed) +
           (v.passing ? " passing" : "") + (v.committed ? " committed" : "");
}

}  // namespace

TEST(TownTraffic, TheSameSeedReplaysExactlyAndAnotherSeedDiffers)
{
    const Snapshot a = RunTown(7, 30, 60), again = RunTown(7, 30, 60), other = RunTown(8, 30, 60);
    ASSERT_EQ(a.positions.size(), 30u);
    ASSERT_EQ(again.positions.size(), 30u);
    for (size_t i = 0; i < a.positions.size(); ++i) {
        EXPECT_EQ(a.positions[i].x, again.positions[i].x);
        EXPECT_EQ(a.positions[i].z, again.positions[i].z);
    }
    float moved = 0;
    for (size_t i = 0; i < std::min(a.positions.size(), other.positions.size()); ++i)
        moved = std::max(moved, (a.positions[i] - other.positions[i]).Magnitude());
    EXPECT_GT(moved, 5.0f);
}

TEST(TownTraffic, SixtyVehiclesKeepMovingForFiveMinutesWithoutOverlapping)
{
    TrafficSim sim(TownTraffic(), 3);
    ASSERT_EQ(sim.Spawn(60), 60);
    std::vector<float> travelled(60, 0);
    std::vector<Vector3> last;
    for (const TrafficVehicle& v : sim.vehicles()) last.push_back(v.position);
    for (int step = 0; step < 300 * 64; ++step) {
        sim.Step(kStep);
        const auto& vs = sim.vehicles();
        for (size_t i = 0; i < vs.size(); ++i) {
            travelled[i] += (vs[i].position - last[i]).Magnitude();
            last[i] = vs[i].position;
        }
        if (step % 8) continue;
        for (size_t i = 0; i < vs.size(); ++i)
            for (size_t k = i + 1; k < vs.size(); ++k)
                ASSERT_FALSE(Overlap(vs[i], vs[k])) << "vehicles " << i << " and " << k << " at t=" << sim.time()
                                                    << ": " << Describe(sim, vs[i]) << " / " << Describe(sim, vs[k]);
    }
    // Nobody stuck for good: every vehicle got somewhere (a block is 120 m).
    for (size_t i = 0; i < travelled.size(); ++i) EXPECT_GT(travelled[i], 300.0f) << "vehicle " << i;
}

// --- Cones in a lane ---

namespace {

// Cones on the straight road's northbound lane (lane centre at x = 3, the centre line at x = 0,
// the kerb at x = 6), laid as the levels lay them: a closed stretch with its taper, or a chicane
// of three gates.
enum class ConeLayout { Roadworks, Chicane };

std::vector<Vector3> Cones(ConeLayout layout, float from)
{
    std::vector<Vector3> cones;
    // Offsets are lane-relative: + towards the kerb, - towards the centre line.
    auto at = [&](float z, float lane) { cones.push_back({3.0f + lane, 0, from + z}); };
    if (layout == ConeLayout::Roadworks) {
        for (int k = 0; k < 4; ++k) at(k * 4.0f, 2.6f + (-2.4f - 2.6f) * k / 3.0f);
        for (float m = 17; m <= 37; m += 5) at(m, -2.4f);
        at(42, -0.8f);
        at(47, 0.8f);
    } else {
        for (int gate = 0; gate < 3; ++gate)
            for (int k = 0; k < 3; ++k) at(gate * 28.0f, (gate % 2 == 0 ? 1.0f : -1.0f) * (1.0f + k * 0.9f));
    }
    return cones;
}

// How far a vehicle's footprint keeps from a cone's centre (0 when over it).
float Clearance(const TrafficVehicle& v, const Vector3& cone)
{
    const Vector3 rel{cone.x - v.position.x, 0, cone.z - v.position.z};
    const Vector3 side{v.forward.z, 0, -v.forward.x};
    const float dx = std::max(0.0f, std::abs(Vector3::Dot(rel, side)) - v.width * 0.5f);
    const float dz = std::max(0.0f, std::abs(Vector3::Dot(rel, v.forward)) - v.length * 0.5f);
    return std::sqrt(dx * dx + dz * dz);
}

struct ConeCase {
    const char* name;
    ConeLayout layout;
    TrafficKind kind;
    bool oncomingParked;  // a van standing in the other lane alongside the cones
    bool oncomingStream;  // traffic coming the other way through the stretch
    bool getsPast;
};

class TrafficRoundCones : public ::testing::TestWithParam<ConeCase> {};

}  // namespace

TEST_P(TrafficRoundCones, SteerRoundThemWithTheOtherLaneFreeOrWaitShortOfThem)
{
    const ConeCase& c = GetParam();
    const RoadGraph roads = StraightRoad();
    const TrafficNetwork net(roads);
    TrafficSim sim(net);
    const int lane = net.LaneOf(0, false), other = net.LaneOf(0, true);
    constexpr float kConesAt = 180;  // z of the first cone
    const std::vector<Vector3> cones = Cones(c.layout, kConesAt);
    sim.SetObstacles(cones);
    const int car = sim.Add(c.kind, lane, 40, 12);
    // The other lane runs south: s along it from its first point's z.
    const float otherStart = net.links()[static_cast<size_t>(other)].points.front().z;
    std::vector<int> oncoming;
    if (c.oncomingParked) {
        const int van = sim.Add(TrafficKind::Van, other, otherStart - (kConesAt + 20), 0);
        sim.vehicle(van).idm.desiredSpeed = 0.01f;
        oncoming.push_back(van);
    }
    if (c.oncomingStream)
        for (int k = 0; k < 4; ++k) oncoming.push_back(sim.Add(TrafficKind::Car, other, 40 + k * 30.0f, 11));

    const float lastCone = std::max_element(cones.begin(), cones.end(), [](auto& a, auto& b) { return a.z < b.z; })->z;
    float closestCone = 1e9f, furthest = 0, leftMost = 1e9f;
    // Until it is well past them, or for a minute.
    for (int i = 0; i < 60 * 64 && furthest < lastCone + 30; ++i) {
        sim.Step(kStep);
        const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(car)];
        for (const Vector3& cone : cones) closestCone = std::min(closestCone, Clearance(v, cone));
        for (int o : oncoming)
            ASSERT_FALSE(Overlap(v, sim.vehicles()[static_cast<size_t>(o)])) << "met oncoming " << o << " at t=" << sim.time();
        furthest = std::max(furthest, v.position.z);
        leftMost = std::min(leftMost, v.position.x);
    }
    EXPECT_GT(closestCone, 0.3f) << "kept off every cone";
    if (c.getsPast) {
        EXPECT_GT(furthest, lastCone + 20) << "got past the cones";
        EXPECT_NEAR(sim.vehicles()[static_cast<size_t>(car)].position.x, 3.0f, 1e-4f) << "and back on its lane's centre";
    } else {
        EXPECT_LT(furthest, kConesAt) << "waits short of the cones";
        EXPECT_GT(leftMost, 2.9f) << "without pulling out";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrafficRoundCones,
                         ::testing::Values(ConeCase{"RoadworksCar", ConeLayout::Roadworks, TrafficKind::Car, false, false, true},
                                           ConeCase{"RoadworksBus", ConeLayout::Roadworks, TrafficKind::Bus, false, false, true},
                                           ConeCase{"ChicaneVan", ConeLayout::Chicane, TrafficKind::Van, false, false, true},
                                           ConeCase{"ChicaneBus", ConeLayout::Chicane, TrafficKind::Bus, false, false, true},
                                           ConeCase{"RoadworksOncomingStream", ConeLayout::Roadworks, TrafficKind::Car, false, true, true},
                                           ConeCase{"RoadworksOtherLaneBlocked", ConeLayout::Roadworks, TrafficKind::Car, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Hits ---

// Roadworks ending a few metres short of a lit stop line: a driver pulls out round them only on a
// green that lasts until it is over the line, never into a red that would leave it standing in
// the oncoming lane; and it does get through.
TEST(TrafficWorksAtLights, PullOutRoundWorksEndingAtAStopLineOnlyOnAGreenThatLasts)
{
    const RoadGraph roads = Crossing();
    const TrafficNetwork net(roads);
    const int lane = net.LaneOf(1, true);  // northbound into the crossing, lane centre at x = 3
    const TrafficLink& link = net.links()[static_cast<size_t>(lane)];
    ASSERT_GE(link.approach, 0);
    TrafficSim sim(net);
    sim.SetObstacles(Cones(ConeLayout::Roadworks, link.points.back().z - 8 - 47));
    // Red, with most of it still to come, as the car comes up to the works.
    while (sim.Light(link.approach) != LightColor::Red || net.UntilChange(link.approach, sim.time()) < 12) sim.Step(kStep);
    const int car = sim.Add(TrafficKind::Car, lane, 40, 10);
    LightColor pulledOutAt = LightColor::Red;
    float greenLeft = 0;
    bool out = false, through = false;
    for (int step = 0; step < 120 * 64 && !through; ++step) {
        sim.Step(kStep);
        const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(car)];
        if (!out && v.detourLink >= 0) {
            out = true;
            pulledOutAt = sim.Light(link.approach);
            greenLeft = net.UntilChange(link.approach, sim.time());
        }
        through = v.link != lane;
    }
    ASSERT_TRUE(out);
    EXPECT_EQ(pulledOutAt, LightColor::Green);
    EXPECT_GT(greenLeft, 5.0f) << "time to get round and over the line";
    EXPECT_TRUE(through);
}

TEST(TrafficHit, AHitVehicleStopsWithItsHazardsOnWaitsAndDrivesOn)
{
    const RoadGraph roads = StraightRoad();
    const TrafficNetwork net(roads);
    TrafficSim sim(net);
    const int lane = net.LaneOf(0, false);
    const int car = sim.Add(TrafficKind::Car, lane, 100, 12);
    const int follower = sim.Add(TrafficKind::Van, lane, 70, 12);
    for (int i = 0; i < 64; ++i) sim.Step(kStep);
    ASSERT_GT(sim.vehicles()[static_cast<size_t>(car)].speed, 10.0f);
    EXPECT_EQ(sim.Signal(car), TrafficSignal::None);

    sim.Hit(car);
    double stoppedAt = -1, movedAt = -1;
    int hazardFrames = 0, otherSignals = 0;
    for (int i = 0; i < 20 * 64 && movedAt < 0; ++i) {
        sim.Step(kStep);
        const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(car)];
        const TrafficSignal signal = sim.Signal(car);
        if (signal == TrafficSignal::Hazard) ++hazardFrames;
        else if (signal != TrafficSignal::None) ++otherSignals;
        if (stoppedAt < 0 && v.speed == 0) stoppedAt = sim.time();
        if (stoppedAt >= 0 && v.speed > 0.5f) movedAt = sim.time();
        ASSERT_FALSE(Overlap(v, sim.vehicles()[static_cast<size_t>(follower)])) << "t=" << sim.time();
    }
    ASSERT_GE(stoppedAt, 0) << "stopped";
    EXPECT_LT(stoppedAt, 64 + 3.0) << "at once";
    ASSERT_GE(movedAt, 0) << "drove on";
    EXPECT_NEAR(movedAt - stoppedAt, TrafficSim::kHitStandSeconds, 0.5);
    EXPECT_GT(hazardFrames, 2 * 64) << "hazards blinking while it stood";
    EXPECT_EQ(otherSignals, 0);
    for (int i = 0; i < 64; ++i) sim.Step(kStep);
    EXPECT_EQ(sim.Signal(car), TrafficSignal::None) << "hazards off once it drives";
}

// A bus out round cones in the other lane, standing nose to nose with a car in that car's lane
// (a careless or stuck driver): the car squeezes by on its kerb side instead of waiting for good.
TEST(TrafficHeadOn, ABusAcrossTheMiddleIsSqueezedPastOnTheKerbSide)
{
    const RoadGraph roads = StraightRoad();
    const TrafficNetwork net(roads);
    TrafficSim sim(net);
    const int lane = net.LaneOf(0, false);
    RoadUser bus;
    bus.present = true;
    bus.position = {1.3f, 0, 160};  // southbound, out over the centre line into the car's lane
    bus.forward = Vector3{-0.1f, 0, -1}.Normalized();
    sim.SetBus(bus);
    const int car = sim.Add(TrafficKind::Car, lane, 60, 12);

    TrafficVehicle asBox;  // the bus as a footprint, for the overlap test
    asBox.position = bus.position;
    asBox.forward = bus.forward;
    asBox.length = 2 * bus.halfLength;
    asBox.width = 2 * bus.halfWidth;
    float rightMost = 0;  // metres from the lane centre towards the kerb
    for (int i = 0; i < 40 * 64 && sim.vehicles()[static_cast<size_t>(car)].position.z < 185; ++i) {
        sim.Step(kStep);
        const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(car)];
        ASSERT_FALSE(Overlap(v, asBox)) << "drove into the bus at t=" << sim.time();
        rightMost = std::max(rightMost, v.position.x - 3.0f);
        ASSERT_LT(v.position.x + v.width * 0.5f, 6.0f) << "over the kerb";
    }
    const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(car)];
    EXPECT_GT(v.position.z, 175) << "got past";
    EXPECT_GT(rightMost, 0.5f) << "by the kerb";
    EXPECT_EQ(v.sideOffset, 0.0f);
}

// --- Every level's cones ---

// Each level's traffic among its cones for five minutes: nobody touches a cone, nobody's pose
// jumps (not where a lane's swing round cones meets a junction either), and nobody stands for a
// minute (a queue round the cones locking a junction would).
// At twice the level's traffic (and at 60 vehicles, twice the busiest level) as well: queues
// round the cones reach back into the junctions there.
struct LevelLoad {
    int level;
    int vehicles;  // 0: the level's own count
};

class LevelConesTraffic : public ShippedContentFixture, public ::testing::WithParamInterface<LevelLoad> {};

TEST_P(LevelConesTraffic, KeepsMovingRoundTheConesWithoutTouchingThemOrJumping)
{
    const int level = GetParam().level;
    const LevelRecord& record = GameContent::Current()->levels[static_cast<size_t>(level - 1)];
    TrafficSim sim(TownTraffic(), 3 + static_cast<std::uint64_t>(level));
    std::vector<Vector3> cones;
    for (const HurdleSpot& c : PlanHazards(GameTown(), record).cones) cones.push_back(c.position);
    sim.SetObstacles(cones);
    const int count = GetParam().vehicles > 0 ? GetParam().vehicles : record.traffic;
    const int n = sim.Spawn(count);
    ASSERT_EQ(n, count);
    std::vector<Vector3> last;
    for (const TrafficVehicle& v : sim.vehicles()) last.push_back(v.position);
    std::vector<float> standing(static_cast<size_t>(n), 0);
    for (int step = 0; step < 300 * 64; ++step) {
        sim.Step(kStep);
        for (size_t i = 0; i < sim.vehicles().size(); ++i) {
            const TrafficVehicle& v = sim.vehicles()[i];
            ASSERT_LT((v.position - last[i]).Magnitude(), v.speed * kStep + 0.15f) << Describe(sim, v) << " jumped, t=" << sim.time();
            last[i] = v.position;
            for (const Vector3& cone : cones) ASSERT_GT(Clearance(v, cone), 0.3f) << Describe(sim, v) << " at a cone, t=" << sim.time();
            standing[i] = v.speed < 0.05f ? standing[i] + kStep : 0;
            ASSERT_LT(standing[i], 60.0f) << Describe(sim, v) << " stuck, t=" << sim.time();
        }
    }
}

std::vector<LevelLoad> LevelLoads()
{
    std::vector<LevelLoad> loads;
    for (int level = 1; level <= 10; ++level) loads.push_back({level, 0});
    for (int level = 1; level <= 10; ++level) loads.push_back({level, 60});
    return loads;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelConesTraffic, ::testing::ValuesIn(LevelLoads()), [](const auto& info) {
    return "Level" + std::to_string(info.param.level) + (info.param.vehicles ? "x" + std::to_string(info.param.vehicles) : "");
});

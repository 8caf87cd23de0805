// The town's walkers: the pavement network they follow, where they may stand, replaying from a
// seed, and how they behave round the bus.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Physics.h"
#include "scenes/Pedestrians.h"
#include "scenes/Traffic.h"
#include "scenes/Town.h"
#include "scenes/Walkways.h"
#include "scenes/GameContent.h"
#include "support/GameplaySceneFixture.h"

using engine::Vector3;

namespace {

// Sixty-four of these add up to exactly one second, so a loop of 60 * 64 frames covers one minute
// of scene time with no rounding drift.
constexpr float kFrame = 1.0f / 64;  // exact in binary
constexpr float kBodyRadius = 0.25f;

// Drops the height, so distances and steps are measured on the ground and a kerb or a figure's own
// height cannot count as movement.
Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

// A small town of its own: a crossroads, a T, a dead end and a bent road.
TownLayout FixtureTown()
{
    // The node at the origin joins four edges and is the only one here with three or more; two
    // nodes are dead ends and the other three join two edges each. No buildings are added, so the
    // network is tested here on roads alone.
    TownLayout town;
    RoadGraph& g = town.roads;
    const int a = g.AddNode({0, 0, 0}), b = g.AddNode({100, 0, 0}), c = g.AddNode({0, 0, 100});
    const int d = g.AddNode({100, 0, 100}), e = g.AddNode({-60, 0, 0}), f = g.AddNode({0, 0, -70});
    g.AddEdge(a, b);
    g.AddEdge(a, c);
    g.AddEdge(c, d, {{50, 0, 130}});
    g.AddEdge(b, d);
    g.AddEdge(a, e);
    g.AddEdge(a, f);
    town.minX = town.minZ = -200;
    town.maxX = town.maxZ = 200;
    return town;
}

// Whether a crossing's striped band, kerb to kerb and grown by margin, holds a point.
bool InBand(const Crossing& c, const Vector3& p, float margin = 0)
{
    // The offset is split into two parts at right angles: along the road, limited by halfWidth,
    // and from kerb to kerb, limited by half of length. With halfWidth 2, length 8 and a margin of
    // 0.5, a point passes up to 2.5 along the road and 4.5 across it, limits included.
    const Vector3 rel = Flat(p - c.center);
    const Vector3 along{c.across.z, 0, -c.across.x};
    return std::abs(Vector3::Dot(rel, along)) <= c.halfWidth + margin &&
           std::abs(Vector3::Dot(rel, c.across)) <= c.length * 0.5f + margin;
}
int CrossingAt(const WalkNetwork& net, const Vector3& p, float margin = 0)
{
    // Gives the index of the first crossing that holds the point, so where two bands overlap the
    // lower index wins; -1 means none does.
    for (size_t i = 0; i < net.crossings.size(); ++i)
        if (InBand(net.crossings[i], p, margin)) return static_cast<int>(i);
    return -1;
}
bool OnCrossing(const WalkNetwork& net, const Vector3& p) { return CrossingAt(net, p) >= 0; }

}  // namespace

// --- The network ---

struct TownCase {
    // Becomes the suffix of the test's name, so it must be unique and made only of characters that
    // GoogleTest accepts there.
    const char* name;
    const TownLayout* town;
};

class WalkwaysTest : public ::testing::TestWithParam<TownCase> {};

TEST_P(WalkwaysTest, LoopsKeepOffTheRoadsAndCrossingsJoinThemAtEveryJunction)
{
    const TownLayout& town = *GetParam().town;
    const WalkNetwork net = BuildWalkNetwork(town);
    ASSERT_FALSE(net.loops.empty());
    const float roadHalf = town.roads.roadWidth * 0.5f;
    float total = 0;
    for (size_t li = 0; li < net.loops.size(); ++li) {
        const WalkLoop& loop = net.loops[li];
        SCOPED_TRACE(li);
        ASSERT_GE(loop.points.size(), 4u);
        total += loop.length;
        // The index wraps, so the last point is also measured against the first: a loop that
        // failed to close would show up as a gap.
        for (size_t i = 0; i < loop.points.size(); ++i) {
            const Vector3& p = loop.points[i];
            const Vector3& next = loop.points[(i + 1) % loop.points.size()];
            // Off every road by the walk line's offset less the band, so a walker is never on one.
            ASSERT_GT(town.roads.DistanceToRoad(p), roadHalf + 2.0f) << p.x << ", " << p.z;
            ASSERT_LT(Flat(next - p).Magnitude(), 2.5f) << "a gap in the loop at " << p.x << ", " << p.z;
            // The loop is a line but people use a band round it, so the clearance is the band's
            // half width plus a body's radius. That keeps a walker at the very edge of the band
            // out of the walls.
            for (const TownBox& b : town.buildings) ASSERT_FALSE(b.FootprintContains(p, net.halfBand + kBodyRadius));
            ASSERT_NEAR(loop.outward[i].Magnitude(), 1.0f, 1e-3f);
        }
    }
    EXPECT_GT(total, 0);

    std::vector<int> crossingsAt(town.roads.nodes().size(), 0);
    for (const Crossing& c : net.crossings) {
        ++crossingsAt[static_cast<size_t>(c.node)];
        EXPECT_LT(town.roads.DistanceToRoad(c.center), 0.25f);
        for (int side = 0; side < 2; ++side) {
            int segment = 0;
            // An entry is a distance along the loop. The pose sampled there has to lie within half
            // a metre of the kerb point, or a walker changing from loop to crossing would have a
            // gap to cover.
            const LoopPose at = Sample(net.loops[static_cast<size_t>(c.loop[side])], c.entry[side], segment);
            EXPECT_LT(Flat(at.point - c.kerb[side]).Magnitude(), 0.5f);
        }
    }
    // Bends and dead ends join fewer than three edges and are exempt. In the small town only the
    // crossroads at the origin has to have its two crossings.
    for (size_t n = 0; n < town.roads.nodes().size(); ++n)
        if (town.roads.EdgesAt(static_cast<int>(n)).size() >= 3) EXPECT_GE(crossingsAt[n], 2) << "junction " << n;
}

// Lives for the whole run because TownCase stores just a pointer to it.
const TownLayout kFixtureTown = FixtureTown();
INSTANTIATE_TEST_SUITE_P(Towns, WalkwaysTest,
                         ::testing::Values(TownCase{"game", &GameTown()}, TownCase{"fixture", &kFixtureTown}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Walkers ---

class PedestriansTest : public GameFixture {
protected:
    // Belongs to the booted scene, so it has to be looked up again after each boot.
    Pedestrians* people = nullptr;

    // Seed, count and network are set while the scene is being built, before any frame runs.
    // Callers run a frame before they count walkers, and tests that pass no network check the
    // result against GameWalkways().
    void BootTown(std::uint64_t seed, int count, const WalkNetwork* net = nullptr)
    {
        Boot({[&](engine::Scene& s) {
            AddGameManager(s);
            auto& p = s.CreateObject("Pedestrians").AddComponent<Pedestrians>();
            p.seed = seed;
            p.count = count;
            p.network = net;
        }});
        people = scene().FindFirst<Pedestrians>();
        ASSERT_NE(people, nullptr);
    }
    // The game's town with walkers and traffic that stops for them.
    const TrafficSim& BootTownWithTraffic(std::uint64_t seed, int walkers, int vehicles)
    {
        Boot({[&](engine::Scene& s) {
            AddGameManager(s);
            auto& cars = s.CreateObject("Traffic").AddComponent<TrafficManager>();
            cars.network = &TownTraffic();
            cars.freeRideTraffic = vehicles;
            auto& p = s.CreateObject("Pedestrians").AddComponent<Pedestrians>();
            p.seed = seed;
            p.count = walkers;
        }});
        people = scene().FindFirst<Pedestrians>();
        const auto* cars = scene().FindFirst<TrafficManager>();
        Frames(2, kFrame);
        // EXPECT and not ASSERT, because GoogleTest's fatal checks need a function that returns
        // void and this one returns the simulation.
        EXPECT_NE(cars->sim(), nullptr);
        return *cars->sim();
    }
    // Where the figures stand, as drawn.
    std::vector<Vector3> Positions() const
    {
        // Child i of the group is taken to be walker i: the tests use the same index for these
        // positions and for WalkerStage(i). Positions are in world space, so they can be compared
        // with roads and crossings directly.
        std::vector<Vector3> out;
        const engine::Transform& group = people->object().transform;
        for (int i = 0; i < group.childCount(); ++i) out.push_back(group.GetChild(i)->position());
        return out;
    }
};

TEST_F(PedestriansTest, StayOnPavementsAndCrossingsOverAMinute)
{
    BootTown(7, 200);
    Frames(1, kFrame);
    ASSERT_EQ(people->walkerCount(), 200);
    const TownLayout& town = GameTown();
    const WalkNetwork& net = GameWalkways();
    const float roadHalf = town.roads.roadWidth * 0.5f;
    int onRoad = 0, crossed = 0;
    std::vector<bool> wasCrossing(200, false);
    // Each frame is compared with the one before, walker by walker. The limit of 0.1 m in 1/64 s
    // equals 6.4 m/s, far above a walk, so only a real jump trips it.
    std::vector<Vector3> before = Positions();
    for (int frame = 0; frame < 60 * 64; ++frame) {
        Frames(1, kFrame);
        const std::vector<Vector3> shown = Positions();
        for (int i = 0; i < people->walkerCount(); ++i) {
            const Vector3 p = shown[static_cast<size_t>(i)];
            // Onto a crossing and off it again, round corners, far from anyone: never a jump.
            ASSERT_LT(Flat(p - before[static_cast<size_t>(i)]).Magnitude(), 0.1f)
                << "walker " << i << " at frame " << frame << " stage " << static_cast<int>(people->WalkerStage(i)) << " at "
                << p.x << "," << p.z << " from " << before[static_cast<size_t>(i)].x << "," << before[static_cast<size_t>(i)].z;
            ASSERT_TRUE(town.Contains(p));
            // The body's radius widens the road here, so a walker whose centre is still on the
            // pavement but whose side hangs over the kerb must already be within a crossing's
            // band.
            if (town.roads.DistanceToRoad(p) < roadHalf + kBodyRadius) {
                ++onRoad;
                ASSERT_TRUE(OnCrossing(net, p)) << "walker " << i << " in the road at " << p.x << ", " << p.z;
            }
            const bool crossing = people->WalkerStage(i) == Pedestrians::Stage::Crossing;
            // Counts the change into the Crossing stage, not the frames spent in it, so one trip
            // over the road adds one however long it takes.
            if (crossing && !wasCrossing[static_cast<size_t>(i)]) ++crossed;
            wasCrossing[static_cast<size_t>(i)] = crossing;
        }
        before = shown;
    }
    // People did use the crossings, and walked the roadway only there.
    EXPECT_GT(crossed, 20);
    // Guards the crossing check above: with nobody ever near the roadway it would pass without
    // having tested anything.
    EXPECT_GT(onRoad, 0);
}

TEST_F(PedestriansTest, TheSameSeedReplaysAndAnotherSeedDiffers)
{
    // Every call boots a fresh scene and plays a full minute, so nothing carries over from one run
    // to the next except what the seed decides.
    auto after = [&](std::uint64_t seed) {
        BootTown(seed, 100);
        Frames(60 * 64, kFrame);
        return Positions();
    };
    const std::vector<Vector3> first = after(11), again = after(11), other = after(12);
    ASSERT_EQ(first.size(), 100u);
    ASSERT_EQ(again.size(), first.size());
    int differ = 0;
    // The replay is compared for exact equality, not within a tolerance, since the same seed and
    // the same steps must give the same floats. For the other seed, at most nine of the hundred
    // walkers may end within a metre of their namesakes.
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].z, again[i].z);
        if (Flat(first[i] - other[i]).Magnitude() > 1) ++differ;
    }
    EXPECT_GT(differ, 90);
}

// A bus driven to and fro along a straight stretch of pavement into the people walking it (as a
// careless driver mounts the kerb), with the near/far line close by so walkers cross it as the bus
// comes and goes.
TEST_F(PedestriansTest, StepAsideForABusOnThePavementAndNeverJump)
{
    // One block's pavement on its own; it starts in the middle of its longest side.
    WalkNetwork block;
    const WalkNetwork& town = GameWalkways();
    for (const WalkLoop& loop : town.loops)
        if (loop.length > 300 && loop.length < 600) {
            block.loops.push_back(loop);
            break;
        }
    ASSERT_EQ(block.loops.size(), 1u);
    // The block has no crossings of its own, so the copied loop must not keep its links to the
    // town's. The walkers are left with this pavement alone.
    block.loops[0].crossings.clear();
    // Refers into block.loops, so nothing may be added to that vector from here on. The
    // Pedestrians component also keeps a pointer to block, which therefore has to outlive the
    // frames run below.
    const WalkLoop& loop = block.loops[0];

    // Used for the collider and again for the footprint check, so the two always agree. The
    // collider is centred at half its height, which puts its underside at ground level.
    const Vector3 busSize{2.5f, 3.0f, 12.0f};
    Boot({[&](engine::Scene& s) {
        AddGameManager(s);
        engine::SceneObject& bus = s.CreateObject("Bus");
        bus.AddComponent<Player>();
        s.CreateObject("Body", &bus).AddComponent<engine::BoxCollider>(busSize, Vector3(0, 1.5f, 0));
        auto& p = s.CreateObject("Pedestrians").AddComponent<Pedestrians>();
        p.network = &block;
        p.count = 60;
        p.nearDistance = 25;
    }});
    people = scene().FindFirst<Pedestrians>();
    engine::SceneObject* bus = scene().Find("Bus");
    ASSERT_NE(bus, nullptr);
    int segment = 0;
    // The bus faces the loop's forward direction whichever way it is moving, so it backs up on the
    // return leg and never swings round through the people. Distances below zero lie before the
    // loop's start.
    auto placeBus = [&](float s) {
        const LoopPose at = Sample(loop, s, segment);
        bus->transform.localPosition = at.point;
        bus->transform.localRotation = engine::Quaternion::LookRotation(at.forward);
    };
    placeBus(0);
    Frames(1, kFrame);
    ASSERT_EQ(people->walkerCount(), 60);

    constexpr float kBusSpeed = 2.5f;  // m/s, a crawl along the footway
    constexpr float kStretch = 30;     // metres either way of the start
    std::vector<Vector3> before = Positions();
    float maxStep = 0;
    for (int frame = 1; frame <= 60 * 64; ++frame) {
        const float travelled = kBusSpeed * kFrame * static_cast<float>(frame);
        // A triangle wave between -30 and 30 m that starts at 0. After 30 m travelled it gives |60
        // - 60| - 30 = -30, after 60 m it is back at 0, and after 90 m fmod wraps to 0 and gives
        // 30. One round is 120 m, or 48 s at this speed.
        placeBus(std::abs(std::fmod(travelled + kStretch, 4 * kStretch) - 2 * kStretch) - kStretch);
        Frames(1, kFrame);
        const std::vector<Vector3> now = Positions();
        const Vector3 c = bus->transform.position();
        const Vector3 ax = bus->transform.right(), az = bus->transform.forward();
        for (size_t i = 0; i < now.size(); ++i) {
            const float step = Flat(now[i] - before[i]).Magnitude();
            maxStep = std::max(maxStep, step);
            ASSERT_LT(step, 0.1f) << "walker " << i << " jumped at frame " << frame;
            // Nobody is inside the bus's footprint.
            const Vector3 rel = Flat(now[i] - c);
            // Measured along the bus's own axes, so it holds at any heading: a walker's centre is
            // inside when it is less than 1.25 m to the side and less than 6 m ahead or behind.
            const bool inside = std::abs(Vector3::Dot(rel, ax)) < busSize.x * 0.5f &&
                                std::abs(Vector3::Dot(rel, az)) < busSize.z * 0.5f;
            ASSERT_FALSE(inside) << "walker " << i << " under the bus at frame " << frame;
        }
        before = now;
    }
    // Shows that somebody moved, since walkers frozen in place would pass the jump check.
    EXPECT_GT(maxStep, 0.01f);
}

// The whole town with its traffic: whoever steps off a kerb onto a junction's crossing does so with
// the traffic on that road held at red, and with no vehicle on the stripes.
TEST_F(PedestriansTest, StepOffOnlyAtRedAndIntoAGapInTheTraffic)
{
    const TrafficSim& sim = BootTownWithTraffic(3, 200, 30);
    ASSERT_EQ(sim.vehicles().size(), 30u);
    const TrafficNetwork& lanes = TownTraffic();
    const WalkNetwork& net = GameWalkways();
    // For each crossing, the index of the traffic approach that runs on the same road into the
    // same junction, or -1 where no approach matches.
    std::vector<int> lightOf;
    for (const Crossing& c : net.crossings) {
        int found = -1;
        for (size_t a = 0; a < lanes.approaches().size(); ++a) {
            const TrafficApproach& ap = lanes.approaches()[a];
            if (lanes.links()[static_cast<size_t>(ap.lane)].edge == c.edge &&
                lanes.junctions()[static_cast<size_t>(ap.junction)].node == c.node)
                found = static_cast<int>(a);
        }
        lightOf.push_back(found);
    }
    const float roadHalf = GameTown().roads.roadWidth * 0.5f;
    std::vector<bool> wasOnRoad(200, false);
    int steppedOff = 0, atLights = 0;
    for (int frame = 0; frame < 60 * 64; ++frame) {
        // The lights are copied before the frame runs, so a step off the kerb is judged by the
        // colours as they stood when that frame began.
        const std::vector<LightColor> before = [&] {
            std::vector<LightColor> l;
            for (size_t a = 0; a < lanes.approaches().size(); ++a) l.push_back(sim.Light(static_cast<int>(a)));
            return l;
        }();
        Frames(1, kFrame);
        const std::vector<Vector3> shown = Positions();
        for (size_t i = 0; i < shown.size(); ++i) {
            const bool onRoad = GameTown().roads.DistanceToRoad(shown[i]) < roadHalf;
            // Only the frame in which a walker's centre passes the kerb line counts, so a light
            // that changes while he is halfway over is no failure.
            if (onRoad && !wasOnRoad[i]) {
                const int c = CrossingAt(net, shown[i], 0.5f);
                ASSERT_GE(c, 0);
                ++steppedOff;
                // A crossing with no matching approach skips the colour check, but its stripes
                // must still be clear of vehicles.
                if (const int light = lightOf[static_cast<size_t>(c)]; light >= 0) {
                    ++atLights;
                    EXPECT_EQ(before[static_cast<size_t>(light)], LightColor::Red) << "walker " << i << " at frame " << frame;
                }
                for (const TrafficVehicle& v : sim.vehicles()) {
                    // Its footprint's corners and middle, a bumper's width in from its ends.
                    const Vector3 side{v.forward.z, 0, -v.forward.x};
                    const float l = v.length * 0.5f - 0.1f, w = v.width * 0.5f;
                    for (const Vector3& at : {v.position, v.position + v.forward * l + side * w, v.position + v.forward * l - side * w,
                                              v.position - v.forward * l + side * w, v.position - v.forward * l - side * w})
                        EXPECT_FALSE(InBand(net.crossings[static_cast<size_t>(c)], at))
                            << "a vehicle on crossing " << c << " as walker " << i << " steps off";
                }
            }
            wasOnRoad[i] = onRoad;
        }
    }
    EXPECT_GT(steppedOff, 20);
    EXPECT_GT(atLights, 5);
}

// Once on a crossing, a walker is never run over: traffic turning into the road at the junction
// (committed to its way through) is waited for at the kerb as much as traffic on the road itself.
TEST_F(PedestriansTest, NoVehicleDrivesOverAWalkerOnACrossing)
{
    const TrafficSim& sim = BootTownWithTraffic(5, 200, 40);
    ASSERT_EQ(sim.vehicles().size(), 40u);
    const float roadHalf = GameTown().roads.roadWidth * 0.5f;
    int onRoadFrames = 0;
    for (int frame = 0; frame < 120 * 64; ++frame) {
        Frames(1, kFrame);
        for (int i = 0; i < people->walkerCount(); ++i) {
            const Vector3 p = people->WalkerPosition(i);
            if (GameTown().roads.DistanceToRoad(p) > roadHalf) continue;
            ++onRoadFrames;
            for (const TrafficVehicle& v : sim.vehicles()) {
                const Vector3 rel = Flat(p - v.position);
                const Vector3 side{v.forward.z, 0, -v.forward.x};
                // The vehicle's box is grown by the body's radius on all sides: one 10 m long and
                // 2 m wide counts as touching a walker within 5.25 m lengthways and 1.25 m
                // sideways. This runs on every frame spent on the road, not just at the kerb.
                const bool under = std::abs(Vector3::Dot(rel, v.forward)) < v.length * 0.5f + kBodyRadius &&
                                   std::abs(Vector3::Dot(rel, side)) < v.width * 0.5f + kBodyRadius;
                ASSERT_FALSE(under) << "walker " << i << " under a vehicle at " << p.x << ", " << p.z << ", t=" << sim.time();
            }
        }
    }
    EXPECT_GT(onRoadFrames, 1000) << "people did cross";
}

class PedestriansSceneTest : public GameplaySceneFixture {};

TEST_F(PedestriansSceneTest, TheGameplaySceneWalksEachLevelsCountAndDrawsTheCrossings)
{
    GameManager& gm = GameManager::Instance();
    gm.gameStatus = GAME_STATUS::GAME_PLAY;
    gm.GameMode = GAME_MODE::LEVELS;
    // Levels count from 1 and the records from 0, so level 3 is levels[2] below.
    gm.currentLevel = 3;
    Frames(2, kFrame);
    auto* walkers = scene().FindFirst<Pedestrians>();
    ASSERT_NE(walkers, nullptr);
    EXPECT_EQ(walkers->walkerCount(), GameContent::Current()->levels[2].pedestrians);
    EXPECT_EQ(static_cast<int>(scene().FindAllWithTag("Pedestrian").size()), walkers->walkerCount());
    engine::SceneObject* zebras = scene().Find("Crossings");
    ASSERT_NE(zebras, nullptr);
    EXPECT_EQ(zebras->transform.childCount(), static_cast<int>(GameWalkways().crossings.size()));
}

// The level's passengers wait on the pickup's square, their front row by the pavement: walkers
// going by step round them instead of through them.
TEST_F(PedestriansSceneTest, WalkersStepRoundThePassengersWaitingAtTheStop)
{
    GameManager& gm = GameManager::Instance();
    gm.gameStatus = GAME_STATUS::GAME_PLAY;
    gm.GameMode = GAME_MODE::LEVELS;
    gm.currentLevel = 10;
    Frames(2, kFrame);
    CloseInstructions();
    Frames(2, kFrame);
    auto* walkers = scene().FindFirst<Pedestrians>();
    ASSERT_NE(walkers, nullptr);
    // Taken once and flattened, so the distances below rely on the passengers standing still for
    // the whole run.
    std::vector<Vector3> waiting;
    for (const engine::SceneObject* p : scene().FindAllWithTag("Passenger")) waiting.push_back(Flat(p->transform.position()));
    ASSERT_EQ(waiting.size(), 8u);
    float closest = 1e9f;
    int near = 0;  // walker frames within a few metres of someone waiting
    for (int frame = 0; frame < 90 * 64; ++frame) {
        Frames(1, kFrame);
        for (int i = 0; i < walkers->walkerCount(); ++i)
            for (const Vector3& p : waiting) {
                const float d = Flat(walkers->WalkerPosition(i) - p).Magnitude();
                closest = std::min(closest, d);
                // Adds one for each pair of walker and passenger, so a walker near three of them
                // adds three in a single frame.
                if (d < 3) ++near;
            }
    }
    EXPECT_GT(near, 64) << "people walked by the stop";
    // Two bodies of 0.25 m radius touch when their centres are 0.5 m apart, so anything closer
    // would be an overlap.
    EXPECT_GE(closest, 2 * kBodyRadius) << "and none through the passengers";
}

// The town's walkers: the pavement network they follow, where they may stand, replaying from a
// seed, and how they behave round the bus.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Physics.h"
#include "scenes/Pedestrians.h"
#include "scenes/Town.h"
#include "scenes/Walkways.h"
#include "support/GameFixture.h"

using engine::Vector3;

namespace {

constexpr float kFrame = 1.0f / 64;  // exact in binary
constexpr float kBodyRadius = 0.25f;

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

// A small town of its own: a crossroads, a T, a dead end and a bent road.
TownLayout FixtureTown()
{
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

// Where on a crossing's roadway band a point is, if it is.
bool OnCrossing(const WalkNetwork& net, const Vector3& p)
{
    for (const Crossing& c : net.crossings) {
        const Vector3 rel = Flat(p - c.center);
        const Vector3 along{c.across.z, 0, -c.across.x};
        if (std::abs(Vector3::Dot(rel, along)) <= c.halfWidth && std::abs(Vector3::Dot(rel, c.across)) <= c.length * 0.5f)
            return true;
    }
    return false;
}

}  // namespace

// --- The network ---

struct TownCase {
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
        for (size_t i = 0; i < loop.points.size(); ++i) {
            const Vector3& p = loop.points[i];
            const Vector3& next = loop.points[(i + 1) % loop.points.size()];
            // Off every road by the walk line's offset less the band, so a walker is never on one.
            ASSERT_GT(town.roads.DistanceToRoad(p), roadHalf + 2.0f) << p.x << ", " << p.z;
            ASSERT_LT(Flat(next - p).Magnitude(), 2.5f) << "a gap in the loop at " << p.x << ", " << p.z;
            for (const TownBox& b : town.buildings) ASSERT_FALSE(b.FootprintContains(p, net.halfBand + kBodyRadius));
            ASSERT_NEAR(loop.outward[i].Magnitude(), 1.0f, 1e-3f);
        }
    }
    EXPECT_GT(total, 0);

    std::vector<int> crossingsAt(town.roads.nodes().size(), 0);
    for (const Crossing& c : net.crossings) {
        ++crossingsAt[static_cast<size_t>(c.node)];
        EXPECT_LT(town.roads.DistanceToRoad(c.center), 0.01f);
        for (int side = 0; side < 2; ++side) {
            int segment = 0;
            const LoopPose at = Sample(net.loops[static_cast<size_t>(c.loop[side])], c.entry[side], segment);
            EXPECT_LT(Flat(at.point - c.kerb[side]).Magnitude(), 0.5f);
            // The loop runs along the road there: a crossing leaves it square.
            EXPECT_LT(std::abs(Vector3::Dot(at.forward, c.across)), 0.05f);
        }
    }
    for (size_t n = 0; n < town.roads.nodes().size(); ++n)
        if (town.roads.EdgesAt(static_cast<int>(n)).size() >= 3) EXPECT_GE(crossingsAt[n], 2) << "junction " << n;
}

const TownLayout kFixtureTown = FixtureTown();
INSTANTIATE_TEST_SUITE_P(Towns, WalkwaysTest,
                         ::testing::Values(TownCase{"game", &GameTown()}, TownCase{"fixture", &kFixtureTown}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Walkers ---

class PedestriansTest : public GameFixture {
protected:
    Pedestrians* people = nullptr;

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
    std::vector<Vector3> Positions() const
    {
        std::vector<Vector3> out;
        for (int i = 0; i < people->walkerCount(); ++i) out.push_back(people->WalkerPosition(i));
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
    for (int frame = 0; frame < 60 * 64; ++frame) {
        Frames(1, kFrame);
        for (int i = 0; i < people->walkerCount(); ++i) {
            const Vector3 p = people->WalkerPosition(i);
            ASSERT_TRUE(town.Contains(p));
            if (town.roads.DistanceToRoad(p) < roadHalf + kBodyRadius) {
                ++onRoad;
                ASSERT_TRUE(OnCrossing(net, p)) << "walker " << i << " in the road at " << p.x << ", " << p.z;
            }
            const bool crossing = people->WalkerStage(i) == Pedestrians::Stage::Crossing;
            if (crossing && !wasCrossing[static_cast<size_t>(i)]) ++crossed;
            wasCrossing[static_cast<size_t>(i)] = crossing;
        }
    }
    // People did use the crossings, and walked the roadway only there.
    EXPECT_GT(crossed, 20);
    EXPECT_GT(onRoad, 0);
}

TEST_F(PedestriansTest, TheSameSeedReplaysAndAnotherSeedDiffers)
{
    auto after = [&](std::uint64_t seed) {
        BootTown(seed, 100);
        Frames(60 * 64, kFrame);
        return Positions();
    };
    const std::vector<Vector3> first = after(11), again = after(11), other = after(12);
    ASSERT_EQ(first.size(), 100u);
    ASSERT_EQ(again.size(), first.size());
    int differ = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].z, again[i].z);
        if (Flat(first[i] - other[i]).Magnitude() > 1) ++differ;
    }
    EXPECT_GT(differ, 90);
}

// The town past its grid: the harbour's quay road along the sea, the works road with its rail
// siding, the suburb's crescent. Their streets join the one road graph the driver, the traffic and
// the walkers use, and nothing solid stands in a lane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "scenes/Town.h"
#include "scenes/TrafficNetwork.h"
#include "scenes/Walkways.h"

using engine::Vector3;

namespace {

const Plaza& PlazaNamed(const TownLayout& town, const std::string& name)
{
    for (const Plaza& p : town.plazas)
        if (p.name == name) return p;
    ADD_FAILURE() << "no plaza " << name;
    return town.plazas.front();
}

// An outer street: a part of the network with a point past the old grid on the given side.
struct Edge {
    const char* what;
    bool (*past)(const Vector3&);
};
const Edge kEdges[] = {
    {"the harbour's quay road", [](const Vector3& p) { return p.x > 340; }},
    {"the works road", [](const Vector3& p) { return p.z < -340; }},
    {"the suburb's crescent", [](const Vector3& p) { return p.z > 300; }},
};

}  // namespace

TEST(TownEdges, OuterStreetsJoinTheGraphAndEveryStopReachesEveryOther)
{
    const TownLayout& town = GameTown();
    for (const Edge& edge : kEdges) {
        SCOPED_TRACE(edge.what);
        const bool there = std::any_of(town.roads.edges().begin(), town.roads.edges().end(), [&](const RoadEdge& e) {
            return std::any_of(e.points.begin(), e.points.end(), edge.past);
        });
        EXPECT_TRUE(there);
    }
    // The walls moved out with the streets.
    EXPECT_GT(town.maxX, 380);
    EXPECT_LT(town.minZ, -400);
    EXPECT_GT(town.maxZ, 380);
    // Every road is reached from a stop, and every stop from every other, either way a bus leaves.
    const Plaza& first = town.plazas.front();
    for (size_t e = 0; e < town.roads.edges().size(); ++e)
        for (float turn : {0.0f, 180.0f}) {
            const Vector3 mid = town.roads.PointAt(static_cast<int>(e), town.roads.edges()[e].length * 0.5f);
            EXPECT_TRUE(town.roads.Plan(first.ToWorld({0, 0, -6}), first.heading + 90 + turn, mid).found)
                << "road " << e << " at " << mid.x << ", " << mid.z;
        }
    for (const Plaza& from : town.plazas)
        for (const Plaza& to : town.plazas) {
            if (&from == &to) continue;
            for (float turn : {0.0f, 180.0f}) {
                const Vector3 at = from.ToWorld({0, 0, -6});
                const Route r = town.roads.Plan(at, from.heading + 90 + turn, to.ToWorld({0, 0, -6}));
                EXPECT_TRUE(r.found) << from.name << " -> " << to.name;
            }
        }
}

TEST(TownEdges, HarbourStopStandsOnTheQuayBetweenTheRoadAndTheSea)
{
    const TownLayout& town = GameTown();
    const Plaza& harbour = PlazaNamed(town, "Harbour");
    const RoadPoint road = town.roads.Nearest(harbour.frontage);
    EXPECT_NEAR(road.distance, town.roads.roadWidth * 0.5f, 0.1f);
    EXPECT_GT(road.point.x, 340) << "on the quay road, past the old ring";
    const Vector3 back = harbour.ToWorld({0, 0, harbour.depth});
    EXPECT_GT(back.x, road.point.x);
    EXPECT_LE(back.x, town.maxX) << "the stop ends at the quay's edge";
    // Past the edge lies the sea, below the quay, and moored ships on it.
    bool sea = false;
    int ships = 0;
    for (const TownBox& b : town.scenery) {
        const bool wide = b.size.x > 500 && b.size.z > 1000;
        if (wide && b.center.x - b.size.x * 0.5f >= town.maxX && b.center.y < 0) sea = true;
        ships += !b.round && b.center.x > town.maxX && b.size.z > 60 && b.size.x < 40;
    }
    EXPECT_TRUE(sea);
    EXPECT_GE(ships, 2);
    // The land's ground stops at the edge: the sea is not floored over.
    EXPECT_LE(town.groundMaxX, town.maxX + 2);
}

TEST(TownEdges, NothingSolidStandsOnAnyRoad)
{
    const TownLayout& town = GameTown();
    const float half = town.roads.roadWidth * 0.5f;
    for (const auto* group : {&town.buildings, &town.fixtures, &town.trees, &town.walls, &town.streetLights})
        for (const TownBox& b : *group) {
            EXPECT_TRUE(town.Contains(b.center) || group == &town.walls) << b.center.x << ", " << b.center.z;
            for (const RoadEdge& e : town.roads.edges())
                for (size_t i = 1; i < e.points.size(); ++i) {
                    const Vector3 a = e.points[i - 1], d = e.points[i] - a;
                    const int steps = static_cast<int>(std::ceil(d.Magnitude() / 2));
                    for (int k = 0; k <= steps; ++k) {
                        const Vector3 p = a + d * (static_cast<float>(k) / static_cast<float>(steps));
                        ASSERT_FALSE(b.FootprintContains(p, half - 0.5f))
                            << "a box at " << b.center.x << ", " << b.center.z << " over the road at " << p.x << ", " << p.z;
                    }
                }
        }
}

TEST(TownEdges, TrafficAndWalkersHaveTheOuterStreets)
{
    const TownLayout& town = GameTown();
    const TrafficNetwork traffic(town.roads);
    const WalkNetwork walks = BuildWalkNetwork(town);
    for (const Edge& edge : kEdges) {
        SCOPED_TRACE(edge.what);
        int lanes = 0, walkPoints = 0, crossings = 0;
        for (const TrafficLink& l : traffic.links())
            lanes += !l.connector && std::any_of(l.points.begin(), l.points.end(), edge.past);
        for (const WalkLoop& loop : walks.loops)
            walkPoints += static_cast<int>(std::count_if(loop.points.begin(), loop.points.end(), edge.past));
        for (const Crossing& c : walks.crossings) crossings += edge.past(c.center);
        EXPECT_GE(lanes, 2) << "both ways";
        EXPECT_GT(walkPoints, 20) << "pavements on both sides";
        EXPECT_GE(crossings, 1);
    }
}

// Whether a point stands on a box's footprint grown by a margin, for boxes turned every way: just
// inside and just outside each side and each corner, and far off.
TEST(TownBoxes, FootprintHoldsToTheTurnedBoxAndItsMargin)
{
    for (float heading : {0.0f, 30.0f, 90.0f, 137.0f, 251.0f})
        for (float margin : {0.0f, 1.5f}) {
            TownBox box;
            box.center = {40, 3, -25};
            box.size = {12, 8, 5};
            box.heading = heading;
            const Vector3 z = HeadingVector(heading), x{z.z, 0, -z.x};
            const float hx = box.size.x * 0.5f + margin, hz = box.size.z * 0.5f + margin;
            for (float fx : {-1.01f, -0.99f, 0.0f, 0.99f, 1.01f})
                for (float fz : {-1.01f, -0.99f, 0.0f, 0.99f, 1.01f}) {
                    const Vector3 p = box.center + x * (fx * hx) + z * (fz * hz) + Vector3(0, 7, 0);
                    const bool inside = std::abs(fx) < 1 && std::abs(fz) < 1;
                    EXPECT_EQ(box.FootprintContains(p, margin), inside)
                        << "heading " << heading << ", margin " << margin << ", at " << fx << ", " << fz;
                }
            EXPECT_FALSE(box.FootprintContains(box.center + Vector3(300, 0, -200), margin));
        }
}

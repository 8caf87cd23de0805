// Hurdles on each level's drive: in the lane the drive uses, where a bus that keeps straight on
// meets them; enough on the late levels to end a mission; and a way round them for a good driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "gameplay/Player.h"
#include "platform/Physics.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/GameplayContent.h"
#include "scenes/Hurdles.h"
#include "scenes/LaneDetour.h"
#include "scenes/Town.h"
#include "support/GameplaySceneFixture.h"

using namespace engine;

namespace {

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

// Horizontal distance from p to a polyline.
float DistanceToPath(const std::vector<Vector3>& path, const Vector3& p)
{
    float best = 1e9f;
    for (size_t i = 1; i < path.size(); ++i) {
        const Vector3 a = Flat(path[i - 1]), ab = Flat(path[i]) - a, ap = Flat(p) - a;
        const float t = ab.SqrMagnitude() > 1e-6f ? std::clamp(Vector3::Dot(ap, ab) / ab.SqrMagnitude(), 0.0f, 1.0f) : 0.0f;
        best = std::min(best, (ap - ab * t).Magnitude());
    }
    return best;
}

// The lanes a bus drives on a level: to the pickup the way it faces, on from there the way it arrived.
std::vector<Vector3> DriveLanes(const TownLayout& town, const LevelRecord& l)
{
    const Vector3 pickup = StopVolumeOf(town.plazas[static_cast<size_t>(l.pickupPlaza)]).center;
    const Vector3 drop = StopVolumeOf(town.plazas[static_cast<size_t>(l.destinationPlaza)]).center;
    const Route first = town.roads.Plan(l.spawnPosition, l.spawnHeading, pickup);
    const Vector3 arrival = first.centre.back() - first.centre[first.centre.size() - 2];
    const Route second = town.roads.Plan(pickup, HeadingOf(arrival), drop);
    std::vector<Vector3> lanes = first.lane;
    lanes.insert(lanes.end(), second.lane.begin(), second.lane.end());
    return lanes;
}

}  // namespace

class HurdlesTest : public GameplaySceneFixture {};

TEST_F(HurdlesTest, EveryLevelsHurdlesStandInTheLaneItsDriveUses)
{
    const TownLayout& town = GameTown();
    const GameContent& content = *GameContent::Current();
    auto* controller = scene().FindFirst<GameController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->levels.size(), 10u);
    const float halfLane = town.roads.roadWidth * 0.25f;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const LevelRecord& record = content.levels[static_cast<size_t>(n - 1)];
        const std::vector<Vector3> lanes = DriveLanes(town, record);
        SceneObject& level = controller->levels[static_cast<size_t>(n - 1)]->object();
        Transform* group = level.transform.Find("Hurdles");
        ASSERT_NE(group, nullptr);
        int cones = 0, inTheBusesWay = 0;
        for (Transform* t : group->Children()) {
            SceneObject& cone = t->object();
            if (cone.tag != "Hurdle") continue;  // the works behind the cones
            ++cones;
            auto* volume = cone.GetComponent<BoxCollider>();
            ASSERT_NE(volume, nullptr);
            EXPECT_TRUE(volume->isTrigger);
            const float off = DistanceToPath(lanes, t->position());
            EXPECT_LT(off, halfLane) << cone.name << " stands outside the lane the drive uses";
            // A bus of the narrowest kind on the lane's centre line meets it.
            if (off < 1.1f + 0.35f) ++inTheBusesWay;
        }
        EXPECT_EQ(cones, static_cast<int>(PlanHazards(town, record).cones.size()));
        if (record.hazards.empty()) continue;
        EXPECT_GE(inTheBusesWay, static_cast<int>(record.hazards.size())) << "every hazard is met by a bus keeping its lane";
    }
    // The first level is an easy drive; the late ones carry enough cones to end a careless mission.
    EXPECT_TRUE(content.levels[0].hazards.empty());
    for (int n = 6; n <= 10; ++n)
        EXPECT_GE(PlanHazards(town, content.levels[static_cast<size_t>(n - 1)]).cones.size(),
                  static_cast<size_t>(Player::kHurdlesToFail)) << "level " << n;
}

// A driver sees each hazard in time: the lane before its first cone runs straight for a sight
// distance (less the rounding of the corner it comes round), or all the way back to where the
// bus starts, not out of a bend just before it.
TEST_F(HurdlesTest, EveryHazardIsInSightPastTheBendBeforeIt)
{
    const TownLayout& town = GameTown();
    const GameContent& content = *GameContent::Current();
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const LevelRecord& record = content.levels[static_cast<size_t>(n - 1)];
        const std::vector<Vector3> lanes = DriveLanes(town, record);
        const HazardPlan plan = PlanHazards(town, record);
        ASSERT_TRUE(plan.error.empty()) << plan.error;
        // The hazards' first cones, in the order they lie along the drive.
        std::vector<HazardRecord> hazards = record.hazards;
        std::stable_sort(hazards.begin(), hazards.end(), [](const HazardRecord& a, const HazardRecord& b) { return a.at < b.at; });
        size_t cone = 0;
        for (const HazardRecord& h : hazards) {
            ASSERT_LT(cone, plan.cones.size());
            const Vector3 first = plan.cones[cone].position;
            cone += h.kind == HazardKind::Chicane ? 9 : 11;
            // The lane point abreast of it, then back along the lane while it keeps its heading.
            size_t at = 0;
            for (size_t i = 0; i < lanes.size(); ++i)
                if ((Flat(lanes[i]) - Flat(first)).SqrMagnitude() < (Flat(lanes[at]) - Flat(first)).SqrMagnitude()) at = i;
            ASSERT_GT(at, 1u);
            const float heading = HeadingOf(lanes[at] - lanes[at - 1]);
            float straight = 0;
            size_t i = at;
            for (; i > 1; --i) {
                const Vector3 step = Flat(lanes[i - 1] - lanes[i - 2]);
                if (step.SqrMagnitude() > 1e-6f && std::abs(engine::Mathf::DeltaAngle(HeadingOf(step), heading)) > 5) break;
                straight += (Flat(lanes[i]) - Flat(lanes[i - 1])).Magnitude();
            }
            // Straight back to where the bus starts: it sees the hazard from there.
            if (i > 1) EXPECT_GT(straight, kHazardSightDistance - 15) << "the hazard at " << h.at << " comes just past a bend";
        }
        EXPECT_EQ(cone, plan.cones.size());
    }
}

TEST_F(HurdlesTest, OnlyTheCurrentLevelsHurdlesAreOut)
{
    GameManager::Instance().currentLevel = 4;
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    Frames(1, 0.02f);
    const std::vector<SceneObject*> out = scene().FindAllWithTag("Hurdle");
    EXPECT_EQ(out.size(), PlanHazards(GameTown(), GameContent::Current()->levels[3]).cones.size());
    EXPECT_FALSE(out.empty());
    for (SceneObject* cone : out) EXPECT_EQ(cone->transform.parent()->parent()->object().name, "Level4");
}

TEST(HazardPlan, AHazardWithNoRoomOnTheDriveIsAnError)
{
    const TownLayout& town = GameTown();
    LevelRecord l;
    l.spawnPosition = {3, 0, -30};
    l.spawnHeading = 0;
    for (size_t i = 0; i < town.plazas.size(); ++i) {
        if (town.plazas[i].name == "Central Square") l.pickupPlaza = static_cast<int>(i);
        if (town.plazas[i].name == "Market") l.destinationPlaza = static_cast<int>(i);
    }
    // A short drive has room for one hazard, not for eight.
    l.hazards = {{HazardKind::Roadworks, 0.5f}};
    EXPECT_EQ(PlanHazards(town, l).error, "");
    l.hazards.assign(8, {HazardKind::Chicane, 0.5f});
    EXPECT_NE(PlanHazards(town, l).error.find("finds no straight"), std::string::npos);
}

// --- Steering round them ---

struct DetourCase {
    const char* what;
    HazardKind kind;
    float halfWidth, halfLength;
};

class LaneDetourTest : public ::testing::TestWithParam<DetourCase> {};

// A straight road along +Z, its right-hand lane at x = 3, with one hazard laid out on it as a
// level would: the detoured path keeps every cone clear of the bus's side and stays on the road.
TEST_P(LaneDetourTest, PassesEveryConeAndKeepsToTheRoad)
{
    const DetourCase c = GetParam();
    TownLayout town;
    const int a = town.roads.AddNode({0, 0, 0}), b = town.roads.AddNode({0, 0, 400});
    town.roads.AddEdge(a, b);
    town.plazas.resize(2);
    town.plazas[0].frontage = {6, 0, 340};
    town.plazas[0].heading = 90;
    town.plazas[1].frontage = {6, 0, 390};
    town.plazas[1].heading = 90;
    LevelRecord l;
    l.spawnPosition = {3, 0, 20};
    l.spawnHeading = 0;
    l.pickupPlaza = 0;
    l.destinationPlaza = 1;
    l.hazards = {{c.kind, 0.3f}};
    const HazardPlan plan = PlanHazards(town, l);
    ASSERT_EQ(plan.error, "");
    ASSERT_FALSE(plan.cones.empty());

    std::vector<Vector3> lane;
    for (float z = 0; z <= 400; z += 1) lane.push_back({3, 0, z});
    std::vector<Vector3> cones;
    for (const HurdleSpot& s : plan.cones) cones.push_back(s.position);
    DetourShape shape;
    shape.halfWidth = c.halfWidth;
    shape.halfLength = c.halfLength;
    std::vector<Vector3> path = lane;
    EXPECT_GT(SteerClear(path, cones, shape), 0);
    ASSERT_EQ(path.size(), lane.size());
    for (size_t i = 0; i < path.size(); ++i) {
        EXPECT_GE(path[i].x, -6 + c.halfWidth) << "over the far kerb at z " << path[i].z;
        EXPECT_LE(path[i].x, 6 - c.halfWidth) << "over the near kerb at z " << path[i].z;
        // The bus's footprint here (heading along +Z near enough) against every cone.
        for (const Vector3& cone : cones)
            if (std::abs(cone.z - path[i].z) < c.halfLength)
                EXPECT_GT(std::abs(cone.x - path[i].x), c.halfWidth + 0.35f) << "cone at z " << cone.z;
    }
    EXPECT_FLOAT_EQ(path.front().x, 3) << "starts in its lane";
    EXPECT_FLOAT_EQ(path.back().x, 3) << "and is back in it after";
}

INSTANTIATE_TEST_SUITE_P(Buses, LaneDetourTest,
                         ::testing::Values(DetourCase{"ChicaneShortBus", HazardKind::Chicane, 1.1f, 3.6f},
                                           DetourCase{"ChicaneLongBus", HazardKind::Chicane, 1.275f, 6.0f},
                                           DetourCase{"RoadworksShortBus", HazardKind::Roadworks, 1.1f, 3.6f},
                                           DetourCase{"RoadworksCoach", HazardKind::Roadworks, 1.275f, 6.75f}),
                         [](const auto& info) { return std::string(info.param.what); });

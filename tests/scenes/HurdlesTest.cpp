// Hurdles along each level's drive: how many, where, and that they only come out with their level.
#include <gtest/gtest.h>

#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "platform/Physics.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/Hurdles.h"
#include "scenes/Town.h"
#include "support/GameplaySceneFixture.h"

using namespace engine;

class HurdlesTest : public GameplaySceneFixture {};

TEST_F(HurdlesTest, EveryLevelHasMoreHurdlesOnItsRoadsButClearOfTheLanes)
{
    const TownLayout& town = GameTown();
    auto* controller = scene().FindFirst<GameController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->levels.size(), 10u);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        SceneObject& level = controller->levels[static_cast<size_t>(n - 1)]->object();
        Transform* group = level.transform.Find("Hurdles");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->childCount(), 3 + n);
        const Vector3 pickup = level.transform.Find("PickupPoint")->position();
        const Vector3 destination = level.transform.Find("Destination")->position();
        for (Transform* t : group->Children()) {
            SceneObject& cone = t->object();
            EXPECT_EQ(cone.tag, "Hurdle");
            auto* volume = cone.GetComponent<BoxCollider>();
            ASSERT_NE(volume, nullptr);
            EXPECT_TRUE(volume->isTrigger);
            const Vector3 p = t->position();
            EXPECT_LE(town.roads.DistanceToRoad(p), 6.0f) << "on a road";
            EXPECT_GE(town.roads.DistanceToLane(p), 2.3f) << "out of both lanes";
            EXPECT_GT(Vector3::Distance(p, pickup), 20.0f);
            EXPECT_GT(Vector3::Distance(p, destination), 20.0f);
        }
    }
}

TEST_F(HurdlesTest, OnlyTheCurrentLevelsHurdlesAreOut)
{
    GameManager::Instance().currentLevel = 4;
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    Frames(1, 0.02f);
    const std::vector<SceneObject*> out = scene().FindAllWithTag("Hurdle");
    EXPECT_EQ(out.size(), 7u);
    for (SceneObject* cone : out) EXPECT_EQ(cone->transform.parent()->parent()->object().name, "Level4");
}

TEST(HurdlePlan, FewerStraightMetresGiveFewerHurdles)
{
    const TownLayout& town = GameTown();
    // A short hop along one road: nothing far enough from its ends.
    const Vector3 a = town.freeRidePosition;
    const std::vector<HurdleSpot> spots = PlanHurdles(town, a, 0, a + Vector3{0, 0, 30}, a + Vector3{0, 0, 50}, 10);
    EXPECT_LT(spots.size(), 10u);
}

// Levels after dark: the level's sky in the scene's Environment, the street lamps lit, the bus's
// headlights on; by day none of that. And the lamps themselves stand on the pavements.
#include <gtest/gtest.h>

#include "gameplay/BusLights.h"
#include "gameplay/LevelLighting.h"
#include "gameplay/Player.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"
#include "scenes/GameContent.h"
#include "scenes/Town.h"
#include "support/GameplaySceneFixture.h"

using namespace engine;

struct LightingCase {
    int level;
    bool dark;
};

class NightLevelsTest : public GameplaySceneFixture, public ::testing::WithParamInterface<LightingCase> {};

TEST_P(NightLevelsTest, TheLevelsSkyLampsAndHeadlights)
{
    const LightingCase c = GetParam();
    ASSERT_EQ(GameContent::Current()->levels[static_cast<size_t>(c.level - 1)].time != TimeOfDay::Day, c.dark);
    GameManager::Instance().currentLevel = c.level;
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    Frames(1, 0.02f);
    const Environment* env = scene().FindFirst<Environment>();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(IsNight(*env), c.dark);
    if (c.dark) EXPECT_LT(env->sky.r + env->sky.g + env->sky.b, 2.0f) << "a dark sky";

    SceneObject* lamps = scene().Find("Town/StreetLights");
    ASSERT_NE(lamps, nullptr);
    ASSERT_GT(lamps->transform.childCount(), 50);
    int lit = 0;
    for (Transform* lamp : lamps->transform.Children()) {
        Transform* glow = lamp->Find("Glow");
        ASSERT_NE(glow, nullptr);
        ASSERT_NE(glow->object().GetComponent<Light>(), nullptr);
        lit += glow->object().activeInHierarchy();
    }
    EXPECT_EQ(lit, c.dark ? lamps->transform.childCount() : 0);

    Player* player = GameManager::player.Get();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->object().GetComponent<BusLights>()->headlights, c.dark);
}

// Day, dusk, night; and a day level after none of that leaks from another level of the same scene.
INSTANTIATE_TEST_SUITE_P(Levels, NightLevelsTest,
                         ::testing::Values(LightingCase{1, false}, LightingCase{5, true}, LightingCase{9, true},
                                           LightingCase{10, true}, LightingCase{7, false}));

TEST(StreetLights, StandOnThePavementsClearOfRoadsJunctionsAndBuildings)
{
    const TownLayout& town = GameTown();
    ASSERT_GT(town.streetLights.size(), 50u);
    for (const TownBox& lamp : town.streetLights) {
        const float fromCentre = town.roads.DistanceToRoad(lamp.center);
        EXPECT_GT(fromCentre, town.roads.roadWidth * 0.5f + 1) << "off the road and its kerb";
        EXPECT_LT(fromCentre, town.roads.roadWidth * 0.5f + 4) << "but on the pavement beside it";
        EXPECT_LT(town.PlazaAt(lamp.center, 1), 0) << "not in a plaza";
        for (const TownBox& b : town.buildings) EXPECT_GT(b.FootprintDistance(lamp.center), 0.2f);
        // Facing the road it lights.
        const RoadPoint at = town.roads.Nearest(lamp.center);
        EXPECT_GT(Vector3::Dot(HeadingVector(lamp.heading), (at.point - lamp.center).Normalized()), 0.9f);
    }
}

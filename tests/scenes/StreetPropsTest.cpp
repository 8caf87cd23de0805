// Knockable street props along each level's drive, and the damage wiring of the gameplay scene.
#include <gtest/gtest.h>

#include <map>

#include "gameplay/Damage.h"
#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "platform/Physics.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/GameplayContent.h"
#include "scenes/StreetProps.h"
#include "scenes/Town.h"
#include "support/GameplaySceneFixture.h"

using namespace engine;

// Checks the built gameplay scene against the plans it was made from. The tests reach each level
// through GameController, take the props from the "Props" group under that level's object, and
// compare them with the shared town layout or with a freshly computed plan. The last test turns to
// the buses and follows the references their Damage component holds into the HUD and the fire
// template.
class StreetPropsTest : public GameplaySceneFixture {};

TEST_F(StreetPropsTest, EveryLevelHasKnockablePropsOnThePavementsOffTheRoads)
{
    const TownLayout& town = GameTown();
    auto* controller = scene().FindFirst<GameController>();
    ASSERT_NE(controller, nullptr);
    for (size_t n = 0; n < controller->levels.size(); ++n) {
        SCOPED_TRACE(n + 1);
        Transform* group = controller->levels[n]->object().transform.Find("Props");
        ASSERT_NE(group, nullptr);
        EXPECT_GE(group->childCount(), 8);
        std::map<std::string, int> kinds;
        for (Transform* t : group->Children()) {
            SceneObject& prop = t->object();
            EXPECT_EQ(prop.tag, "CollideWithObject");
            auto* box = prop.GetComponent<BoxCollider>();
            ASSERT_NE(box, nullptr) << prop.name;
            EXPECT_FALSE(box->isTrigger);
            // Nothing stands on a road: the box is clear of every road's surface.
            const Bounds b = box->bounds();
            // Half the longer horizontal side stands for the box's reach in either direction,
            // capped at 0.9 below. A box 1.2 by 0.6 counts 0.6, while one 3 long counts 0.9
            // instead of 1.5, so a long prop may stand nearer the kerb.
            const float halfFootprint = std::max(b.size().x, b.size().z) * 0.5f;
            EXPECT_GT(town.roads.DistanceToRoad(t->position()) - std::min(halfFootprint, 0.9f), town.roads.roadWidth * 0.5f)
                << prop.name;
            EXPECT_LT(town.PlazaAt(t->position()), 0) << prop.name;
            // Cutting the name at its first digit groups numbered copies: "Cone1" and "Cone12"
            // both count as "Cone". A name without digits is kept whole.
            kinds[prop.name.substr(0, prop.name.find_first_of("0123456789"))]++;
        }
        EXPECT_GE(kinds.size(), 4u);
    }
}

// Each level's props are the plan of its own drive, in the first build of the scene and in every
// build after it.
TEST_F(StreetPropsTest, EveryBuildOfTheSceneHasEachLevelsOwnDrivesProps)
{
    const TownLayout& town = GameTown();
    const GameContent& content = *GameContent::Current();
    for (int build = 1; build <= 2; ++build) {
        // The first pass uses the scene the fixture provides; the second boots it again, so the
        // controller has to be looked up afresh in each pass.
        if (build > 1) BootList(MainBuildList(), kGameplaySceneIndex);
        auto* controller = scene().FindFirst<GameController>();
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(controller->levels.size(), content.levels.size());
        for (size_t n = 0; n < content.levels.size(); ++n) {
            SCOPED_TRACE("build " + std::to_string(build) + ", level " + std::to_string(n + 1));
            const LevelRecord& l = content.levels[n];
            // Recomputed from the level record alone, so props left over from another level or an
            // earlier build would not match.
            const std::vector<PropSpot> plan =
                PlanStreetProps(town, l.spawnPosition, l.spawnHeading, StopVolumeOf(town.plazas[static_cast<size_t>(l.pickupPlaza)]).center,
                                StopVolumeOf(town.plazas[static_cast<size_t>(l.destinationPlaza)]).center);
            Transform* group = controller->levels[n]->object().transform.Find("Props");
            ASSERT_NE(group, nullptr);
            const auto props = group->Children();
            ASSERT_EQ(props.size(), plan.size());
            // Compared index by index: the group's children must keep the plan's order, not just
            // its positions.
            for (size_t i = 0; i < plan.size(); ++i)
                EXPECT_LT(Vector3::Distance(props[i]->position(), plan[i].position), 1e-4f) << props[i]->object().name;
        }
    }
}

TEST_F(StreetPropsTest, EveryBusCountsKnocksOnTheOneHudBarAndHasAFireTemplate)
{
    auto* controller = scene().FindFirst<GameController>();
    ASSERT_NE(controller, nullptr);
    SceneObject* bar = scene().Find("Canvas/GamePlay/KnockMeter/damgeBar");
    ASSERT_NE(bar, nullptr);
    for (const auto& v : controller->vehicles) {
        SceneObject* bus = v.Get();
        ASSERT_NE(bus, nullptr);
        auto* damage = bus->GetComponent<Damage>();
        ASSERT_NE(damage, nullptr) << bus->name;
        // Compares pointers, so every bus must refer to the very same Image, not to a look-alike
        // of its own.
        EXPECT_EQ(damage->damgeBar.Get(), bar->GetComponent<Image>());
        ASSERT_NE(damage->fireOnDamage.Get(), nullptr);
        EXPECT_FALSE(damage->fireOnDamage->activeSelf());
        Transform* volume = bus->transform.Find("KnockVolume");
        ASSERT_NE(volume, nullptr);
        // The knock volume is a trigger, unlike the props' boxes, which must be solid.
        EXPECT_TRUE(volume->object().GetComponent<BoxCollider>()->isTrigger);
    }
}

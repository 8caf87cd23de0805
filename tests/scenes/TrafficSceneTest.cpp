// Traffic in the real gameplay scene: the vehicles are kinematic bodies that rays and the bus's
// knock volume find where they drive, and running a red light shows the notice and nothing else.
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "gameplay/Damage.h"
#include "gameplay/Player.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "scenes/Traffic.h"
#include "support/GameplaySceneFixture.h"

using engine::Vector3;

namespace {
constexpr float kFrame = 1.0f / 64;
}

class TrafficSceneTest : public GameplaySceneFixture {
protected:
    TrafficManager& StartDriving()
    {
        Frames(2, kFrame);
        CloseInstructions();
        Frames(2, kFrame);
        TrafficManager* manager = scene().FindFirst<TrafficManager>();
        EXPECT_NE(manager, nullptr);
        EXPECT_NE(manager->sim(), nullptr);
        return *manager;
    }
    // The scene object of traffic vehicle i (they are made in order).
    engine::SceneObject* Body(int i)
    {
        engine::SceneObject* root = scene().Find("Traffic");
        int seen = 0;
        for (int c = 0; root && c < root->transform.childCount(); ++c) {
            engine::SceneObject& o = root->transform.GetChild(c)->object();
            if (o.name.rfind("Traffic", 0) != 0) continue;
            if (seen++ == i) return &o;
        }
        return nullptr;
    }
    // What a ray straight down onto a point on the road meets, if it is a traffic vehicle.
    static const engine::SceneObject* HitFromAbove(const Vector3& at)
    {
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(at + Vector3(0, 10, 0), Vector3(0, -1, 0), 20, &hit)) return nullptr;
        return &hit.collider->object();
    }
};

TEST_F(TrafficSceneTest, VehiclesAreKnockableKinematicBodiesThatRaysFindWhereTheyDrive)
{
    TrafficManager& manager = StartDriving();
    const int count = GameContent::Current()->levels[0].traffic;
    ASSERT_GT(count, 0);
    ASSERT_EQ(manager.vehicleCount(), count);

    std::vector<Vector3> before;
    for (const TrafficVehicle& v : manager.sim()->vehicles()) before.push_back(v.position);
    Frames(5 * 64, kFrame);

    int moved = 0;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        engine::SceneObject* body = Body(i);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->tag, Damage::kKnockTag);
        const auto* rb = body->GetComponent<engine::RigidBody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_TRUE(rb->isKinematic);
        const TrafficVehicle& v = manager.sim()->vehicles()[static_cast<size_t>(i)];
        EXPECT_EQ(HitFromAbove(v.position), body) << "the body is where the traffic put it";
        if ((v.position - before[static_cast<size_t>(i)]).Magnitude() > v.length + 1) {
            ++moved;
            EXPECT_NE(HitFromAbove(before[static_cast<size_t>(i)]), body) << "and no longer where it started";
        }
    }
    EXPECT_GT(moved, 0);
}

TEST_F(TrafficSceneTest, RunningARedLightShowsTheNoticeAndTouchesNoScore)
{
    TrafficManager& manager = StartDriving();
    const TrafficSim& sim = *manager.sim();
    Player* player = GameManager::player.Get();
    ASSERT_NE(player, nullptr);
    player->ThisRigidBody->SetKinematic(true);  // moved by hand across the line below

    auto cross = [&](LightColor wanted) {
        const auto& approaches = sim.network().approaches();
        for (size_t a = 0; a < approaches.size(); ++a) {
            if (sim.Light(static_cast<int>(a)) != wanted || sim.network().UntilChange(static_cast<int>(a), sim.time()) < 1)
                continue;
            const TrafficApproach& ap = approaches[a];
            const engine::Quaternion facing = engine::Quaternion::LookRotation(ap.direction);
            player->object().transform.SetPositionAndRotation(ap.stopPoint - ap.direction * 3 + Vector3(0, 0.2f, 0), facing);
            Frames(1, kFrame);
            player->object().transform.SetPositionAndRotation(ap.stopPoint + ap.direction * 1 + Vector3(0, 0.2f, 0), facing);
            Frames(1, kFrame);
            return true;
        }
        return false;
    };

    ASSERT_TRUE(cross(LightColor::Green));
    EXPECT_EQ(sim.redLightsRun(), 0);
    EXPECT_FALSE(Active("Canvas/GamePlay/RedLightNotice"));

    const int stars = GameManager::Instance().levelStars;
    const GAME_STATUS status = GameManager::Instance().gameStatus;
    ASSERT_TRUE(cross(LightColor::Red));
    EXPECT_EQ(sim.redLightsRun(), 1);
    EXPECT_TRUE(Active("Canvas/GamePlay/RedLightNotice"));
    engine::SceneObject* text = scene().Find("Canvas/GamePlay/RedLightNotice/Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetComponent<engine::Text>()->text, "Red light!");
    EXPECT_EQ(GameManager::Instance().gameStatus, status);
    EXPECT_EQ(GameManager::Instance().levelStars, stars);

    Frames(3 * 64, kFrame);
    EXPECT_FALSE(Active("Canvas/GamePlay/RedLightNotice")) << "a short notice";
}

// Put down across a vehicle's nose, as a bus that cut in front of it would be: the touch counts a
// knock on the bus's damage bar, and the vehicle stops with its hazard lights blinking, stands a
// while and, once the bus has gone, drives on.
TEST_F(TrafficSceneTest, ABusMeetingATrafficVehicleCountsAKnockAndStopsItWithItsHazardsOn)
{
    TrafficManager& manager = StartDriving();
    ASSERT_GT(manager.vehicleCount(), 0);
    Player* player = GameManager::player.Get();
    ASSERT_NE(player, nullptr);
    Damage* damage = player->object().GetComponent<Damage>();
    ASSERT_NE(damage, nullptr);
    ASSERT_NE(damage->damgeBar.Get(), nullptr);
    const float before = damage->damgeBar->fillAmount();

    // The first vehicle that is on the move.
    const TrafficSim& sim = *manager.sim();
    int hit = -1;
    for (int i = 0; i < manager.vehicleCount() && hit < 0; ++i)
        if (sim.vehicles()[static_cast<size_t>(i)].speed > 3) hit = i;
    ASSERT_GE(hit, 0);
    const TrafficVehicle& v = sim.vehicles()[static_cast<size_t>(hit)];
    player->ThisRigidBody->SetKinematic(true);
    player->object().transform.SetPositionAndRotation(v.position + v.forward * (v.length * 0.5f + 3) + Vector3(0, 0.2f, 0),
                                                      engine::Quaternion::LookRotation(v.forward));
    Frames(16, kFrame);
    EXPECT_GT(damage->damgeBar->fillAmount(), before);
    EXPECT_GT(sim.vehicles()[static_cast<size_t>(hit)].hazardFor, 0.0f) << "the vehicle knows it was hit";

    // Off out of the way; the vehicle stands with all four indicators blinking.
    player->object().transform.SetPositionAndRotation(Vector3(0, -50, 0), engine::Quaternion::Identity());
    int lampsLit = 0, stoodFrames = 0;
    const engine::Color amber = engine::Color::Hex(0xffa21a);
    for (int f = 0; f < 3 * 64; ++f) {
        Frames(1, kFrame);
        if (sim.vehicles()[static_cast<size_t>(hit)].speed == 0) ++stoodFrames;
        int lit = 0;
        for (const engine::MeshRenderer* r : Body(hit)->GetComponents<engine::MeshRenderer>()) lit += r->color == amber ? 1 : 0;
        lampsLit = std::max(lampsLit, lit);
    }
    EXPECT_EQ(stoodFrames, 3 * 64) << "stands";
    EXPECT_EQ(lampsLit, 4) << "hazard lights: all four indicators at once";
    Frames(static_cast<int>(TrafficSim::kHitStandSeconds * 64) + 3 * 64, kFrame);
    EXPECT_GT(sim.vehicles()[static_cast<size_t>(hit)].speed, 1.0f) << "drove on";
    EXPECT_EQ(sim.vehicles()[static_cast<size_t>(hit)].hazardFor, 0.0f);
}

// The traffic lights' poles are solid: a ray across the footway at lamp height stops at one.
TEST_F(TrafficSceneTest, TrafficLightPolesAreSolid)
{
    StartDriving();
    engine::SceneObject* lights = scene().Find("Traffic/Lights");
    ASSERT_NE(lights, nullptr);
    ASSERT_GT(lights->transform.childCount(), 0);
    for (int i = 0; i < lights->transform.childCount(); ++i) {
        const engine::Transform& pole = *lights->transform.GetChild(i);
        SCOPED_TRACE(pole.object().name);
        const Vector3 from = pole.position() + Vector3(3, 1.2f, 0.4f);
        engine::RaycastHit hit;
        ASSERT_TRUE(engine::Physics::Raycast(from, (pole.position() + Vector3(0, 1.2f, 0) - from).Normalized(), 5, &hit));
        EXPECT_EQ(&hit.collider->object(), &pole.object());
    }
}

// The camera view tester on a fixture: a camera at the origin looking along +z, a "Player" box
// ahead and whatever stands between.
#include <gtest/gtest.h>

#include "diagnostics/VeiwTester.h"
#include "gameplay/SmoothFollowCamera.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "support/GameFixture.h"

using engine::SceneObject;
using engine::Vector3;

namespace {
constexpr float kFrame = 1.0f / 64;
// The values index the names in Build, so their order has to match that list.
enum class Blocker { None, Drawn, Terrain, BareCollider, DrawnGroup };
}  // namespace

// The pointers refer to objects owned by the scene and are null until Build has run.
class VeiwTesterTest : public GameFixture {
protected:
    SceneObject* cam = nullptr;
    SmoothFollowCamera* follow = nullptr;
    VeiwTester* tester = nullptr;

    void Build(Blocker blocker, bool withTarget = true)
    {
        Boot({[&, blocker, withTarget](engine::Scene& s) {
            cam = &s.CreateObject("Main Camera");
            follow = &cam->AddComponent<SmoothFollowCamera>();
            tester = &cam->AddComponent<VeiwTester>();
            if (withTarget) {
                SceneObject& bus = s.CreateObject("Body");
                bus.tag = "Player";
                // The box is 3 deep, so its near face lies at z = 10.5, behind the wall's near
                // face at 4.5.
                bus.transform.localPosition = {0, 0, 12};
                bus.AddComponent<engine::BoxCollider>(Vector3(3, 3, 3));
            }
            if (blocker == Blocker::None) return;
            // The terrain and the fence are built alike, with a collider and no renderer, so the
            // name is what makes one count as blocking and the other not.
            const char* names[] = {"", "Wall", "Terrain Hill", "Fence", "Buildings"};
            SceneObject& wall = s.CreateObject(names[static_cast<int>(blocker)]);
            wall.transform.localPosition = {0, 0, 5};
            wall.AddComponent<engine::BoxCollider>(Vector3(6, 6, 1));
            if (blocker == Blocker::Drawn) wall.AddComponent<engine::MeshRenderer>();
            // The renderer sits on a child while the collider stays on the parent, so the tester
            // has to look below the object it hits.
            if (blocker == Blocker::DrawnGroup) s.CreateObject("Block", &wall).AddComponent<engine::MeshRenderer>();
        }});
    }
    // Hides the base version to fix the step at 1/64 s, so 3 * 64 frames are three seconds.
    void Frames(int n) { EngineFixture::Frames(n, kFrame); }
};

struct BlockCase {
    Blocker blocker;
    bool pullsIn;
};
class VeiwTesterBlockTest : public VeiwTesterTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(VeiwTesterBlockTest, SomethingDrawnOrTerrainInTheWayPullsTheDistanceIn)
{
    const auto [blocker, pullsIn] = GetParam();
    Build(blocker);
    Frames(3 * 64);
    if (pullsIn) {
        EXPECT_NEAR(follow->distance, tester->minimumDistance, 0.01f);
        // The wall is centred at z = 5 and 1 thick, which puts the face the ray meets at 4.5.
        EXPECT_NEAR(tester->interruptedPoint.z, 4.5f, 0.01f);
    } else {
        EXPECT_EQ(follow->distance, 10.0f);  // the tester leaves a clear or unblocked view alone
        EXPECT_EQ(tester->interruptedPoint, Vector3::Zero());
    }
}
INSTANTIATE_TEST_SUITE_P(Blockers, VeiwTesterBlockTest,
                         ::testing::Values(BlockCase{Blocker::Drawn, true}, BlockCase{Blocker::Terrain, true},
                                           BlockCase{Blocker::DrawnGroup, true},
                                           BlockCase{Blocker::BareCollider, false}, BlockCase{Blocker::None, false}));

TEST_F(VeiwTesterTest, TheFirstStepsPushOutwardsBeforeSettlingIn)
{
    Build(Blocker::Drawn);
    Frames(2);  // the first frame starts the behaviours
    EXPECT_GT(follow->distance, 10.0f);
    // The furthest distance is tracked because the swing may go on outwards for some frames.
    // Ending below both the peak and the initial 10 shows that it turned back and came in.
    float peak = follow->distance;
    for (int i = 0; i < 64; ++i) {
        Frames(1);
        peak = std::max(peak, follow->distance);
    }
    EXPECT_LT(follow->distance, peak);
    EXPECT_LT(follow->distance, 10.0f);
}

TEST_F(VeiwTesterTest, NoHitWithinTheRayChangesNothing)
{
    Build(Blocker::None, /*withTarget=*/false);
    Frames(64);
    EXPECT_EQ(follow->distance, 10.0f);
    // An exact comparison: velocity still holds its initial 100, so no easing step has run at all.
    EXPECT_EQ(tester->velocity, 100.0f);
}

TEST_F(VeiwTesterTest, AtTheMinimumABlockedViewNeitherPullsFurtherNorMovesTheBlockedPoint)
{
    Build(Blocker::Drawn);
    follow->distance = tester->minimumDistance;
    // A point the wall cannot produce, so an overwritten value would be noticed.
    tester->interruptedPoint = {7, 7, 7};
    Frames(64);
    EXPECT_EQ(follow->distance, tester->minimumDistance);
    EXPECT_EQ(tester->interruptedPoint, Vector3(7, 7, 7));
}

TEST_F(VeiwTesterTest, AClearViewLetsTheDistanceOutOnlyBeyondTheReleaseRadius)
{
    Build(Blocker::None);
    follow->distance = 3;
    // Cleared so that the initial velocity of 100 cannot push the distance out by itself.
    tester->velocity = 0;
    // 4.5 from the blocked point (the radius with the defaults): inside it, nothing changes.
    tester->interruptedPoint = {0, 0, 4.5f};
    Frames(64);
    EXPECT_EQ(follow->distance, 3.0f);
    // Moves the camera from 4.5 to 4.51 away from the blocked point, just past the radius, and the
    // distance is let out to its maximum.
    cam->transform.SetPosition({0, 0, -0.01f});
    Frames(3 * 64);
    EXPECT_NEAR(follow->distance, tester->maximumDistance, 0.01f);
}

// The follow camera, the guidance arrow and the camera shake, on a small fixture scene.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/LookAtBehaviour.h"
#include "gameplay/MainCamera.h"
#include "gameplay/SmoothFollowCamera.h"
#include "support/GameFixture.h"

using engine::Mathf::DeltaAngle;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

// The followed object is a child of the vehicle, so it turns with the bus and can also be turned
// on its own to change the view. SetUp lets the camera settle, so each test starts from rest at
// heading 0.
class CameraTest : public GameFixture {
protected:
    SceneObject* vehicle = nullptr;
    SceneObject* followed = nullptr;
    SmoothFollowCamera* camera = nullptr;

    void SetUp() override
    {
        GameFixture::SetUp();
        Boot({[&](engine::Scene& s) {
            AddGameManager(s);
            vehicle = &s.CreateObject("Vehicle");
            followed = &s.CreateObject("FollowedObject", vehicle);
            followed->transform.localPosition = {0, 1.5f, 0};
            SceneObject& cam = s.CreateObject("Main Camera");
            cam.tag = "MainCamera";
            camera = &cam.AddComponent<SmoothFollowCamera>();
            cam.AddComponent<MainCamera>();
        }});
        camera->target = followed;
        // 400 frames are 6.25 s.
        Frames(400, kFrame);  // settled behind the vehicle
    }
    // A heading in degrees jumps by a full turn at the seam, so the tests compare it through
    // DeltaAngle and not by subtraction.
    float CameraHeading() const { return camera->transform().eulerAngles().y; }
    static constexpr float kFrame = 1.0f / 64;
};

TEST_F(CameraTest, SitsBehindAndAboveItsTargetLookingAtIt)
{
    const Vector3 at = camera->transform().position();
    EXPECT_NEAR(at.x, 0, 1e-3f);
    // The vehicle faces +z, so behind it is negative z.
    EXPECT_NEAR(at.z, -camera->distance, 1e-3f);
    EXPECT_NEAR(at.y, 1.5f + camera->height, 1e-2f);
    const Vector3 toTarget = (followed->transform.position() - at).Normalized();
    // For unit vectors a dot product above 0.9999 means less than about 0.8 degrees apart.
    EXPECT_GT(Vector3::Dot(camera->transform().forward(), toTarget), 0.9999f);
}

struct TurnCase {
    float toHeading;
    float firstStepSign;  // the way the camera swings first: the shorter way round
};
class CameraTurnTest : public CameraTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(CameraTurnTest, TurningInPlaceSwingsTheShortWayAtTheDampingRate)
{
    const auto [to, sign] = GetParam();
    // Turning in place leaves the followed object where it is, so the camera's movement comes from
    // the heading alone. A turn to 190 is 170 degrees the other way round, hence its sign of -1.
    vehicle->transform.localRotation = Quaternion::Euler(0, to, 0);
    Frames(1, kFrame);
    const float moved = DeltaAngle(0, CameraHeading());
    EXPECT_GT(moved * sign, 0);
    // One frame eases by rotationDamping * dt of the short way's angle.
    EXPECT_NEAR(std::abs(moved), std::abs(DeltaAngle(0, to)) * camera->rotationDamping * kFrame, 0.05f);
    // Four seconds, checked frame by frame, because the end heading alone would not show a swing
    // the long way. The loop stops at the first failure so that one fault is not reported 256
    // times.
    for (int i = 0; i < 64 * 4; ++i) {
        const float before = DeltaAngle(0, CameraHeading());
        Frames(1, kFrame);
        EXPECT_GE((DeltaAngle(0, CameraHeading()) - before) * sign, -1e-3f) << "never swings back the long way";
        if (HasFailure()) break;
    }
    EXPECT_NEAR(DeltaAngle(CameraHeading(), to), 0, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Headings, CameraTurnTest,
                         ::testing::Values(TurnCase{170, +1}, TurnCase{190, -1}, TurnCase{-90, -1}, TurnCase{90, +1}));

TEST_F(CameraTest, ViewChangesWithinTheLockAreIgnored)
{
    camera->ChangeCameraView();
    EXPECT_FALSE(camera->isReadyToChange);
    // Still inside the lock, so the second call has to be dropped and not saved for later.
    Frames(2, 0.25f);  // 0.5 s later
    camera->ChangeCameraView();
    EXPECT_NEAR(followed->transform.localEulerAngles().y, 90, 1e-3f) << "a quarter turn, not a half";
    Frames(200, kFrame);
    EXPECT_NEAR(DeltaAngle(CameraHeading(), 90), 0, 0.5f) << "the view swings to the side";
    EXPECT_TRUE(camera->isReadyToChange);
    camera->ChangeCameraView();
    // With the lock released, the next quarter turn adds to the first: 90 + 90 = 180.
    EXPECT_NEAR(DeltaAngle(followed->transform.localEulerAngles().y, 180), 0, 1e-3f);
}

TEST_F(CameraTest, FrozenTimeHoldsTheLock)
{
    // A tilt is put in first to show that a view change clears it.
    followed->transform.localRotation = Quaternion::Euler(10, 0, 5);
    camera->ChangeCameraView();
    EXPECT_NEAR(followed->transform.localEulerAngles().x, 0, 1e-3f) << "x and z are reset";
    EXPECT_NEAR(followed->transform.localEulerAngles().z, 0, 1e-3f);
    engine::Time::scale = 0;
    // Five seconds of frames pass while game time stands still. The lock runs on game time, so it
    // holds, and the 1.25 s after the thaw release it.
    Frames(20, 0.25f);
    EXPECT_FALSE(camera->isReadyToChange);
    engine::Time::scale = 1;
    Frames(5, 0.25f);
    EXPECT_TRUE(camera->isReadyToChange);
}

TEST_F(CameraTest, HeightOffsetRaisesTheLookPoint)
{
    camera->heightOffset = 3;
    // One frame is enough because the look point follows the offset at once.
    Frames(1, kFrame);
    const Vector3 aim{0, 1.5f + 3, 0};
    const Vector3 toAim = (aim - camera->transform().position()).Normalized();
    EXPECT_GT(Vector3::Dot(camera->transform().forward(), toAim), 0.9999f);
}

TEST_F(CameraTest, ArrowFacesItsTargetAndHoldsWhenTheTargetGoes)
{
    SceneObject& arrowObject = scene().CreateObject("Arrow", vehicle);
    auto& arrow = arrowObject.AddComponent<LookAtBehaviour>();
    SceneObject& stop = scene().CreateObject("PickupPoint");
    stop.transform.localPosition = {30, 0, 0};
    arrow.Target = &stop;
    Frames(1, kFrame);
    // The stop lies 30 m along x from the bus, so the arrow has to point to the right.
    EXPECT_GT(Vector3::Dot(arrowObject.transform.forward(), Vector3::Right()), 0.99f);
    // The local rotation is kept, not the world one: the bus turns below, which changes the
    // arrow's world rotation even when the arrow itself holds still.
    const Quaternion pointed = arrowObject.transform.localRotation;
    // The target goes before the bus turns. An arrow still aiming at the old place would have to
    // change its local rotation to make up for the 45 degrees.
    scene().Destroy(stop);
    Frames(1, kFrame);
    vehicle->transform.localRotation = Quaternion::Euler(0, 45, 0);
    Frames(1, kFrame);
    EXPECT_FALSE(arrow.Target);
    // It stops turning: it keeps its last pose on the bus and turns only with the bus.
    EXPECT_LT(Quaternion::Angle(arrowObject.transform.localRotation, pointed), 1e-3f);
}

TEST_F(CameraTest, ShakeReturnsTheCameraToItsRotation)
{
    // The follow camera sets the rotation itself and would cover the shake, so it is switched off
    // first.
    camera->SetEnabled(false);
    SceneObject& cam = camera->object();
    const Quaternion rest = cam.transform.rotation();
    cam.GetComponent<MainCamera>()->ShakeCamera();
    // A sixteenth of a second in, the shake must show; after one more second it has to be over,
    // with the rotation back within a hundredth of a degree.
    Frames(4, kFrame);
    EXPECT_GT(Quaternion::Angle(cam.transform.rotation(), rest), 0.01f);
    Frames(64, kFrame);
    EXPECT_LT(Quaternion::Angle(cam.transform.rotation(), rest), 0.01f);
}

/*
 * Sets the camera behind and above the followed point each frame, closing only part of the
 * remaining gap in heading and height so that jolts are spread over several frames. Changing the
 * view never moves the camera directly: it turns the followed point, and the next frames' easing
 * swings the camera round to the new heading.
 */
#include "gameplay/SmoothFollowCamera.h"

#include "platform/Math.h"
#include "platform/Time.h"
#include "platform/Transform.h"

using engine::Mathf::Lerp;
using engine::Mathf::LerpAngle;
using engine::Quaternion;
using engine::Vector3;

void SmoothFollowCamera::OnLateUpdate()
{
    engine::SceneObject* followed = target.Get();
    if (!followed) return;
    const float dt = engine::Time::delta;
    const Vector3 targetPosition = followed->transform.position();
    // A new target (the level's bus on the first frame, a vehicle change) is met from behind at
    // once, instead of swinging round to it from wherever the camera stood.
    const bool newTarget = followed != followedLast.Get();
    // Recorded only after the comparison, so the snap to a new target lasts a single frame.
    followedLast = followed;

    const float wantedHeading = followed->transform.eulerAngles().y;
    const float wantedHeight = targetPosition.y + height;
    // With rotationDamping 3 and a dt of 0.02 the factor is 0.06, so a 90 degree gap shrinks by
    // 5.4 degrees in that frame.
    const float heading =
        LerpAngle(transform().eulerAngles().y, wantedHeading, newTarget ? 1.0f : rotationDamping * dt);
    const float newHeight = Lerp(transform().position().y, wantedHeight, newTarget ? 1.0f : heightDamping * dt);

    Vector3 placed = targetPosition - (Quaternion::Euler(0, heading, 0) * Vector3::Forward()) * distance;
    placed.y = newHeight;
    transform().SetPosition(placed);
    transform().LookAt(Vector3(targetPosition.x, targetPosition.y + heightOffset, targetPosition.z), Vector3::Up());
}

void SmoothFollowCamera::ChangeCameraView()
{
    if (!isReadyToChange) return;
    if (engine::SceneObject* followed = target.Get()) {
        const float y = followed->transform.localEulerAngles().y;
        followed->transform.SetLocalEulerAngles({0, y + 90.0f, 0});
    }
    isReadyToChange = false;
    Schedule("ResetChanger", kChangeLockSeconds, [this] { ResetChanger(); });
}

void SmoothFollowCamera::ResetChanger() { isReadyToChange = true; }

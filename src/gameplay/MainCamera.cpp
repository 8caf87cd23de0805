/*
 * Looks the camera up by tag at each call and does nothing when there is none.
 */
#include "gameplay/MainCamera.h"

#include "platform/Scene.h"
#include "platform/Tween.h"

void MainCamera::ShakeCamera()
{
    engine::SceneObject* camera = scene().FindWithTag("MainCamera");
    if (!camera) return;
    engine::Tween::ShakeRotation(*camera, {3.0f, 5.0f, 0.0f}, 0.5f);
}

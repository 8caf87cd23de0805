#pragma once
// The gameplay camera: behind the vehicle at a fixed distance, easing its heading and height
// toward the vehicle's so turns and bumps are smoothed. The camera button swings the view round
// the vehicle in quarter turns.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

class SmoothFollowCamera : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> target;  // the vehicle's "FollowedObject"
    float distance = 10;
    float height = 5;
    float heightDamping = 2;    // per second
    float rotationDamping = 3;  // per second
    bool isReadyToChange = true;
    float heightOffset = 0;     // looks at this height above the target

    static constexpr float kChangeLockSeconds = 1.0f;

    // Late, so the camera sees the vehicle where physics and behaviours left it this frame.
    void OnLateUpdate() override;
    // A quarter turn of the followed point; presses during the lock are ignored.
    void ChangeCameraView();
    void ResetChanger();

private:
    engine::Handle<engine::SceneObject> followedLast;
};

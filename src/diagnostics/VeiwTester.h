#pragma once
// Keeps the followed vehicle in view: beside the gameplay camera's SmoothFollowCamera, it casts a
// ray along the camera's view each frame; when something drawn (or terrain) other than the vehicle
// blocks it, the follow distance eases in towards minimumDistance, and once the vehicle is in clear
// view again and the camera has moved far enough from where the view was blocked, it eases back out
// towards maximumDistance. It writes nothing but the follow camera's distance.
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"

class SmoothFollowCamera;

class VeiwTester : public engine::Behaviour {
public:
    std::string objectTagToSee = "Player";
    float minimumDistance = 2.0f;
    float maximumDistance = 6.5f;
    float smoothTime = 0.3f;
    float velocity = 100.0f;  // the distance's rate of change, carried by the smoothing
    engine::Vector3 interruptedPoint = engine::Vector3::Zero();

    static constexpr float kRayLength = 500.0f;
    static constexpr float kRayLift = 0.1f;

    SmoothFollowCamera* FollowBehavoiur() const;
    void SetFollowBehavoiur(SmoothFollowCamera* camera);

    void OnCreate() override;
    void OnUpdate() override;

private:
    engine::Handle<SmoothFollowCamera> follow;
};

#pragma once
// A part that moves between its rest pose and an open pose (a door leaf sliding, a flap turning)
// while the nearest Animator at or above it has a bool parameter on, eased in scaled game time, so
// a paused game freezes it mid-way. Headless runs move it too: tests read openAmount().
#include <string>

#include "platform/Animator.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace engine {

class AnimatedPart : public Behaviour {
public:
    std::string parameter = "IsOpen";
    Vector3 openOffset = Vector3::Zero();    // added to the rest position when open, local
    Vector3 openEulerDeg = Vector3::Zero();  // turned by this from the rest rotation when open
    float seconds = 0.6f;                    // from closed to open

    float openAmount() const { return amount; }  // 0 closed .. 1 open

    void OnCreate() override;
    void OnUpdate() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    Vector3 restPosition;
    Quaternion restRotation;
    Handle<Animator> animator;
    float amount = 0;
};

}  // namespace engine

#pragma once
// A show model's turntable: 20 degrees per second about its own up axis, in scaled time, and back
// at the place it was built at every time it is shown again.
#include "platform/Component.h"
#include "platform/Math.h"

class SelectionVehicle : public engine::Behaviour {
public:
    engine::Vector3 initPosition;

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
};

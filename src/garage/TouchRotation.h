#pragma once
// Turns a show model by a horizontal drag (first touch, else the mouse), against its slow idle
// spin and in proportion to the drag; with no movement it idles at 10 degrees per second.
#include "platform/Component.h"

class TouchRotation : public engine::Behaviour {
public:
    float speed = 10.0f;
    // Kept for the scenes that set them; turning does not use them.
    float cameraRotationSpeed = 5.0f;
    float perspectiveZoomSpeed = 0.5f;
    float orthoZoomSpeed = 0.5f;
    bool isZoom = false;

    void OnUpdate() override;
};

#pragma once
// A short shake of the scene's main camera (a bump, a crash).
#include "platform/Component.h"

class MainCamera : public engine::Behaviour {
public:
    // Up to 3 degrees about x and 5 about y, fading out over half a second, then back to rest.
    void ShakeCamera();
};

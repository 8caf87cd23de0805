#pragma once
// Holds game time still while its panel is up (the instructions, read before the first drive) and
// gives the time scale back when the panel goes, unless someone else changed it meanwhile.
#include "platform/Component.h"

class FreezeWhileShown : public engine::Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    float scaleBefore = 1.0f;
    bool holding = false;
};

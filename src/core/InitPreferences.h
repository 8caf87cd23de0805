#pragma once
#include "platform/Component.h"

// Writes the first-run defaults once per installation, on its first frame.
class InitPreferences : public engine::Behaviour {
public:
    void OnStart() override;
};

#pragma once
// The two looks of a settings button, kept for the scene; no code switches them.
#include <string>

#include "platform/Handle.h"
#include "platform/Ui.h"

class SettingsItem : public engine::Behaviour {
public:
    std::string normalSprite;
    std::string selectedSprite;
    engine::Handle<engine::Image> buttonImage;
};

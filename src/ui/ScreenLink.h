#pragma once
// A scene button that opens a screen no game handler opens (the car grid, the mode selection).
// It clicks like every menu button, then asks the screen manager.
#include "core/GameManager.h"
#include "platform/Component.h"

class ScreenLink : public engine::Behaviour {
public:
    SCREEN_NAME target = SCREEN_NAME::MAIN_MENU;
    void OnClick();
};

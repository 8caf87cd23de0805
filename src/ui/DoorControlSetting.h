#pragma once
// The settings panel's switch for working the bus doors by hand. The choice is a stored
// preference, so it holds for every drive until switched back.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class DoorControlSetting : public engine::Behaviour {
public:
    engine::Handle<engine::Toggle> toggle;

    static bool IsOn();

    void OnEnable() override;  // the switch shows what is stored
    void OnSwitch();
};

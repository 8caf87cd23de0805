#pragma once
// The driving HUD's speedometer: speed, gear and engine revs of the bus being driven, read from its
// vehicle controller every frame.
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class Speedometer : public engine::Behaviour {
public:
    engine::Handle<engine::Text> speedText;  // whole km/h, forwards or backwards
    engine::Handle<engine::Text> gearText;   // "R" reversing, else "D1", "D2", ...
    engine::Handle<engine::Text> rpmText;
    engine::Handle<engine::Image> rpmBar;  // fill: revs over the engine's limit

    void OnUpdate() override;
    static std::string GearText(int gear);
};

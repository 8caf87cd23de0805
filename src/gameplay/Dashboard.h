#pragma once
// The driver's-seat dashboard: speed, gear, and the lamps for the doors, the indicators and the
// headlights, read from the bus being driven every frame while it shows.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class Dashboard : public engine::Behaviour {
public:
    engine::Handle<engine::Text> speed;
    engine::Handle<engine::Text> gear;
    engine::Handle<engine::Image> doorLamp;
    engine::Handle<engine::Image> leftLamp;
    engine::Handle<engine::Image> rightLamp;
    engine::Handle<engine::Image> headLamp;

    void OnUpdate() override;
};

#pragma once
// The game's vehicle controller: the engine's driving model plus the steering scheme the game
// keeps in GameManager::controlsType (1 on-screen buttons, 2 tilt, 3 on-screen wheel).
#include "platform/Vehicle.h"

class BusController : public engine::VehicleController {
public:
    BusController() = default;
    explicit BusController(engine::VehicleSettings s) : engine::VehicleController(std::move(s)) {}

    int ControlType() const { return controlType; }
    // Sets the two steering switches for the scheme and writes it back into GameManager; any
    // value other than 1, 2 or 3 is stored but changes nothing else.
    void SetControlType(int value);

    // The engine's own set-up first, then the scheme last chosen in the settings or by the
    // controls button.
    void OnStart() override;

private:
    int controlType = 1;
};

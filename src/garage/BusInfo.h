#pragma once
// What the vehicle screens say about the bus on display: its name, labelled bars of its figures
// against the fleet (top speed, acceleration, handling, capacity), and for a bus that cannot be
// driven yet a greyed Play button and what unlocks it. Follows the showcase's model or the grid's
// chosen car every frame.
#include <array>
#include <string>
#include <vector>

#include "garage/VehicleStats.h"
#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class SelectionMenu;

class BusInfo : public engine::Behaviour {
public:
    enum class Follows { Showcase, Grid };
    Follows follows = Follows::Showcase;
    engine::Handle<SelectionMenu> showcase;

    // Per bus, in vehicle order (entry n - 1 for vehicle n).
    std::vector<std::string> names;
    std::vector<VehicleStats> stats;
    std::vector<std::string> unlockTexts;  // what makes a locked bus available

    engine::Handle<engine::Text> nameText;
    engine::Handle<engine::Text> unlockText;
    std::array<engine::Handle<engine::Image>, 4> bars;  // top speed, acceleration, handling, capacity
    engine::Handle<engine::Image> playButton;            // greyed while the bus is locked
    engine::Color playColor;

    void OnUpdate() override;
    // The vehicle number on display and whether the screen's own rule lets it be driven.
    int VehicleNumber() const;
    bool Available() const;
};

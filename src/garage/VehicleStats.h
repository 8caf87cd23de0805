#pragma once
// How the buses compare, for the menus' attribute bars: each figure is one of the bus's real
// physics figures from assets/vehicles.json divided by the best of the fleet, so the best bus fills
// its bar and the others show in proportion. A zero or missing figure reads 0.
//
//   topSpeed      topSpeedKmh
//   acceleration  peak engine power per tonne of mass
//   torque        peak of the torque curve
//   handling      steering lock at low speed against the wheelbase (a short bus turns tighter)
//   offRoad       suspension travel
//   capacity      body volume (length x width x height: a double decker carries more)
#include <vector>

#include "platform/VehicleSettings.h"

struct VehicleStats {
    float topSpeed = 0;
    float acceleration = 0;
    float torque = 0;
    float handling = 0;
    float offRoad = 0;
    float capacity = 0;

    // One entry per bus, in the order given; every value within 0..1.
    static std::vector<VehicleStats> Normalise(const std::vector<engine::VehicleSettings>& buses);
};

// Distance between the front and rear axles: the spread of the wheels along the bus.
float Wheelbase(const engine::VehicleSettings& bus);

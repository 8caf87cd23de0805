/*
 * Works out six raw figures per bus, finds the best of each over the whole list, then divides. It
 * takes two passes because the best is known only after the last bus. Figures travel by position,
 * so their order in RawFigures must match the fields of VehicleStats.
 */
#include "garage/VehicleStats.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr size_t kFigures = 6;

std::array<float, kFigures> RawFigures(const engine::VehicleSettings& bus)
{
    float peakTorque = 0;
    for (const auto& [rpm, nm] : bus.torqueCurve) peakTorque = std::max(peakTorque, nm);
    const float tonnes = bus.massKg / 1000.0f;
    // A wheelbase of 0, as for a bus without wheels, makes handling 0 below instead of dividing by
    // zero.
    const float wheelbase = Wheelbase(bus);
    const engine::Vector3 body = bus.chassisSize;
    return {
        bus.topSpeedKmh,
        tonnes > 0 ? bus.PeakPowerKw() / tonnes : 0,
        peakTorque,
        wheelbase > 0 ? bus.maxSteerLowSpeedDeg / wheelbase : 0,
        bus.suspensionTravel,
        body.x * body.y * body.z,
    };
}

}  // namespace

float Wheelbase(const engine::VehicleSettings& bus)
{
    if (bus.wheels.empty()) return 0;
    auto [front, rear] = std::minmax_element(bus.wheels.begin(), bus.wheels.end(),
                                             [](const auto& a, const auto& b) { return a.position.z < b.position.z; });
    // Wheels at z -3 and 2.5 give 5.5.
    return rear->position.z - front->position.z;
}

std::vector<VehicleStats> VehicleStats::Normalise(const std::vector<engine::VehicleSettings>& buses)
{
    std::vector<std::array<float, kFigures>> raw;
    std::array<float, kFigures> best{};
    for (const auto& bus : buses) {
        raw.push_back(RawFigures(bus));
        // Infinite or NaN figures are left out, so one bad bus cannot spoil the scale: speeds of
        // 80 and 100 still give 0.8 and 1.
        for (size_t i = 0; i < kFigures; ++i)
            if (std::isfinite(raw.back()[i])) best[i] = std::max(best[i], raw.back()[i]);
    }
    std::vector<VehicleStats> out;
    for (const auto& figures : raw) {
        std::array<float, kFigures> v{};
        for (size_t i = 0; i < kFigures; ++i)
            v[i] = best[i] > 0 && std::isfinite(figures[i]) ? std::clamp(figures[i] / best[i], 0.0f, 1.0f) : 0.0f;
        out.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    return out;
}

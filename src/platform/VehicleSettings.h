#pragma once
// One bus model: body, wheels, engine, gearbox, steering, brakes and doors, as assets/vehicles.json
// gives them. The vehicle's local frame: +X right, +Y up, +Z forward, origin on the ground under
// the middle of the body when the suspension hangs at its rest length.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Color.h"
#include "platform/Math.h"

namespace engine {

struct WheelSettings {
    std::string name;  // "FL", "RR2", ...
    Vector3 position;  // wheel centre at rest, vehicle frame
    bool steer = false;
    bool drive = false;
    bool handbrake = false;
};

struct VehicleSettings {
    std::string name;  // display name
    Color color;
    float massKg = 10000;
    Vector3 chassisSize{2.5f, 3.0f, 12.0f};  // width, height, length of the body box
    float groundClearance = 0.4f;           // from the ground to the underside of the body box
    Vector3 centerOfMass{0, 1.0f, 0};

    float wheelRadius = 0.5f;
    float suspensionRestLength = 0.3f;
    float suspensionStiffness = 30;  // per unit of chassis mass: N/m per kg
    float suspensionDamping = 4.5f;  // extension
    float suspensionCompression = 3.0f;
    float suspensionTravel = 0.25f;  // m
    float frictionSlip = 1.3f;
    float rollInfluence = 0.1f;  // 0: side forces act at the centre of mass's height (no body roll), 1: at the wheels' contact
    std::vector<WheelSettings> wheels;

    std::vector<std::pair<float, float>> torqueCurve;  // (rpm, Nm), rpm strictly increasing
    float idleRpm = 700;
    float maxRpm = 2600;
    std::vector<float> gearRatios;  // first gear first
    float reverseRatio = 3.5f;
    float finalDrive = 4.5f;
    float topSpeedKmh = 80;

    float maxSteerLowSpeedDeg = 30;   // up to kSteerFadeStartKmh
    float maxSteerHighSpeedDeg = 8;   // at top speed
    float brakeTorque = 8000;         // Nm per wheel, at full brake
    float handbrakeTorque = 10000;    // Nm per handbrake wheel

    std::vector<Vector3> doors;  // where passengers board: vehicle frame, at ground level beside the body

    // Peak of the torque curve times its rpm, in kW.
    float PeakPowerKw() const;
    // Engine torque at an rpm: linear between the curve's points, flat beyond its ends up to
    // maxRpm, nothing above it (the limiter).
    float TorqueAt(float rpm) const;
};

// Reads every entry of a vehicles file. On failure returns the message (naming the file, the entry
// and the field) and leaves out untouched; on success returns an empty string. Never throws.
std::string LoadVehicleSettings(const std::filesystem::path& file, std::vector<VehicleSettings>& out,
                                std::string_view shownName = "assets/vehicles.json");
std::string ParseVehicleSettings(std::string_view jsonText, std::vector<VehicleSettings>& out,
                                 std::string_view shownName = "assets/vehicles.json");

}  // namespace engine

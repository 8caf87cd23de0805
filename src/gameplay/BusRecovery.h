#pragma once
// Getting a bus back on the road: once it has been stuck (the pedals pressed, the bus not moving)
// or lying on its side or roof for stuckSeconds, the recover control (key R, the HUD's button)
// puts it on the nearest lane, facing along it, and takes timeCost off the countdown.
//
// The game knows no roads: the scene gives findLane, which returns the lane pose nearest a point.
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Ui.h"

namespace engine {
class RigidBody;
class VehicleController;
}  // namespace engine

struct LanePose {
    engine::Vector3 position;
    float headingDeg = 0;
};

class BusRecovery : public engine::Behaviour {
public:
    float stuckSeconds = 3;
    float timeCost = 10;          // whole seconds off the countdown (missions only)
    float stuckBelowKmh = 2;      // pedals pressed and slower than this: stuck
    float overturnedUpY = 0.5f;   // the roof's up axis lower than this: on its side or roof
    float noticeSeconds = 2.5f;
    std::function<bool(const engine::Vector3& near, LanePose& pose)> findLane;
    engine::Handle<engine::Text> notice;  // the HUD line that tells what the recovery cost

    int recoveries = 0;

    bool CanRecover() const { return troubleSeconds >= stuckSeconds; }
    float TroubleSeconds() const { return troubleSeconds; }
    // Does nothing unless CanRecover(); true when the bus was moved.
    bool Recover();
    // The HUD button: recovers whichever bus is being driven.
    static void RecoverPlayer();

    void OnEnable() override;
    void OnUpdate() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    bool InTrouble() const;
    bool DrivingAgain() const;

    engine::Handle<engine::VehicleController> controller;
    engine::Handle<engine::RigidBody> body;
    float troubleSeconds = 0;
};

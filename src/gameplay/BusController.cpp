/*
 * Turns the scheme number kept in GameManager into the driving model's two steering switches, both
 * at start-up and when the scheme is changed.
 */
#include "gameplay/BusController.h"

#include "core/GameManager.h"

void BusController::SetControlType(int value)
{
    controlType = value;
    switch (value) {
    case 3:
        useAccelerometerForSteering = false;
        useSteeringWheelForSteering = true;
        break;
    case 2:
        useAccelerometerForSteering = true;
        useSteeringWheelForSteering = false;
        break;
    case 1:
        useAccelerometerForSteering = false;
        useSteeringWheelForSteering = false;
        break;
    default: return;
    }
    GameManager::Instance().controlsType = value;
}

void BusController::OnStart()
{
    engine::VehicleController::OnStart();
    // A valid scheme is written straight back unchanged, so starting a bus never alters the stored
    // choice.
    SetControlType(GameManager::Instance().controlsType);
}

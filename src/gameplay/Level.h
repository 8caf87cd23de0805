#pragma once
// One mission laid out in the gameplay scene: spawn point, pickup point, destination and the group
// of waiting passengers, plus its time limit. After each boarding it checks who is still waiting
// and, once nobody is, sends the bus on to the destination.
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"

class Level : public engine::Behaviour {
public:
    float LevelTime = 0;  // whole seconds
    engine::Handle<engine::SceneObject> playerSpawningPoint;
    engine::Handle<engine::SceneObject> PickupPoint;
    engine::Handle<engine::SceneObject> Destination;
    std::vector<engine::Handle<engine::SceneObject>> Passengers;  // still waiting; filled by ResetCoins
    int TotalPassengers = 0;
    int RemainingPassengers = 0;  // after a check: how many are aboard

    void OnCreate() override;
    // Rebuilds Passengers from the children "Passengers" has now.
    void ResetCoins();
    // Started by the vehicle, on its own object, each time a passenger boards.
    engine::Routine CheckForMorePassengers();

private:
    engine::SceneObject* PassengerGroup() const;
};

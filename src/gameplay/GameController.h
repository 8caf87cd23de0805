#pragma once
// The gameplay scene's conductor: when the scene starts it activates the vehicle and the level
// that GameManager names, places the vehicle, aims the arrow and the camera and starts the
// countdown. ChangeCar swaps to the next vehicle in place.
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

class Level;

class Player;

class GameController : public engine::Behaviour {
public:
    std::vector<engine::Handle<Level>> levels;                  // entry n - 1 is level n; all start inactive
    std::vector<engine::Handle<engine::SceneObject>> vehicles;  // entry n - 1 is vehicle n; all start inactive
    engine::Handle<engine::SceneObject> freeRidePoint;

    void OnCreate() override;
    void OnStart() override;
    void ChangeCar();

private:
    // Activates the bus and gives back its Player (none if it has none); the camera follows it.
    Player* Activate(engine::SceneObject& vehicle);
};

#pragma once
// Where the driver is going: the stop the guidance arrow points at, by name, with the distance to
// it, and while passengers walk to the bus, how many are aboard ("Boarding 2/8").
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

class GameController;

class TargetReadout : public engine::Behaviour {
public:
    engine::Handle<GameController> controller;
    engine::Handle<engine::SceneObject> targetGroup;  // shown while the arrow points at a stop
    engine::Handle<engine::Text> targetText;
    engine::Handle<engine::Text> distanceText;
    engine::Handle<engine::SceneObject> boardingGroup;  // shown while passengers board
    engine::Handle<engine::Text> boardingText;

    void OnUpdate() override;
    static std::string DistanceText(float metres);
};

#pragma once
// Sets the HUD up for what is being driven before its first frame is drawn: a mission's clock shows
// the chosen level's full time (the countdown writes its label only from its first tick on), a free
// ride has no clock at all, and the instructions speak of the one or the other.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

class GameController;

class MissionBrief : public engine::Behaviour {
public:
    engine::Handle<GameController> controller;
    engine::Handle<engine::Text> countdown;
    std::vector<engine::Handle<engine::SceneObject>> clockParts;  // hidden in a free ride
    engine::Handle<engine::Text> instructions;
    std::string missionText, freeRideText;

    void OnStart() override;
    // The level the controller will set up, or none when the scene has no levels.
    static const class Level* ChosenLevel(const GameController& controller);
};

#pragma once
// The simple flow's first scene: reads (or on the first run creates) the save file, waits waitTime
// seconds of game time, then loads nextScene.
#include "core/GameManager.h"
#include "platform/Component.h"
#include "platform/Routine.h"

class GMF_SplashScreen : public engine::Behaviour {
public:
    Scenes nextScene = Scenes::SplashScreen;
    float waitTime = 0;

    void OnStart() override;

private:
    void InitGame();
    engine::Routine LoadNextScene();
};

#pragma once
// The simple flow's level grid: one button per level under levelsObject, named "1", "2", ...;
// enables the playable ones (and, when locked, only those the save file has unlocked); a click
// stores the level in GameManager and loads nextScene behind a loading screen, or, with
// useNextButton, only selects it for the next button.
#include <memory>
#include <vector>

#include "core/GameManager.h"
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

class GMF_LevelSelection : public engine::Behaviour {
public:
    Scenes nextScene = Scenes::SplashScreen;
    Scenes previousScene = Scenes::SplashScreen;
    bool locked = false;
    bool useNextButton = false;
    int playableLevels = 1;
    engine::Handle<engine::SceneObject> loadingScreen;
    engine::Handle<engine::SceneObject> levelsObject;
    engine::Handle<engine::SceneObject> nextButton;
    engine::Handle<engine::Slider> loadingSlider;
    engine::Handle<engine::AudioSource> buttonClick;

    void OnStart() override;
    void OnUpdate() override;

    void Back();
    void Next();
    void PlayLevel(int level);

private:
    void InitGame();
    void InitLevelSelection();
    void InitLevelButtons();
    void LockLevels();
    void LoadLevel();
    engine::Routine StartLoading();

    std::vector<engine::Handle<engine::Button>> levelButtons;
    std::shared_ptr<engine::LoadOperation> async;
};

#pragma once
// The simple flow's vehicle picker: pages through three vehicles, fills four attribute bars for the
// one shown, and loads nextScene behind a loading screen. It only displays: the vehicle shown is
// handed to nobody.
#include <memory>
#include <vector>

#include "core/GameManager.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

struct PlayerAttributes {
    engine::Handle<engine::SceneObject> player;
    float torqueV = 0;
    float accelerationV = 0;
    float handlingV = 0;
    float offRoadV = 0;
};

class GMF_PlayerSelection : public engine::Behaviour {
public:
    Scenes nextScene = Scenes::SplashScreen;
    Scenes previousScene = Scenes::SplashScreen;
    std::vector<PlayerAttributes> playerAttributeObj;
    std::vector<engine::Handle<engine::SceneObject>> Players;
    engine::Handle<engine::Image> torque;
    engine::Handle<engine::Image> acceleration;
    engine::Handle<engine::Image> handling;
    engine::Handle<engine::Image> offRoad;
    engine::Handle<engine::Button> leftNavButton;
    engine::Handle<engine::Button> rightNavButton;
    engine::Handle<engine::Slider> loadingSlider;
    engine::Handle<engine::SceneObject> loadingScreen;

    void OnStart() override;
    void OnUpdate() override;

    void LeftNav();
    void RightNav();
    void NextButton();
    void Attribute(float torqueValue, float accelerationValue, float handlingValue, float offRoadValue);

    // The entry shown, for the scene's display of it.
    int ShownIndex() const { return navCount; }

private:
    void INIT();
    void HideNavButtons();
    void LoadLevel();
    engine::Routine StartLoading();
    void ShowAttributes();

    std::shared_ptr<engine::LoadOperation> async;
    int navCount = 0;
};

#pragma once
// The menu scene's first screen: missions or free ride (both through the vehicle showcase), the
// settings panel toggled in place, the store pages, and quitting.
#include "platform/Handle.h"
#include "platform/SceneObject.h"
#include "ui/UIScreen.h"

class MainMenu : public UIScreen {
public:
    engine::Handle<engine::SceneObject> titleImage;
    engine::Handle<engine::SceneObject> settingsObject;
    engine::Handle<engine::SceneObject> gdprscene;

    void OnStart() override;

    void OnPlayButton();
    void OnFreeRideButton();
    void OnMoreGamesbutton();
    void OnRateUsButton();
    void OnExitButton();
    void OnSettingsButton();
};

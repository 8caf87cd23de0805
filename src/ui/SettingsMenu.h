#pragma once
// The settings panel, toggled in place over the main menu (not a screen of the screen manager):
// sound and music switches, three steering schemes and three difficulty modes. Choices live in
// GameManager and the engine's audio pause only, never in stored preferences.
#include <array>

#include "platform/Handle.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

class SettingsMenu : public engine::Behaviour {
public:
    std::array<engine::Handle<engine::SceneObject>, 3> ModeIndicater;
    std::array<engine::Handle<engine::SceneObject>, 3> ControlIndicater;
    engine::Handle<engine::Text> controllerText, modeText;
    engine::Handle<engine::Toggle> Sound, Music;
    engine::Handle<engine::Text> soundText, musicText;
    int modeNumber = 1;
    int controllerNumber = 1;

    void OnStart() override;

    void OnSoundIndicatorButton();
    void OnMusicIndicatorButton();
    void OnControlsIndicatorButton(int num);
    void OnModeIndicatorButton(int num);
    void OnMenuButton();
    void OnBackButton();
};

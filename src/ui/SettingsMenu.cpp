#include "ui/SettingsMenu.h"

#include "core/GameManager.h"
#include "platform/Audio.h"
#include "ui/ShowScreen.h"

namespace {
// Marks of the other choices go off first, in index order, then the chosen one comes on.
void Mark(std::array<engine::Handle<engine::SceneObject>, 3>& marks, int num)
{
    if (num < 1 || num > 3) return;
    for (int i = 0; i < 3; ++i)
        if (i != num - 1)
            if (engine::SceneObject* m = marks[static_cast<size_t>(i)].Get()) m->SetActive(false);
    if (engine::SceneObject* m = marks[static_cast<size_t>(num - 1)].Get()) m->SetActive(true);
}
}  // namespace

// The first opening after a scene load marks choice 1 of each row whatever GameManager holds:
// the panel does not read the settings back.
void SettingsMenu::OnStart()
{
    if (engine::SceneObject* m = ModeIndicater[0].Get()) m->SetActive(true);
    if (engine::SceneObject* m = ControlIndicater[0].Get()) m->SetActive(true);
}

void SettingsMenu::OnSoundIndicatorButton()
{
    GameManager& gm = GameManager::Instance();
    gm.PlayButtonSound();
    if (gm.isSound) {
        if (engine::Toggle* t = Sound.Get()) t->SetIsOn(false);
        gm.isSound = false;
    } else {
        if (engine::Toggle* t = Sound.Get()) t->SetIsOn(true);
        gm.isSound = true;
    }
    // A sound switch that silences nothing would be a switch that lies: off, the game's effects
    // (clicks, engine, doors, crashes) go quiet; the music has its own switch.
    engine::Audio::SetEffectsMuted(!gm.isSound);
}

void SettingsMenu::OnMusicIndicatorButton()
{
    GameManager::Instance().PlayButtonSound();
    if (engine::Audio::IsPaused()) {
        if (engine::Toggle* t = Music.Get()) t->SetIsOn(true);
        engine::Audio::SetPaused(false);
    } else {
        if (engine::Toggle* t = Music.Get()) t->SetIsOn(false);
        engine::Audio::SetPaused(true);
    }
}

void SettingsMenu::OnControlsIndicatorButton(int num)
{
    GameManager::Instance().PlayButtonSound();
    Mark(ControlIndicater, num);
    GameManager::Instance().controlsType = num;
}

void SettingsMenu::OnModeIndicatorButton(int num)
{
    GameManager::Instance().PlayButtonSound();
    Mark(ModeIndicater, num);
    GameManager::Instance().mode = num;
}

void SettingsMenu::OnMenuButton()
{
    GameManager::Instance().PlayButtonSound();
    object().SetActive(false);
}

void SettingsMenu::OnBackButton()
{
    GameManager::Instance().PlayButtonSound();
    ShowScreen(SCREEN_NAME::MAIN_MENU);
}

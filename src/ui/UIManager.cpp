#include "ui/UIManager.h"

#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "ui/UIScreen.h"

void UIManager::OnCreate()
{
    GameManager::UI = this;
    CurrentScreen = SCREEN_NAME::MAIN_MENU;
    LastScreen = SCREEN_NAME::MAIN_MENU;
}

void UIManager::OnStart()
{
    if (engine::SceneManager::GetActiveScene().buildIndex == 1)
        if (UIManager* ui = GameManager::UI.Get()) ui->Show(SCREEN_NAME::MAIN_MENU);
}

UIScreen* UIManager::GetUI(SCREEN_NAME sName) const
{
    for (const auto& screen : UI_LIST)
        if (UIScreen* s = screen.Get(); s && s->Name == sName) return s;
    return nullptr;
}

void UIManager::Show(SCREEN_NAME sName)
{
    engine::Log::Info(ToString(sName));
    UIScreen* next = GetUI(sName);
    if (!next) {
        // The game never asks for a screen its scene lacks; ignore such a request entirely.
        engine::Log::Error("No screen panel named " + std::string(ToString(sName)) + " in this scene");
        return;
    }
    LastScreen = CurrentScreen;
    CurrentScreen = next->Name;
    if (UIScreen* previous = GetUI(LastScreen)) previous->HideScreen();
    engine::SceneObject& panel = next->object();
    // A tweened panel that is still up (sliding out, or the current screen shown again) would not
    // be enabled by activating it: take it down and up again so it slides in as a fresh showing.
    if (panel.activeSelf() && next->tweenBehaviour()) panel.SetActive(false);
    panel.SetActive(true);
}

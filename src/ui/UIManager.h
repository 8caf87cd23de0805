#pragma once
// Shows one screen panel at a time; each scene with screens has one, registered as GameManager::UI.
#include <vector>

#include "core/GameManager.h"
#include "platform/Component.h"
#include "platform/Handle.h"

class UIScreen;

class UIManager : public engine::Behaviour {
public:
    std::vector<engine::Handle<UIScreen>> UI_LIST;  // assigned by the scene builder
    SCREEN_NAME CurrentScreen = SCREEN_NAME::MAIN_MENU;
    SCREEN_NAME LastScreen = SCREEN_NAME::MAIN_MENU;

    void OnCreate() override;
    void OnStart() override;
    void Show(SCREEN_NAME sName);
    UIScreen* GetUI(SCREEN_NAME sName) const;
};

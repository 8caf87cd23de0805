#pragma once
// Screens switch only through the scene's screen manager; a scene without one switches nothing.
#include "core/GameManager.h"
#include "ui/UIManager.h"

inline void ShowScreen(SCREEN_NAME name)
{
    if (UIManager* ui = GameManager::UI.Get()) ui->Show(name);
}

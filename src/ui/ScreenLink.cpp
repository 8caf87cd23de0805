/*
 * Plays the click, then shows whichever screen target names.
 */
#include "ui/ScreenLink.h"

#include "ui/ShowScreen.h"

void ScreenLink::OnClick()
{
    GameManager::Instance().PlayButtonSound();
    ShowScreen(target);
}

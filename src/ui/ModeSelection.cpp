/*
 * Stores the chosen mode in GameManager, then asks for the next screen: free ride goes directly to
 * loading, missions go through level selection first. Going back leaves GameMode as it was.
 */
#include "ui/ModeSelection.h"

#include "ui/ShowScreen.h"

void ModeSelection::OnEnable()
{
    // The base call starts the panel's show animation, or freezes time if the panel asks for it.
    UIScreen::OnEnable();
    GameManager& gm = GameManager::Instance();
    // Cycles 1..6, 0, 1, ... over the visits; nothing reads it yet.
    if (gm.interstitialAdCounter < 6) ++gm.interstitialAdCounter;
    else gm.interstitialAdCounter = 0;
}

void ModeSelection::OnFreeRideButton()
{
    GameManager::Instance().PlayButtonSound();
    GameManager::Instance().GameMode = GAME_MODE::FREE_RIDE;
    ShowScreen(SCREEN_NAME::LOADING);
}

void ModeSelection::OnMissionButton()
{
    GameManager::Instance().PlayButtonSound();
    GameManager::Instance().GameMode = GAME_MODE::LEVELS;
    ShowScreen(SCREEN_NAME::LEVEL_SELECTION);
}

void ModeSelection::OnBackButton()
{
    GameManager::Instance().PlayButtonSound();
    ShowScreen(SCREEN_NAME::SELECTION_MENU);
}

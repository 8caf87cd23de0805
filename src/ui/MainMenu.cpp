/*
 * Turns each menu button into a click sound and one action. Play and free ride open the same
 * selection screen and differ only in the GameMode set beforehand; the store buttons build market
 * links from the build settings.
 */
#include "ui/MainMenu.h"

#include "core/AppConstants.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/Preferences.h"
#include "ui/ShowScreen.h"

void MainMenu::OnStart()
{
    // Consent given in an earlier run: the consent panel stays away. Otherwise it stays as placed.
    if (engine::Preferences::GetInt(AppConstants::GDPR, 0) == 1)
        if (engine::SceneObject* panel = gdprscene.Get()) panel->SetActive(false);
}

void MainMenu::OnPlayButton()
{
    GameManager::Instance().PlayButtonSound();
    GameManager::Instance().GameMode = GAME_MODE::LEVELS;
    ShowScreen(SCREEN_NAME::SELECTION_MENU);
}

void MainMenu::OnFreeRideButton()
{
    GameManager::Instance().PlayButtonSound();
    GameManager::Instance().GameMode = GAME_MODE::FREE_RIDE;
    ShowScreen(SCREEN_NAME::SELECTION_MENU);
}

void MainMenu::OnMoreGamesbutton()
{
    GameManager::Instance().PlayButtonSound();
    // Encoded so that a space or an ampersand in the publisher name stays part of the search term.
    engine::Application::OpenUrl("market://search?q=pub:" + engine::Application::UrlEncode(engine::BuildSettings::Get().publisherName));
}

void MainMenu::OnRateUsButton()
{
    GameManager::Instance().PlayButtonSound();
    engine::Application::OpenUrl("market://details?id=" + engine::Application::UrlEncode(engine::BuildSettings::Get().storeApplicationId));
}

void MainMenu::OnExitButton()
{
    GameManager::Instance().PlayButtonSound();
    engine::Application::Quit();
}

void MainMenu::OnSettingsButton()
{
    GameManager::Instance().PlayButtonSound();
    // activeInHierarchy counts the parents too: a panel switched on under an inactive parent reads
    // as hidden, so it is set active, not switched off.
    if (engine::SceneObject* panel = settingsObject.Get()) panel->SetActive(!panel->activeInHierarchy());
}

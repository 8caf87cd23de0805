/*
 * Connects the menu's actions to scene loading, the store page and quitting, after start-up has
 * reloaded the save record. The back key only opens the exit dialog; the application quits through
 * Exit alone.
 */
#include "save/GMF_MainMenu.h"

#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "save/FlowScene.h"

void GMF_MainMenu::OnStart() { InitGame(); }

void GMF_MainMenu::InitGame() { flow::StartUp(); }

void GMF_MainMenu::OnUpdate()
{
    if (flow::BackKeyHeld())
        if (engine::SceneObject* dialog = exitDialogBox.Get()) dialog->SetActive(true);
}

void GMF_MainMenu::Play() { flow::Load(nextScene); }

std::string GMF_MainMenu::RatePage(const std::string& applicationId)
{
    // The id is appended as it stands, with no separator or escaping, so the configured address
    // must end exactly where the id begins.
    return engine::BuildSettings::Get().storeWebDetailsUrl + applicationId;
}

// The address is opened only through the allow-listed opener, which never runs a shell.
void GMF_MainMenu::RateUs() { engine::Application::OpenUrl(RatePage(applicationId)); }

void GMF_MainMenu::Exit() { engine::Application::Quit(); }

void GMF_MainMenu::MoreGames() {}

void GMF_MainMenu::HelpScreen()
{
    if (engine::SceneObject* panel = helpScreen.Get()) panel->SetActive(true);
}

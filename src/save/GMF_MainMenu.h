#pragma once
// The simple flow's main menu: Play, the rate page, a help panel and quitting; on the phone the
// back key brings up the exit dialog.
#include <string>

#include "core/GameManager.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

class GMF_MainMenu : public engine::Behaviour {
public:
    Scenes nextScene = Scenes::SplashScreen;
    engine::Handle<engine::SceneObject> exitDialogBox;
    engine::Handle<engine::SceneObject> helpScreen;
    // The rate page's application id; the scene takes it from the build's settings.
    std::string applicationId;

    void OnStart() override;
    void OnUpdate() override;

    void Play();
    void RateUs();
    void Exit();
    void MoreGames();
    void HelpScreen();

    // The store's web page for an application id.
    static std::string RatePage(const std::string& applicationId);

private:
    void InitGame();
};

/*
 * Lets an animation found on the panel's object at creation run its showing and hiding; a panel
 * without one is switched off directly. The button handlers set the time scale back to 1, since a
 * shown panel may have stopped it.
 */
#include "ui/UIScreen.h"

#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "ui/UIManager.h"

using engine::Time;

void UIScreen::OnCreate()
{
    tween = nullptr;
    tweenOwner.Reset();
    for (const auto& c : object().Components())
        if (auto* t = dynamic_cast<IPanelTween*>(c.get())) {
            // The raw pointer cannot tell when its component is gone; the handle kept beside it
            // can, and tweenBehaviour() checks that first.
            tween = t;
            tweenOwner = c.get();
            break;
        }
}

void UIScreen::OnEnable()
{
    // With an animation, freezing is left to it: stopping time here would hold a slide that runs
    // in scaled time.
    if (IPanelTween* t = tweenBehaviour())
        t->Show();
    else if (isTimeScaleSetZero)
        Time::scale = 0;
}

void UIScreen::HideScreen()
{
    if (IPanelTween* t = tweenBehaviour())
        t->Hide();
    else
        object().SetActive(false);
}

void UIScreen::OnMenuButton()
{
    Time::scale = 1;
    GameManager::Instance().PlayButtonSound();
    GameManager::Instance().gameStatus = GAME_STATUS::BEGIN;
    engine::SceneManager::Load(engine::SceneManager::GetActiveScene().buildIndex - 1);
}

void UIScreen::OnRestartButton()
{
    Time::scale = 1;
    GameManager::Instance().PlayButtonSound();
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    engine::SceneManager::Load(engine::SceneManager::GetActiveScene().buildIndex);
}

void UIScreen::OnResumeButton()
{
    GameManager::Instance().PlayButtonSound();
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    Time::scale = 1;
    if (UIManager* ui = GameManager::UI.Get()) ui->Show(SCREEN_NAME::GAME_PLAY);
}

#pragma once
// Base of every screen panel. The screen manager shows one panel at a time through these.
#include "core/GameManager.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "ui/IPanelTween.h"

class UIScreen : public engine::Behaviour {
public:
    SCREEN_NAME Name = SCREEN_NAME::MAIN_MENU;
    IPanelTween* tweenBehaviour() const { return tweenOwner ? tween : nullptr; }
    bool isTimeScaleSetZero = false;

    void OnCreate() override;
    // Subclasses override and call this first.
    void OnEnable() override;

    void HideScreen();
    virtual void OnMenuButton();
    virtual void OnRestartButton();
    virtual void OnResumeButton();

private:
    IPanelTween* tween = nullptr;
    engine::Handle<engine::Component> tweenOwner;
};

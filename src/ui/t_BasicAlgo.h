#pragma once
// The slide (or turn, or scale) of a screen panel: in from fromValue to toValue when the screen
// manager shows the panel, out to hideValue when it hides it. The panel deactivates itself at the
// end of the way out, and freezes game time at the end of the way in when its screen asks for it.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Tween.h"
#include "ui/IPanelTween.h"

enum class t_TYPE { TRANSLATE = 0, ROTATE = 1, SCALE = 2 };

class t_BasicAlgo : public engine::Behaviour, public IPanelTween {
public:
    t_BasicAlgo();

    t_TYPE tweenType = t_TYPE::TRANSLATE;
    engine::Vector3 toValue{0, 0, 0};
    engine::Vector3 fromValue{-2500, 0, 0};
    engine::Vector3 hideValue{2500, 0, 0};
    engine::EaseType easeType = engine::EaseType::Linear;
    float time = 0.5f;

    void Show() override;
    void Hide() override;
    void CallBack_Show() override;
    void CallBack_Hide() override;
    void UpdateToValue(engine::Vector3 value);

private:
    void RegisterMessages();
    engine::Handle<engine::TweenRunner> StartTween(const engine::Vector3& from, const engine::Vector3& to,
                                                   const char* completion);
    engine::Handle<engine::TweenRunner> slideOut;
};

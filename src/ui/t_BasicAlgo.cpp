#include "ui/t_BasicAlgo.h"

#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "ui/UIScreen.h"

// The tween calls back by message name, and the screen may show its panel in the same activation
// step that creates this behaviour: the handlers must exist from construction on.
// (A copy made by Clone gets the table through Component's copy.)
t_BasicAlgo::t_BasicAlgo() { RegisterMessages(); }

void t_BasicAlgo::RegisterMessages()
{
    OnMessage("UpdateToValue", &t_BasicAlgo::UpdateToValue);
    OnMessage("CallBack_Show", &t_BasicAlgo::CallBack_Show);
    OnMessage("CallBack_Hide", &t_BasicAlgo::CallBack_Hide);
}

engine::Handle<engine::TweenRunner> t_BasicAlgo::StartTween(const engine::Vector3& from, const engine::Vector3& to,
                                                           const char* completion)
{
    return engine::Tween::ValueTo(object(), {.from = from,
                                      .to = to,
                                      .duration = time,
                                      .ease = easeType,
                                      .loop = engine::LoopType::None,
                                      .onUpdateMessage = "UpdateToValue",
                                      .onCompleteTarget = &object(),
                                      .onCompleteMessage = completion});
}

void t_BasicAlgo::Show()
{
    // Shown again before its slide-out ended: the end of that slide-out would deactivate the panel
    // the player has just asked for, so it stops where it is.
    if (engine::TweenRunner* out = slideOut.Get()) scene().Destroy(*out);
    slideOut.Reset();
    StartTween(fromValue, toValue, "CallBack_Show");
}

void t_BasicAlgo::Hide() { slideOut = StartTween(toValue, hideValue, "CallBack_Hide"); }

void t_BasicAlgo::UpdateToValue(engine::Vector3 value)
{
    engine::Transform& rect = transform();
    switch (tweenType) {
    case t_TYPE::TRANSLATE: rect.localPosition = value; break;
    case t_TYPE::ROTATE: rect.localRotation = engine::Quaternion::Euler(value); break;
    case t_TYPE::SCALE: rect.localScale = value; break;
    }
}

void t_BasicAlgo::CallBack_Show()
{
    // Freezing only now lets the panel finish sliding in: the tween itself runs in scaled time.
    if (UIScreen* screen = object().GetComponent<UIScreen>(); screen && screen->isTimeScaleSetZero)
        engine::Time::scale = 0;
}

void t_BasicAlgo::CallBack_Hide() { object().SetActive(false); }

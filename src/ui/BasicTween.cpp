/*
 * Runs a tween that reports back by message name: each new value arrives in UpdateToValue and is
 * written to the transform, and the end arrives in StartTween_CallBack, which passes a message on
 * to another object. The runner's handle is kept so that a timed cut-off can remove it.
 */
#include "ui/BasicTween.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"

BasicTween::BasicTween()
{
    // Both names must match the strings StartTween hands to the tween, or its values and its end
    // reach no handler.
    OnMessage("UpdateToValue", &BasicTween::UpdateToValue);
    OnMessage("StartTween_CallBack", &BasicTween::StartTween_CallBack);
}

void BasicTween::OnStart()
{
    if (startOnAwake) StartTween();
    // The countdown begins here, not with the tween: with destructionTime 5, a tween started at
    // second 3 gets two seconds at most.
    if (destroyAutomatically) Schedule("AutomaticallyDestroy", destructionTime, [this] { AutomaticallyDestroy(); });
}

void BasicTween::StartTween()
{
    tweenBehaviour = engine::Tween::ValueTo(object(), {.from = fromValue,
                                                       .to = toValue,
                                                       .duration = tweeningTime,
                                                       .ease = easeType,
                                                       .loop = loopType,
                                                       .onUpdateMessage = "UpdateToValue",
                                                       .onCompleteTarget = &object(),
                                                       .onCompleteMessage = "StartTween_CallBack"});
}

// Removing the running tween stops it where it is; the object itself stays.
void BasicTween::AutomaticallyDestroy()
{
    if (engine::TweenRunner* runner = tweenBehaviour.Get()) scene().Destroy(*runner);
}

void ApplyTweenValue(engine::Transform& t, TWEEN_TYPE kind, bool isLocal, const engine::Vector3& value)
{
    switch (kind) {
    case TWEEN_TYPE::TRANSLATE:
        if (isLocal) t.localPosition = value;
        else t.SetPosition(value);
        break;
    case TWEEN_TYPE::ROTATE:
        if (isLocal) t.SetLocalEulerAngles(value);
        else t.SetEulerAngles(value);
        break;
    // Scale is written locally whichever way isLocal is set.
    case TWEEN_TYPE::SCALE: t.localScale = value; break;
    }
}

void BasicTween::UpdateToValue(engine::Vector3 newValue) { ApplyTweenValue(transform(), tweenType, isLocal, newValue); }

void BasicTween::StartTween_CallBack()
{
    if (engine::SceneObject* target = callBackTargetObject.Get()) target->SendMessage(callBackMessageName);
}

#include "ui/BasicTween.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"

BasicTween::BasicTween()
{
    OnMessage("UpdateToValue", &BasicTween::UpdateToValue);
    OnMessage("StartTween_CallBack", &BasicTween::StartTween_CallBack);
}

void BasicTween::OnStart()
{
    if (startOnAwake) StartTween();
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

void BasicTween::UpdateToValue(engine::Vector3 newValue)
{
    engine::Transform& t = transform();
    switch (tweenType) {
    case TWEEN_TYPE::TRANSLATE:
        if (isLocal) t.localPosition = newValue;
        else t.SetPosition(newValue);
        break;
    case TWEEN_TYPE::ROTATE:
        if (isLocal) t.SetLocalEulerAngles(newValue);
        else t.SetEulerAngles(newValue);
        break;
    case TWEEN_TYPE::SCALE: t.localScale = newValue; break;
    }
}

void BasicTween::StartTween_CallBack()
{
    if (engine::SceneObject* target = callBackTargetObject.Get()) target->SendMessage(callBackMessageName);
}

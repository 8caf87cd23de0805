#pragma once
// A one-shot (or looping) tween of an object's position, rotation or scale, optionally started on
// its first frame and optionally cut short after destructionTime, with a completion message to
// another object.
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Tween.h"

enum class TWEEN_TYPE { TRANSLATE = 0, ROTATE = 1, SCALE = 2 };

namespace engine {
class Transform;
}

// Puts a tweened value where the kind says: position, Euler angles (degrees) or local scale.
void ApplyTweenValue(engine::Transform& t, TWEEN_TYPE kind, bool isLocal, const engine::Vector3& value);

class BasicTween : public engine::Behaviour {
public:
    BasicTween();

    TWEEN_TYPE tweenType = TWEEN_TYPE::TRANSLATE;
    engine::Vector3 toValue{0, 0, 0};
    engine::Vector3 fromValue{0, 0, 0};
    engine::EaseType easeType = engine::EaseType::Linear;
    engine::LoopType loopType = engine::LoopType::None;
    bool isLocal = false;
    float tweeningTime = 0.5f;
    std::string callBackMessageName;
    engine::Handle<engine::SceneObject> callBackTargetObject;
    bool startOnAwake = false;
    bool destroyAutomatically = false;
    float destructionTime = 5.0f;
    engine::Handle<engine::TweenRunner> tweenBehaviour;

    void OnStart() override;
    void StartTween();
    void UpdateToValue(engine::Vector3 newValue);
    void StartTween_CallBack();

private:
    void AutomaticallyDestroy();
};

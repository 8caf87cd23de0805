#pragma once
// The level strip: ten level buttons on a strip that moves one page of 960 units per swipe with a
// short tween. A level starts only when it is unlocked (stored "LEVEL" at or above it). The strip
// stays within its pages: no move right of the first page, none left of the last.
#include <string>

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"
#include "ui/BasicTween.h"
#include "ui/UIScreen.h"

class LevelSelection : public UIScreen {
public:
    using TWEEN_TYPE = ::TWEEN_TYPE;

    LevelSelection();

    engine::Handle<engine::SceneObject> mainObject;  // the strip that holds the level buttons
    TWEEN_TYPE tweenType = TWEEN_TYPE::TRANSLATE;
    engine::Vector3 toValue{0, 0, 0};
    engine::Vector3 fromValue{0, 0, 0};
    engine::EaseType easeType = engine::EaseType::Linear;
    engine::LoopType loopType = engine::LoopType::None;
    bool isLocal = false;
    float tweeningTime = 0.5f;
    std::string callBackMessageName;
    engine::Handle<engine::SceneObject> callBackTargetObject;
    bool isReady = true;
    int swipeNumber = 0;  // pages moved left of the first one
    int pageCount = 10;
    static constexpr float kPageWidth = 960.0f;

    void OnEnable() override;

    void OnLevelButton(int level);
    void OnBackButton();
    void SwipeLeft();
    void SwipeRight();
    void StartTween();
    void UpdateToValue(engine::Vector3 newValue);
    void StartTween_CallBack();

private:
    void MovePage(float dx);
};

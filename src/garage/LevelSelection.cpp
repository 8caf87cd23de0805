/*
 * Starts unlocked levels and moves the strip a page at a time. A swipe sets the two end points,
 * starts a tween and changes swipeNumber at once; the steps come back through UpdateToValue, and
 * the end arrives as a message that sets isReady again. Swipes made while isReady is false are
 * dropped, not queued.
 */
#include "garage/LevelSelection.h"

#include "core/AppConstants.h"
#include "platform/Preferences.h"
#include "ui/BasicTween.h"
#include "ui/ShowScreen.h"

// The name must match the onCompleteMessage given in StartTween; otherwise isReady would stay
// false after the first move.
LevelSelection::LevelSelection() { OnMessage("StartTween_CallBack", &LevelSelection::StartTween_CallBack); }

void LevelSelection::OnEnable() { UIScreen::OnEnable(); }

void LevelSelection::OnLevelButton(int level)
{
    GameManager& gm = GameManager::Instance();
    gm.PlayButtonSound();
    if (level > prefs::UnlockedLevel()) return;  // locked: the click only
    gm.currentLevel = level;
    ShowScreen(SCREEN_NAME::LOADING);
}

void LevelSelection::OnBackButton()
{
    GameManager::Instance().PlayButtonSound();
    ShowScreen(SCREEN_NAME::SELECTION_MENU);
}

void LevelSelection::MovePage(float dx)
{
    engine::SceneObject* strip = mainObject.Get();
    if (!strip) return;
    const engine::Vector3 at = strip->transform.localPosition;
    fromValue = at;
    toValue = {at.x + dx, at.y, at.z};
    StartTween();
}

void LevelSelection::SwipeLeft()
{
    // With 10 pages swipeNumber stops at 9, nine moves of 960 or 8640 units from the first page.
    if (swipeNumber >= pageCount - 1 || !isReady) return;
    MovePage(-kPageWidth);
    ++swipeNumber;
}

void LevelSelection::SwipeRight()
{
    if (swipeNumber <= 0 || !isReady) return;
    MovePage(kPageWidth);
    --swipeNumber;
}

void LevelSelection::StartTween()
{
    isReady = false;
    // The steps come back through a function, not the "UpdateToValue" message: the panel's own
    // slide (t_BasicAlgo) runs on this object too and answers that message, so the strip and
    // the panel would drive each other.
    engine::Handle<LevelSelection> self = this;
    engine::Tween::ValueTo(object(), {.from = fromValue,
                                      .to = toValue,
                                      .duration = tweeningTime,
                                      .ease = easeType,
                                      .loop = loopType,
                                      .onUpdate = [self](const engine::Vector3& v) {
                                          // The handle is looked up at each step, so a step that
                                          // comes after the screen is gone does nothing.
                                          if (LevelSelection* s = self.Get()) s->UpdateToValue(v);
                                      },
                                      .onCompleteTarget = &object(),
                                      .onCompleteMessage = "StartTween_CallBack"});
}

void LevelSelection::UpdateToValue(engine::Vector3 newValue)
{
    engine::SceneObject* strip = mainObject.Get();
    if (!strip) return;
    ApplyTweenValue(strip->transform, tweenType, isLocal, newValue);
}

void LevelSelection::StartTween_CallBack()
{
    // Set before the message goes out, so a receiver that swipes at once is not refused.
    isReady = true;
    if (engine::SceneObject* target = callBackTargetObject.Get()) target->SendMessage(callBackMessageName);
}

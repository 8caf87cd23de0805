/*
 * Listens for swipes while enabled and sorts each movement by its longer axis; vertical ones
 * change the label only.
 */
#include "garage/LevelSwipeInput.h"

#include <cmath>

#include "garage/LevelSelection.h"
#include "platform/Scene.h"
#include "platform/Swipe.h"

void LevelSwipeInput::OnEnable()
{
    engine::Handle<LevelSwipeInput> self = this;
    listener = engine::Swipe::AddListener([self](const engine::Vector2& movement) {
        if (LevelSwipeInput* s = self.Get()) s->OnSwipe(movement);
    });
}

void LevelSwipeInput::OnDisable()
{
    // Zero stands for no listener, so a second disable removes nothing.
    if (listener) engine::Swipe::RemoveListener(listener);
    listener = 0;
}

void LevelSwipeInput::OnSwipe(const engine::Vector2& movement)
{
    engine::Text* label = infoText.Get();
    if (!label) return;
    const float x = movement.x, y = movement.y;
    LevelSelection* strip = scene().FindFirst<LevelSelection>();
    // Strict comparisons: a diagonal with equal sides is neither way and does nothing.
    if (x < -std::fabs(y)) {
        // A movement of (-30, 10) gives -30 < -10 and lands here; (-10, 30) fails the first three
        // tests and counts as up.
        label->text = "You swiped left!";
        if (strip) strip->SwipeLeft();
    } else if (x > std::fabs(y)) {
        label->text = "You swiped right!";
        if (strip) strip->SwipeRight();
    } else if (y < -std::fabs(x)) {
        label->text = "You swiped down!";
    } else if (y > std::fabs(x)) {
        label->text = "You swiped up!";
    }
}

#include "garage/LevelPager.h"

#include "core/GameManager.h"
#include "garage/LevelSelection.h"

void LevelPager::OnPreviousButton()
{
    GameManager::Instance().PlayButtonSound();
    // The strip moves right to bring the previous level in, as a swipe to the right does.
    if (LevelSelection* s = strip.Get()) s->SwipeRight();
}

void LevelPager::OnNextButton()
{
    GameManager::Instance().PlayButtonSound();
    if (LevelSelection* s = strip.Get()) s->SwipeLeft();
}

void LevelPager::OnUpdate()
{
    const LevelSelection* s = strip.Get();
    if (!s) return;
    if (engine::Button* b = previousButton.Get()) b->interactable = s->swipeNumber > 0;
    if (engine::Button* b = nextButton.Get()) b->interactable = s->swipeNumber < s->pageCount - 1;
    for (size_t i = 0; i < dots.size(); ++i)
        if (engine::Image* dot = dots[i].Get())
            dot->color = static_cast<int>(i) == s->swipeNumber ? currentDotColor : dotColor;
}

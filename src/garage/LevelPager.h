#pragma once
// Mouse players' way along the level strip: previous and next buttons that move it a page as a
// swipe does (each greyed at its end of the strip), and a row of dots, one per page, the current
// one lit.
#include <vector>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class LevelSelection;

class LevelPager : public engine::Behaviour {
public:
    engine::Handle<LevelSelection> strip;
    engine::Handle<engine::Button> previousButton, nextButton;
    std::vector<engine::Handle<engine::Image>> dots;  // one per page, first page first
    engine::Color dotColor, currentDotColor;

    void OnPreviousButton();
    void OnNextButton();
    void OnUpdate() override;
};

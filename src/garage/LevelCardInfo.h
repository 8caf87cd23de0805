#pragma once
// The best time on a level's card in the strip: the quickest finish stored for the level (its time
// limit less the best time left), or dashes before the level has been finished. Refreshed each
// time the card is shown, as the card's stars are.
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class LevelCardInfo : public engine::Behaviour {
public:
    int level = 0;
    float levelTime = 0;  // whole seconds
    engine::Handle<engine::Text> bestTime;

    void OnEnable() override;
    static std::string BestTimeText(int level, float levelTime);
};

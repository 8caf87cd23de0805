#pragma once
// One level button of the strip, named with its level number. Child 0 is the lock, child 1 the
// three-star mark, and the child "Stars" holds the star images; they are refreshed from stored
// progress every time the button is shown.
#include <string>

#include "platform/Component.h"

class LevelItem : public engine::Behaviour {
public:
    std::string normalSprite;  // the picture of an unlocked level
    int level = 0;

    void OnCreate() override;
    void OnEnable() override;
};

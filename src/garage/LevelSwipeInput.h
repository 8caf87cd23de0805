#pragma once
// Turns finger swipes into page moves of the active level strip, while this object is active.
// The label says which way the finger went; without a label the handler does nothing.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Ui.h"

class LevelSwipeInput : public engine::Behaviour {
public:
    engine::Handle<engine::Text> infoText;

    void OnEnable() override;
    void OnDisable() override;
    void OnSwipe(const engine::Vector2& movement);

private:
    int listener = 0;
};

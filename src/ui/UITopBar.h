#pragma once
// The menu's top bar: the stored star total (read when the bar is enabled, not refreshed while it
// stays up) and the privacy-policy link.
#include "platform/Handle.h"
#include "platform/Ui.h"

class UITopBar : public engine::Behaviour {
public:
    engine::Handle<engine::Text> stars;

    void OnEnable() override;
    void privacy();
};

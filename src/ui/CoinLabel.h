#pragma once
// A label showing the coin balance (stored "SCORES"), read every frame so a reward or a purchase
// shows at once.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class CoinLabel : public engine::Behaviour {
public:
    engine::Handle<engine::Text> label;
    void OnEnable() override { OnUpdate(); }
    void OnUpdate() override;
};

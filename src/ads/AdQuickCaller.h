#pragma once
// Starts the ad SDK as soon as its scene starts, whatever the stored consent, and offers the three
// show handlers of the consent dialog.
#include "platform/Component.h"

class AdQuickCaller : public engine::Behaviour {
public:
    void OnStart() override;
    void showinerstial();
    void videoad();
    void rewardedad();
};

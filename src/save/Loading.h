#pragma once
// A loading screen of its own: when its object starts it loads the gameplay scene in the
// background, and its bar follows the load until the switch.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneManager.h"
#include "platform/Ui.h"

class Loading : public engine::Behaviour {
public:
    engine::Handle<engine::Slider> loadingSlider;

    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Routine LoadGamePlay();
    std::shared_ptr<engine::LoadOperation> async;
};

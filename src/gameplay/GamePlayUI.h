#pragma once
// The HUD shown while a level or a free ride is driven: coin balance, pause, the one-time
// instructions, the pick-up reminder, the refill bar and the danger flash. It keeps no game state
// of its own.
#include <vector>

#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "ui/UIScreen.h"

class GamePlayUI : public UIScreen {
public:
    engine::Handle<engine::SceneObject> emptyTankMessage;  // the pick-up reminder
    engine::Handle<engine::SceneObject> refillIndicator;
    engine::Handle<engine::Text> barProgress;
    engine::Handle<engine::Image> loadingBar;
    engine::Handle<engine::SceneObject> dangerSheet;
    engine::Handle<engine::SceneObject> insObj;  // the instructions panel
    engine::Handle<engine::Text> displayCash;

    static constexpr float kRefillPerSecond = 0.3f;
    static constexpr float kReminderTimeScale = 0.2f;

    void OnEnable() override;
    void OnUpdate() override;

    void OnPauseButton();
    void RefillTanker();
    void ShowPickupPassengers();
    void HideRefillMessage();
    void DisableMiniMap() {}
    engine::Routine ShowDangerSheet();

private:
    engine::Routine Refill();
    std::vector<engine::RoutineHandle> refills;
};

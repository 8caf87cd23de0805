#pragma once
// The loading screen of the menu scene: two seconds of game time after it first appears, it loads
// sceneName in the background and shows the progress on a bar and a percentage label. The status
// is GAME_PLAY throughout, which the gameplay scene checks when it starts.
#include <memory>
#include <string>

#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneManager.h"
#include "platform/Ui.h"
#include "ui/UIScreen.h"

class LoadingScreen : public UIScreen {
public:
    engine::Handle<engine::Image> loadingBar;
    engine::Handle<engine::Text> loadingPercentageText;
    std::string sceneName;

    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;

    // What the label and the bar show for a load progress: a tenth ahead of it, so the bar is
    // full when the engine reports 0.9 (its last value before the switch).
    static std::string PercentageText(float progress);
    static float BarFill(float progress);

private:
    engine::Routine LoadAfterWait();
    std::shared_ptr<engine::LoadOperation> async;
    engine::RoutineHandle loader;
};

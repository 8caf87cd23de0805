#pragma once
// The vehicle showcase: one turning show model at a time, next/previous arrows, a lock overlay,
// and Play on to the level strip (missions) or the loading screen (free ride). The main menu opens
// it for both modes.
#include <vector>

#include "platform/Handle.h"
#include "platform/SceneObject.h"
#include "ui/UIScreen.h"

class SelectionMenu : public UIScreen {
public:
    std::vector<engine::Handle<engine::SceneObject>> selectionVehicles;  // entry i shows vehicle i + 1
    engine::Handle<engine::SceneObject> lockObject;
    int vehicleIndex = 0;

    void OnEnable() override;

    void OnNavigateNextButton();
    void OnNavigatePreviousButton();
    void OnPlayButton();
    void OnBackButton();
    void OnMenuButton() override;

    // Vehicle n (1-based) can be driven: vehicle 1 always, the others once "IS_LOCKED_CAR" + n is 1.
    static bool IsVehicleAvailable(int vehicleNumber);

private:
    void Navigate(int step);
    void ShowLock(bool locked);
    void HideAllModels();
    bool adsAsked = false;
};

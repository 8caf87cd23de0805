#pragma once
// Missions or free ride, later in the flow than the main menu: free ride goes straight to loading
// with the vehicle already chosen. Counts its visits in GameManager::interstitialAdCounter.
#include "ui/UIScreen.h"

class ModeSelection : public UIScreen {
public:
    void OnEnable() override;

    void OnFreeRideButton();
    void OnMissionButton();
    void OnBackButton();
};

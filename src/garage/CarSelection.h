#pragma once
// The car grid: six car buttons, each with a normal look (child 0) and a selected look (child 1),
// the chosen car's information picture, a lock overlay, and Select on to the level strip or the
// loading screen. No game logic opens it; the menu scene links it from the showcase.
#include <string>
#include <vector>

#include "platform/Handle.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "ui/UIScreen.h"

class CarSelection : public UIScreen {
public:
    std::vector<engine::Handle<engine::SceneObject>> buttons;  // car n at entry n - 1
    engine::Handle<engine::Image> carInfo;
    std::vector<std::string> carInfoSprites;  // car n at entry n - 1
    static inline int carNumber = 0;          // shared with the showcase, for the whole run
    engine::Handle<engine::SceneObject> lockObject;

    void OnEnable() override;

    void OnCarSelectButton(int car);
    void OnSelectButton();
    void OnCarInfoButton();
    void OnBackButton();
    void SetNormal();

    // Cars 1 to 3 always; 4 to 6 by "IS_LOCKED_CAR4".."IS_LOCKED_CAR6"; anything else is locked.
    static bool IsCarAvailable(int car);
};

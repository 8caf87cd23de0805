#pragma once
// The screen shown when the bus has delivered its passengers: the one place a finished level
// becomes lasting progress (best stars and time, the next level, total stars, the coin reward,
// vehicle unlocks), then the stars one by one, the completion time and, for three stars, a trophy.
#include <vector>

#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "ui/UIScreen.h"

class LevelComplete : public UIScreen {
public:
    std::vector<engine::Handle<engine::SceneObject>> stars;  // in display order, at least 3
    engine::Handle<engine::Text> completionTime;
    int totalStars = 0;
    engine::Handle<engine::Image> trophy;

    static constexpr int kLastLevel = 10;
    static constexpr int kReward = 150;
    static constexpr float kStarSeconds = 0.5f;
    // The level whose completion makes a bus available (3 after level 4, 4 after level 7), else 0.
    static constexpr int LevelThatUnlocks(int vehicleNumber)
    {
        return vehicleNumber == 3 ? 4 : vehicleNumber == 4 ? 7 : 0;
    }

    void OnEnable() override;
    void OnNextButton();
    engine::Routine ShowStars();
};

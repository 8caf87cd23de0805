#pragma once
// The in-game controls button: cycles the steering scheme during a drive and shows its picture.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class MobileControls : public engine::Behaviour {
public:
    std::vector<std::string> controlButtonSprites;  // picture of scheme n at entry n - 1
    engine::Handle<engine::Image> controlbuttonImage;

    void OnStart() override;
    // 1 -> 2 -> 3 -> 1 on the first active vehicle controller; GameManager follows.
    void OnControlsButton();

private:
    void ShowPicture(int scheme);
};

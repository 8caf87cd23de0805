#pragma once
// What the picker shows of its entry: the model of the vehicle the bars describe, and its name.
// It follows the picker's index each frame, so paging, and nothing else, changes what is shown.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"
#include "save/GMF_PlayerSelection.h"

class GMF_PickerShowcase : public engine::Behaviour {
public:
    engine::Handle<GMF_PlayerSelection> picker;
    std::vector<std::string> names;  // one per entry of the picker
    engine::Handle<engine::Text> nameText;

    void OnStart() override { Show(); }
    void OnUpdate() override { Show(); }

private:
    void Show();
    int shown = -1;
};

#pragma once
// Says on the game-over panel why the mission failed: the clock ran out, or the bus hit too many
// hurdles. Read from the mission's state each time the panel is shown.
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class GameOverReason : public engine::Behaviour {
public:
    engine::Handle<engine::Text> reason;

    static constexpr const char* kTimeUp = "Time is up";
    static constexpr const char* kTooManyHurdles = "Too many hurdles hit";

    void OnEnable() override;
    static std::string Reason();
};

#pragma once
// The mission's countdown, on the scene's countdown label.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/Ui.h"

class Timer : public engine::Behaviour {
public:
    float RemainingTime = 0;
    engine::Handle<engine::Text> GUITimer;

    void OnCreate() override;
    // The countdown routine; the game controller runs it on its own object.
    engine::Routine StartTime();
    // After this no tick happens: RemainingTime and the label keep their last values.
    void StopCountdown();
    bool IsStopped() const { return stopped; }

private:
    int generation = 0;
    bool stopped = false;
};

#pragma once
// The location probe: when its object starts, switches the location service on, waits up to twenty
// one-second polls while it initialises, then writes the fix (handing it to the ad test console) or
// why there is none to the console. A fix switches the service off again.
#include "ads/AdManager.h"
#include "ads/ScrollingTextArea.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

class TestLocationService : public engine::Behaviour {
public:
    engine::Handle<ScrollingTextArea> console;
    engine::Handle<AdManager> adManager;

    void OnStart() override;

private:
    engine::Routine Probe();
    void Append(const std::string& line);
};

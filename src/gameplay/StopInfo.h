#pragma once
// The name a stop goes by, on the stop's trigger object, and the HUD line that tells the driver
// where the guidance arrow is leading: "Next stop: ..." on the way to the pickup, "Terminus: ..."
// on the way to the destination.
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class StopInfo : public engine::Component {
public:
    std::string stopName;
};

class NextStopLine : public engine::Behaviour {
public:
    engine::Handle<engine::Text> line;
    void OnUpdate() override;
};

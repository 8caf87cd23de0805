#pragma once
// The name a stop goes by on the HUD ("Central Square"), on the stop's trigger object.
#include <string>

#include "platform/Component.h"

class StopSign : public engine::Component {
public:
    std::string stopName;
};

#pragma once
// The destination board on the front of a bus: it shows where the mission's passengers are going
// (the name on the level's destination stop), or that the bus is not in service on a free ride.
#include <string>

#include "platform/Component.h"

class DestinationBoard : public engine::Behaviour {
public:
    static constexpr const char* kNotInService = "Not in service";

    void OnEnable() override;
    void OnStart() override;
    // The words for the mission being driven now.
    static std::string Destination();

private:
    void Refresh();
};

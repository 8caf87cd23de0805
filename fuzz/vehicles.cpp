// vehicles.json: any bytes give bus settings or one message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "platform/VehicleSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::Log::SetEcho(engine::Log::Echo::None);
    std::vector<engine::VehicleSettings> vehicles;
    const std::string error =
        engine::ParseVehicleSettings(std::string_view(reinterpret_cast<const char*>(data), size), vehicles);
    if (error.empty() && vehicles.empty()) __builtin_trap();
    return 0;
}

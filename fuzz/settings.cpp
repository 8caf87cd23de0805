// settings.json: any bytes give settings (built-in values where the file is wrong), never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/BuildSettings.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::Log::SetEcho(engine::Log::Echo::None);
    const engine::BuildSettings s =
        engine::BuildSettings::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "settings.json");
    (void)s;
    return 0;
}

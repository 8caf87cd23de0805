// levels.json as an editor could leave it: any bytes give a level list or one message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "scenes/GameContent.h"
#include "scenes/Town.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TownLayout& town = [] () -> const TownLayout& {
        engine::Log::SetEcho(engine::Log::Echo::None);
        return GameTown();
    }();
    std::vector<LevelRecord> levels;
    const std::string error = ParseLevels(std::string_view(reinterpret_cast<const char*>(data), size), town, levels);
    if (error.empty() && levels.empty()) __builtin_trap();  // accepted must mean something to play
    return 0;
}

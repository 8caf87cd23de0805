// The save file's reader: any bytes fill the record or leave it as it was with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "save/GMF_LoadSaved.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::Log::SetEcho(engine::Log::Echo::None);
    GMF_SaveData record;
    const std::string before = GMF_LoadSaved::Serialize(record);
    std::string error;
    if (!GMF_LoadSaved::ParseSaveText(std::string_view(reinterpret_cast<const char*>(data), size), record, error)) {
        if (error.empty() || GMF_LoadSaved::Serialize(record) != before) __builtin_trap();  // untouched, with a reason
    } else {
        // What was read writes back to text that reads the same.
        GMF_SaveData again;
        const std::string text = GMF_LoadSaved::Serialize(record);
        if (!GMF_LoadSaved::ParseSaveText(text, again, error) || GMF_LoadSaved::Serialize(again) != text) __builtin_trap();
    }
    return 0;
}

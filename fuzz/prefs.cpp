// The preference store's checks of the file it finds: any bytes as prefs.sqlite open (a bad file
// moved aside, a fresh store started) and the store then takes a write, never a crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/Log.h"
#include "platform/Preferences.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path dir = [] {
        engine::Log::SetEcho(engine::Log::Echo::None);
        // In memory where the system has it: every input opens, writes and syncs a store.
        std::error_code shm;
        const fs::path base = fs::is_directory("/dev/shm", shm) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "busdrive-fuzz-prefs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) abort();
        return fs::path(pattern);
    }();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
    const fs::path file = dir / "prefs.sqlite";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (engine::Preferences::Open(file)) {
        (void)engine::Preferences::GetInt("LEVEL");
        (void)engine::Preferences::GetString("name");
        engine::Preferences::SetInt("LEVEL", 2);
        if (!engine::Preferences::Close()) abort();  // a store that opened must take a write
    }
    return 0;
}

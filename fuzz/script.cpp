// Automation scripts: any text parses into commands or one "FILE:LINE: expected ..." message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ScriptParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    const auto commands = script::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", error);
    if (!commands && error.rfind("fuzz.txt:", 0) != 0) __builtin_trap();  // every refusal names the file
    return 0;
}

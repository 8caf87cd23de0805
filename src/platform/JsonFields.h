#pragma once
// Reading content files whose every fault must come back as one message naming the file, the
// entry and the field. Nothing here throws.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine::json {

using Json = nlohmann::json;

// A value as it stood in the file, cut short for a message.
std::string Shown(const Json& v);
std::string TypeOf(const Json& v);  // "a number", "an array", ...
std::string Number(double v);       // shortest readable form

// Parses a whole document; on failure returns "FILE: not valid JSON: ..." and leaves out alone.
std::string Parse(std::string_view text, std::string_view file, Json& out);

// Reads the fields of one entry; the first problem found is kept and later reads do nothing.
class EntryReader {
public:
    EntryReader(const Json& entry, std::string prefix) : entry(entry), prefix(std::move(prefix)) {}

    bool ok() const { return error.empty(); }
    const std::string& message() const { return error; }
    void Fail(const std::string& field, const std::string& what)
    {
        if (error.empty()) error = prefix + "field '" + field + "' " + what;
    }
    // The member, or none with "is missing" recorded.
    const Json* Field(const Json& object, const std::string& key, const std::string& path);

    const Json& entry;

private:
    std::string prefix;
    std::string error;
};

}  // namespace engine::json

#pragma once
// Reading content files whose every fault must come back as one message naming the file, the
// entry and the field. Nothing here throws.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "platform/Color.h"

namespace engine::json {

using Json = nlohmann::json;

// A value as it stood in the file, cut short for a message.
std::string Shown(const Json& v);
std::string TypeOf(const Json& v);  // "a number", "an array", ...
std::string Number(double v);       // shortest readable form

// "#rrggbb" (either case) as a colour; false, leaving out alone, for anything else.
bool HexColor(const std::string& text, Color& out);

// Parses a whole document; on failure returns "FILE: not valid JSON: ..." and leaves out alone.
std::string Parse(std::string_view text, std::string_view file, Json& out);

// Walks root[listKey], which must be a non-empty array of objects, handing each entry to read with
// the "FILE: entry N (its name): " that the entry's messages start with. `describe` shows a wrong
// value in the file's messages. The first problem is returned and ends the walk.
using EntryRead = std::function<std::string(const Json& entry, const std::string& prefix)>;
std::string ForEachNamedEntry(const Json& root, std::string_view file, const std::string& listKey,
                              std::string (*describe)(const Json&), const EntryRead& read);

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

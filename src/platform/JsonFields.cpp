/*
 * Helpers that turn JSON faults into message strings, where an empty string means success. Parse
 * reads the text, ForEachNamedEntry walks a list and builds each entry's message prefix, and an
 * EntryReader given that prefix keeps the first fault found in the entry.
 */
#include "platform/JsonFields.h"

#include <sstream>

namespace engine::json {

std::string Shown(const Json& v)
{
    std::string s = v.dump();
    // The limit is 40 characters including the dots: 41 characters become 37 plus "...".
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

std::string TypeOf(const Json& v)
{
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_boolean()) return "a boolean";
    if (v.is_array()) return "an array";
    if (v.is_object()) return "an object";
    return "null";
}

std::string Number(double v)
{
    std::ostringstream s;
    // The stream's default of six significant digits applies: 0.1 gives "0.1", 1234567 gives
    // "1.23457e+06".
    s << v;
    return s.str();
}

bool HexColor(const std::string& text, Color& out)
{
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned value = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        // Each digit shifts the earlier ones up by four bits: "#1a..." gives 1, then 1 * 16 + 10 =
        // 26. Six digits need 24 bits, so value cannot overflow.
        value = value * 16 + static_cast<unsigned>(d);
    }
    out = Color::Hex(value);
    return true;
}

std::string Parse(std::string_view text, std::string_view file, Json& out)
{
    try {
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Not only parse_error: a number too large for a double ("1e400") is an out_of_range.
        return std::string(file) + ": not valid JSON: " + e.what();
    }
    return {};
}

std::string ForEachNamedEntry(const Json& root, std::string_view shownName, const std::string& listKey,
                              std::string (*describe)(const Json&), const EntryRead& read)
{
    const std::string file(shownName);
    // find also returns end() when root is not an object, so such a document is reported as
    // lacking the field.
    const auto list = root.find(listKey);
    if (list == root.end()) return file + ": field '" + listKey + "' is missing";
    if (!list->is_array()) return file + ": field '" + listKey + "' must be an array, got " + describe(*list);
    if (list->empty()) return file + ": field '" + listKey + "' has no entries";
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        // Entries are counted from 1 in messages, so index 0 is "entry 1".
        const std::string number = "entry " + std::to_string(i + 1);
        if (!entry.is_object()) return file + ": " + number + ": must be an object, got " + describe(entry);
        // The name is shown even before it is checked, so a fault deep in an entry is easy to find.
        std::string label = "unnamed";
        if (const auto n = entry.find("name"); n != entry.end() && n->is_string() && !n->get<std::string>().empty())
            label = n->get<std::string>();
        if (std::string error = read(entry, file + ": " + number + " (" + label + "): "); !error.empty()) return error;
    }
    return {};
}

const Json* EntryReader::Field(const Json& object, const std::string& key, const std::string& path)
{
    // After a first fault this returns null without looking, so callers must test the pointer
    // before using it. The pointer leads into object and is good only while that lives unchanged.
    // key is looked up, while path is what the message shows.
    if (!ok()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end()) {
        Fail(path, "is missing");
        return nullptr;
    }
    return &*it;
}

}  // namespace engine::json

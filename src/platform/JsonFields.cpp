#include "platform/JsonFields.h"

#include <sstream>

namespace engine::json {

std::string Shown(const Json& v)
{
    std::string s = v.dump();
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
    s << v;
    return s.str();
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

const Json* EntryReader::Field(const Json& object, const std::string& key, const std::string& path)
{
    if (!ok()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end()) {
        Fail(path, "is missing");
        return nullptr;
    }
    return &*it;
}

}  // namespace engine::json

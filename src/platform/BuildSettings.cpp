/*
 * Turns a JSON settings file into a BuildSettings value, starting from the defaults and
 * overwriting only members that pass their check. Get takes the path from SettingsFile, Load reads
 * the text, and Parse matches text members against kMembers and hands the "ads" and "location"
 * objects to ReadAds and ReadLocation. Those two try a table of numbers first, then handle their
 * remaining keys by hand. The result is kept in Current, which the test methods replace or clear.
 */
#include "platform/BuildSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace engine {

namespace {

// Empty means not loaded yet, which is how Get knows to read the file. Being a function-local
// static, it is also ready for calls made during static initialisation.
std::optional<BuildSettings>& Current()
{
    static std::optional<BuildSettings> settings;
    return settings;
}

bool IsHex32(const std::string& v)
{
    return v.size() == 32 && std::all_of(v.begin(), v.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Store package names: letters, digits, '_' and '.', starting with a letter.
bool IsApplicationId(const std::string& v)
{
    if (v.empty() || !std::isalpha(static_cast<unsigned char>(v[0]))) return false;
    return std::all_of(v.begin(), v.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; });
}

bool IsPrintable(const std::string& v)
{
    // none_of is true for an empty string, hence the separate empty test. Bytes from 0x80 up pass,
    // so UTF-8 names are accepted.
    return !v.empty() && std::none_of(v.begin(), v.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool IsWebAddress(const std::string& v)
{
    // rfind with position 0 can match only at the start, which makes it a prefix test; the scheme
    // must be in lower case.
    return IsPrintable(v) && v.find(' ') == std::string::npos && (v.rfind("https://", 0) == 0 || v.rfind("http://", 0) == 0);
}

// One text setting: its JSON key, the field it fills, the check it must pass, and the wording that
// completes "must be ..." in the error line. A new text setting needs a field and a row in
// kMembers.
struct Member {
    const char* name;
    std::string BuildSettings::*field;
    bool (*valid)(const std::string&);
    const char* expected;
};
constexpr Member kMembers[] = {
    {"storeApplicationId", &BuildSettings::storeApplicationId, IsApplicationId, "a store package name such as com.example.game"},
    {"publisherName", &BuildSettings::publisherName, IsPrintable, "a non-empty name without control characters"},
    {"privacyPolicyUrl", &BuildSettings::privacyPolicyUrl, IsWebAddress, "an http:// or https:// address"},
    {"adPublisherId", &BuildSettings::adPublisherId, IsHex32, "32 lower-case hexadecimal characters"},
    {"rateApplicationId", &BuildSettings::rateApplicationId, IsApplicationId, "a store package name such as com.example.game"},
    {"storeWebDetailsUrl", &BuildSettings::storeWebDetailsUrl, IsWebAddress, "an http:// or https:// address"},
};

// Numbers of the "ads" and "location" objects: a name, where it goes, and its allowed range.
template <class Owner>
struct NumberMember {
    const char* name;
    double lo, hi;
    // Called only with a value already checked against lo and hi, so a setter can narrow it
    // without a check of its own.
    void (*set)(Owner&, double);
};
// The seed's upper end is the largest 32-bit unsigned value, which keeps the cast from double
// defined; a fraction is cut off, so 7.9 becomes 7. The ad lengths start at 0.1, so none can be
// zero.
const NumberMember<AdMediationSettings> kAdNumbers[] = {
    {"loadSeconds", 0, 600, [](AdMediationSettings& a, double v) { a.loadSeconds = static_cast<float>(v); }},
    {"failureRate", 0, 1, [](AdMediationSettings& a, double v) { a.failureRate = static_cast<float>(v); }},
    {"seed", 0, 4294967295.0, [](AdMediationSettings& a, double v) { a.seed = static_cast<unsigned>(v); }},
    {"interstitialSeconds", 0.1, 600, [](AdMediationSettings& a, double v) { a.interstitialSeconds = static_cast<float>(v); }},
    {"videoSeconds", 0.1, 600, [](AdMediationSettings& a, double v) { a.videoSeconds = static_cast<float>(v); }},
    {"rewardedSeconds", 0.1, 600, [](AdMediationSettings& a, double v) { a.rewardedSeconds = static_cast<float>(v); }},
    {"offerWallSeconds", 0.1, 3600, [](AdMediationSettings& a, double v) { a.offerWallSeconds = static_cast<float>(v); }},
};
// timestamp skips the float cast the others get: near 1767225600, neighbouring floats are 128
// apart.
const NumberMember<LocationFix> kFixNumbers[] = {
    {"latitude", -90, 90, [](LocationFix& f, double v) { f.latitude = static_cast<float>(v); }},
    {"longitude", -180, 180, [](LocationFix& f, double v) { f.longitude = static_cast<float>(v); }},
    {"altitude", -1e5, 1e5, [](LocationFix& f, double v) { f.altitude = static_cast<float>(v); }},
    {"horizontalAccuracy", 0, 1e6, [](LocationFix& f, double v) { f.horizontalAccuracy = static_cast<float>(v); }},
    {"verticalAccuracy", 0, 1e6, [](LocationFix& f, double v) { f.verticalAccuracy = static_cast<float>(v); }},
    {"timestamp", 0, 1e11, [](LocationFix& f, double v) { f.timestamp = v; }},
};

// The result tells whether the key was recognised, not whether its value was accepted. A refused
// value also returns true, or the caller would report the same key again as unknown.
template <class Owner, size_t N>
bool ReadNumber(const NumberMember<Owner> (&table)[N], Owner& owner, const std::string& key, const nlohmann::json& value,
                const std::string& where)
{
    for (const auto& m : table) {
        if (key != m.name) continue;
        // is_number must come first, because get<double> throws on a text or an object. Both ends
        // of the range are allowed.
        if (!value.is_number() || value.get<double>() < m.lo || value.get<double>() > m.hi)
            Log::Error(where + key + "' must be a number from " + std::to_string(m.lo) + " to " + std::to_string(m.hi) +
                       "; keeping the built-in value");
        else m.set(owner, value.get<double>());
        return true;
    }
    return false;
}

void ReadAds(const nlohmann::json& obj, AdMediationSettings& ads, const std::string& file)
{
    const std::string where = file + ": member 'ads." ;
    for (const auto& [key, value] : obj.items()) {
        if (ReadNumber(kAdNumbers, ads, key, value, where)) continue;
        if (key == "networks") {
            // The empty test is separate because all_of accepts an empty list. is_string guards
            // get, which would throw on a number, and one bad name rejects the whole list.
            const bool ok = value.is_array() && !value.empty() &&
                            std::all_of(value.begin(), value.end(), [](const nlohmann::json& n) { return n.is_string() && IsPrintable(n.get<std::string>()); });
            if (!ok) Log::Error(where + key + "' must be a non-empty list of names; keeping the built-in list");
            else ads.networks = value.get<std::vector<std::string>>();
        } else if (key == "remoteData") {
            if (!value.is_string()) Log::Error(where + key + "' must be a text; keeping the built-in value");
            else ads.remoteData = value.get<std::string>();
        } else {
            Log::Error(file + ": unknown member 'ads." + key + "' ignored");
        }
    }
}

void ReadLocation(const nlohmann::json& obj, BuildSettings& out, const std::string& file)
{
    const std::string where = file + ": member 'location.";
    for (const auto& [key, value] : obj.items()) {
        if (ReadNumber(kFixNumbers, out.locationFix, key, value, where)) continue;
        if (key == "status") {
            std::string error;
            // Parse serves only as a test here. What is kept is the text, which
            // LocationSimulationOf parses again with the finished fix, so the order of keys in the
            // file does not matter.
            if (!value.is_string() || !LocationSimulation::Parse(value.get<std::string>(), out.locationFix, error))
                Log::Error(where + key + "' must be running, failed, stopped, initialising or initialising:N; keeping '" +
                           out.location + "'");
            else out.location = value.get<std::string>();
        } else {
            Log::Error(file + ": unknown member 'location." + key + "' ignored");
        }
    }
}

std::filesystem::path ProgramFolder()
{
    std::error_code ec;
    // On Linux this link names the running executable. With ec given, a failure yields an empty
    // path instead of an exception, and SettingsFile then skips the folders near the program.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

BuildSettings BuildSettings::Parse(std::string_view text, std::string_view fileName)
{
    BuildSettings out;
    const std::string where(fileName);
    // With exceptions off, malformed text comes back as a discarded value, which the next test
    // catches.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Error(where + ": not a JSON object; using the built-in settings");
        return out;
    }
    for (const auto& item : doc.items()) {
        // Named, not a structured binding: clang 14 cannot capture a binding in the lambda below.
        const std::string& key = item.key();
        const nlohmann::json& value = item.value();
        if (key == "ads" || key == "location") {
            if (!value.is_object()) Log::Error(where + ": member '" + key + "' must be an object; using the built-in values");
            else if (key == "ads") ReadAds(value, out.ads, where);
            else ReadLocation(value, out, where);
            continue;
        }
        const Member* m = std::find_if(std::begin(kMembers), std::end(kMembers), [&](const Member& mm) { return key == mm.name; });
        if (m == std::end(kMembers)) {
            Log::Error(where + ": unknown member '" + key + "' ignored");
            continue;
        }
        // The type test guards get, which would throw on a number. The field still holds its
        // default at this point, so the message shows the value that stays in force.
        if (!value.is_string() || !m->valid(value.get<std::string>())) {
            Log::Error(where + ": member '" + key + "' must be " + m->expected + "; using the built-in value '" +
                       out.*(m->field) + "'");
            continue;
        }
        out.*(m->field) = value.get<std::string>();
    }
    return out;
}

BuildSettings BuildSettings::Load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) Log::Error(file.string() + ": cannot be read; using the built-in settings");
        return BuildSettings{};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

std::filesystem::path BuildSettings::SettingsFile()
{
    constexpr const char* kName = "settings.json";
    // Taken as given, without looking whether the folder exists; an empty variable counts as
    // unset.
    if (const char* dir = std::getenv("BUSDRIVE_ASSETS"); dir && *dir) return std::filesystem::path(dir) / kName;
    std::error_code ec;
    const auto program = ProgramFolder();
    // A program at /opt/game/bin/run tries /opt/game/bin/assets, then /opt/game/assets. The folder
    // decides, not the file: an assets folder without settings.json still ends the search.
    if (!program.empty())
        for (const auto& candidate : {program / "assets", program.parent_path() / "assets"})
            if (std::filesystem::is_directory(candidate, ec)) return candidate / kName;
    // This file sits in src/platform of the source tree, beside the assets folder's parent.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets" / kName;
}

LocationSimulation BuildSettings::LocationSimulationOf() const
{
    std::string error;
    // The status was checked when it was read; a default that does not parse would be our bug.
    return LocationSimulation::Parse(location, locationFix, error).value_or(LocationSimulation{});
}

// The reference names the stored object itself: SetForTests changes what it shows, and
// ResetForTests destroys that object, so call Get anew after a reset.
const BuildSettings& BuildSettings::Get()
{
    if (!Current()) Current() = Load(SettingsFile());
    return *Current();
}

void BuildSettings::SetForTests(const BuildSettings& settings) { Current() = settings; }
void BuildSettings::ResetForTests() { Current().reset(); }

}  // namespace engine

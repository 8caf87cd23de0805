/*
 * Turns JSON text about vehicles into checked VehicleSettings, and works out torque and peak power
 * from a loaded torque curve. LoadVehicleSettings reads a file and hands its text to
 * ParseVehicleSettings, which runs ReadEntry on the entries of "vehicles"; ReadEntry pulls the
 * fields through one EntryReader, whose failure state stops the later checks. Errors travel up as
 * strings, with an empty string meaning success. The caller's list is replaced only after the
 * whole text has passed, so a bad file leaves the earlier list in place. Some fields are compared
 * with ones read before them, so the reading order matters.
 */
#include "platform/VehicleSettings.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/JsonFields.h"

namespace engine {

namespace {
using json::Json;
using json::Shown;
using json::TypeOf;

std::string Num(float v) { return json::Number(v); }

// Both ends are allowed values. The unit is joined straight onto the upper limit in the message,
// which is why it brings its own space.
struct Plausible {
    float min, max;
    const char* unit;  // with its leading space, or empty
};
// Wide enough for a minibus and an articulated coach alike; far outside them is a typo.
constexpr Plausible kMass{500, 60000, " kg"};
constexpr Plausible kClearance{0, 2, " m"};
// The lower end must stay above 0: the driving code divides by the wheel radius for rpm, engine
// force and brake force.
constexpr Plausible kWheelRadius{0.1f, 2, " m"};
constexpr Plausible kRestLength{0.05f, 2, " m"};
constexpr Plausible kStiffness{1, 500, ""};
// Serves both suspensionDamping and suspensionCompression.
constexpr Plausible kDamping{0, 100, ""};
// In metres here; Attach multiplies by 100 because Bullet takes the travel in centimetres.
constexpr Plausible kTravel{0.01f, 2, " m"};
constexpr Plausible kFrictionSlip{0.1f, 50, ""};
// Shared by the curve's points, idleRpm and maxRpm.
constexpr Plausible kRpm{100, 20000, " rpm"};
constexpr Plausible kTorqueNm{0, 20000, " Nm"};
// Shared by the forward gears, reverseRatio and finalDrive.
constexpr Plausible kRatio{0.1f, 20, ""};
constexpr Plausible kTopSpeed{5, 250, " km/h"};
// 0 is allowed because handbrakeTorque uses this range too; ReadEntry refuses a zero brakeTorque
// separately.
constexpr Plausible kBrakeNm{0, 100000, " Nm"};
constexpr float kMaxExtentM = 30;  // sizes and offsets from the bus's centre

// Adds typed and range-checked reads to the shared reader. A failed number or flag leaves its
// target as it was, but a vector out of bounds or an empty string has already been stored when the
// failure is noted, so settings from a failed read must be dropped, as ParseVehicleSettings does.
class EntryReader : public json::EntryReader {
public:
    using json::EntryReader::EntryReader;

    bool NumberAt(const Json& v, const std::string& path, float& out)
    {
        if (!ok()) return false;
        if (!v.is_number()) {
            Fail(path, "must be a number, got " + TypeOf(v) + " " + Shown(v));
            return false;
        }
        // Tested as a double, before narrowing: 1e300 is finite here but does not fit a float.
        // Anything beyond 1e9 either way gets the same message.
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::abs(d) > 1e9) {
            Fail(path, "must be a finite number, got " + Shown(v));
            return false;
        }
        out = static_cast<float>(d);
        return true;
    }

    // For values without a physical range of their own. Any still means finite, since NumberAt has
    // checked that first.
    enum class Range { Any, Positive, NonNegative, UnitInterval };
    void Number(const std::string& key, float& out, Range range) { NumberIn(entry, key, key, out, range); }

    // A physical quantity within what a bus can plausibly have: a wheel of 1e9 m loads as a number
    // but leaves a bus that cannot drive, and the mission fails with no word of why.
    void Quantity(const std::string& key, float& out, const Plausible& p) { QuantityAt(entry, key, key, out, p); }
    // The value goes through a local, so the target changes only after Check has accepted it.
    void QuantityAt(const Json& object, const std::string& key, const std::string& path, float& out, const Plausible& p)
    {
        const Json* v = Field(object, key, path);
        float value = 0;
        if (v && NumberAt(*v, path, value)) Check(path, value, p, out);
    }
    // The value is taken by copy, so a caller may pass the same variable as value and target, as
    // the curve and gear loops do. A false result lets those loops stop.
    bool Check(const std::string& path, float value, const Plausible& p, float& out)
    {
        if (!ok()) return false;
        if (value < p.min || value > p.max) {
            Fail(path, "must be between " + Num(p.min) + " and " + Num(p.max) + p.unit + ", got " + Num(value));
            return false;
        }
        out = value;
        return true;
    }

    // The path is only for messages; the key does the lookup. The two differ for nested objects,
    // such as key "name" under path "wheels[2].name".
    void NumberIn(const Json& object, const std::string& key, const std::string& path, float& out, Range range)
    {
        const Json* v = Field(object, key, path);
        float value = 0;
        if (!v || !NumberAt(*v, path, value)) return;
        switch (range) {
        case Range::Any: break;
        case Range::Positive:
            if (!(value > 0)) return Fail(path, "must be greater than 0, got " + Num(value));
            break;
        case Range::NonNegative:
            if (value < 0) return Fail(path, "must be 0 or more, got " + Num(value));
            break;
        case Range::UnitInterval:
            if (value < 0 || value > 1) return Fail(path, "must be between 0 and 1, got " + Num(value));
            break;
        }
        out = value;
    }

    // Checks shape and sign first, then the extent per axis: a z of -30 passes, -31 fails.
    void VectorAt(const Json& v, const std::string& path, Vector3& out, bool positive = false)
    {
        if (!ok()) return;
        VectorWithin(v, path, out, positive);
        if (ok() && (std::abs(out.x) > kMaxExtentM || std::abs(out.y) > kMaxExtentM || std::abs(out.z) > kMaxExtentM))
            Fail(path, "must be within " + Num(kMaxExtentM) + " m of the bus's centre on every axis, got " + Shown(v));
    }
    void VectorWithin(const Json& v, const std::string& path, Vector3& out, bool positive)
    {
        if (!ok()) return;
        if (!v.is_array() || v.size() != 3) {
            Fail(path, "must be an array of 3 numbers [x, y, z], got " + Shown(v));
            return;
        }
        // Collected apart from the target, so a bad third number does not leave a vector with two
        // new axes and one old one.
        float c[3];
        for (size_t i = 0; i < 3; ++i)
            if (!NumberAt(v[i], path, c[i])) return;
        if (positive && !(c[0] > 0 && c[1] > 0 && c[2] > 0))
            return Fail(path, "must be greater than 0 on every axis, got " + Shown(v));
        out = {c[0], c[1], c[2]};
    }
    void Vector(const std::string& key, Vector3& out, bool positive = false)
    {
        if (const Json* v = Field(entry, key, key)) VectorAt(*v, key, out, positive);
    }

    // Strict on type: 1 or "true" is refused rather than converted.
    void Bool(const Json& object, const std::string& key, const std::string& path, bool& out)
    {
        const Json* v = Field(object, key, path);
        if (!v) return;
        if (!v->is_boolean()) return Fail(path, "must be true or false, got " + TypeOf(*v) + " " + Shown(*v));
        out = v->get<bool>();
    }

    void String(const Json& object, const std::string& key, const std::string& path, std::string& out)
    {
        const Json* v = Field(object, key, path);
        if (!v) return;
        if (!v->is_string()) return Fail(path, "must be a string, got " + TypeOf(*v) + " " + Shown(*v));
        out = v->get<std::string>();
        if (out.empty()) Fail(path, "must not be empty");
    }

    // Checks only the type and the length; the items are the caller's to check. The pointer leads
    // into the parsed JSON and holds only as long as that does.
    const Json* Array(const std::string& key, size_t minimum, const std::string& itemWord)
    {
        const Json* v = Field(entry, key, key);
        if (!v) return nullptr;
        if (!v->is_array()) {
            Fail(key, "must be an array, got " + TypeOf(*v) + " " + Shown(*v));
            return nullptr;
        }
        if (v->size() < minimum) {
            Fail(key, "needs at least " + std::to_string(minimum) + " " + itemWord + ", got " + std::to_string(v->size()));
            return nullptr;
        }
        return v;
    }

    void UnknownFields(const std::set<std::string>& known)
    {
        for (auto it = entry.begin(); it != entry.end() && ok(); ++it)
            if (!known.count(it.key())) Fail(it.key(), "is not a vehicle field (a typo?)");
    }
};

// Must name the same fields that ReadEntry reads: a field added there but not here is refused as a
// typo.
const std::set<std::string> kKnownFields = {
    "name", "color", "massKg", "chassisSize", "groundClearance", "centerOfMass", "wheelRadius",
    "suspensionRestLength", "suspensionStiffness", "suspensionDamping", "suspensionCompression", "suspensionTravel",
    "frictionSlip", "rollInfluence", "wheels", "torqueCurve", "idleRpm", "maxRpm", "gearRatios", "reverseRatio",
    "finalDrive", "topSpeedKmh", "maxSteerLowSpeedDeg", "maxSteerHighSpeedDeg", "brakeTorque", "handbrakeTorque",
    "doors"};
// The same list for the objects inside "wheels".
const std::set<std::string> kWheelFields = {"name", "position", "steer", "drive", "handbrake"};

// Fills v from one entry and returns the reader's message, empty when all is well. Checks that
// compare fields ask r.ok() first, since after a failure they would compare values that were never
// read.
std::string ReadEntry(const Json& entry, const std::string& prefix, VehicleSettings& v)
{
    using Range = EntryReader::Range;
    EntryReader r(entry, prefix);
    // Comes first so that a misspelt key is named as such before the field it was meant for is
    // looked up.
    r.UnknownFields(kKnownFields);
    r.String(entry, "name", "name", v.name);

    std::string colorText;
    r.String(entry, "color", "color", colorText);
    if (r.ok() && !json::HexColor(colorText, v.color)) r.Fail("color", "must be \"#rrggbb\", got \"" + colorText + "\"");

    r.Quantity("massKg", v.massKg, kMass);
    r.Vector("chassisSize", v.chassisSize, true);
    r.Quantity("groundClearance", v.groundClearance, kClearance);
    r.Vector("centerOfMass", v.centerOfMass);
    r.Quantity("wheelRadius", v.wheelRadius, kWheelRadius);
    r.Quantity("suspensionRestLength", v.suspensionRestLength, kRestLength);
    r.Quantity("suspensionStiffness", v.suspensionStiffness, kStiffness);
    r.Quantity("suspensionDamping", v.suspensionDamping, kDamping);
    r.Quantity("suspensionCompression", v.suspensionCompression, kDamping);
    r.Quantity("suspensionTravel", v.suspensionTravel, kTravel);
    r.Quantity("frictionSlip", v.frictionSlip, kFrictionSlip);
    r.Number("rollInfluence", v.rollInfluence, Range::UnitInterval);

    if (const Json* wheels = r.Array("wheels", 4, "wheels")) {
        // Cleared so the file's wheels replace whatever the settings held instead of adding to it;
        // the curve, gears and doors do the same.
        v.wheels.clear();
        for (size_t i = 0; i < wheels->size() && r.ok(); ++i) {
            const std::string path = "wheels[" + std::to_string(i) + "]";
            const Json& w = (*wheels)[i];
            if (!w.is_object()) {
                r.Fail(path, "must be an object with name, position, steer, drive and handbrake, got " + Shown(w));
                break;
            }
            for (auto it = w.begin(); it != w.end() && r.ok(); ++it)
                if (!kWheelFields.count(it.key())) r.Fail(path + "." + it.key(), "is not a wheel field (a typo?)");
            WheelSettings wheel;
            r.String(w, "name", path + ".name", wheel.name);
            if (const Json* p = r.Field(w, "position", path + ".position")) r.VectorAt(*p, path + ".position", wheel.position);
            r.Bool(w, "steer", path + ".steer", wheel.steer);
            r.Bool(w, "drive", path + ".drive", wheel.drive);
            r.Bool(w, "handbrake", path + ".handbrake", wheel.handbrake);
            // Wheel objects are found by these names: two alike and one of them would never move.
            for (const WheelSettings& before : v.wheels)
                if (r.ok() && before.name == wheel.name)
                    r.Fail(path + ".name", "repeats the name \"" + wheel.name + "\" of an earlier wheel");
            // A faulty wheel is added as well, which does no harm: the loop then ends and the
            // caller discards v.
            v.wheels.push_back(wheel);
        }
        // PreStep gives a steering angle only to wheels with this flag, so without one the bus
        // could not turn.
        if (r.ok() && std::none_of(v.wheels.begin(), v.wheels.end(), [](const WheelSettings& w) { return w.steer; }))
            r.Fail("wheels", "needs at least one wheel with \"steer\": true");
        // PreStep shares the engine force among the driven wheels; with none, no wheel would get
        // any.
        if (r.ok() && std::none_of(v.wheels.begin(), v.wheels.end(), [](const WheelSettings& w) { return w.drive; }))
            r.Fail("wheels", "needs at least one wheel with \"drive\": true");
    }

    if (const Json* curve = r.Array("torqueCurve", 2, "points")) {
        v.torqueCurve.clear();
        for (size_t i = 0; i < curve->size() && r.ok(); ++i) {
            const std::string path = "torqueCurve[" + std::to_string(i) + "]";
            const Json& point = (*curve)[i];
            if (!point.is_array() || point.size() != 2) {
                r.Fail(path, "must be a pair [rpm, Nm], got " + Shown(point));
                break;
            }
            float rpm = 0, nm = 0;
            if (!r.NumberAt(point[0], path, rpm) || !r.NumberAt(point[1], path, nm)) break;
            // The plain sign checks precede the range check, so an rpm of -5 is told it must be
            // above 0 rather than between two limits. Rpm must strictly rise: a second point at
            // 1200 after one at 1200 is refused, because TorqueAt divides by the gap between
            // neighbours.
            if (!(rpm > 0)) r.Fail(path, "rpm must be greater than 0, got " + Num(rpm));
            else if (nm < 0) r.Fail(path, "torque must be 0 or more, got " + Num(nm));
            else if (!r.Check(path + "[0]", rpm, kRpm, rpm) || !r.Check(path + "[1]", nm, kTorqueNm, nm)) break;
            else if (!v.torqueCurve.empty() && rpm <= v.torqueCurve.back().first)
                r.Fail(path, "rpm must rise from point to point, got " + Num(rpm) + " after " + Num(v.torqueCurve.back().first));
            v.torqueCurve.emplace_back(rpm, nm);
        }
        if (r.ok() && std::none_of(v.torqueCurve.begin(), v.torqueCurve.end(), [](const auto& p) { return p.second > 0; }))
            r.Fail("torqueCurve", "needs some torque above 0");
    }
    r.Quantity("idleRpm", v.idleRpm, kRpm);
    r.Quantity("maxRpm", v.maxRpm, kRpm);
    // Equal values are refused too.
    if (r.ok() && v.maxRpm <= v.idleRpm)
        r.Fail("maxRpm", "must be above idleRpm (" + Num(v.idleRpm) + "), got " + Num(v.maxRpm));

    if (const Json* gears = r.Array("gearRatios", 1, "gears")) {
        v.gearRatios.clear();
        for (size_t i = 0; i < gears->size() && r.ok(); ++i) {
            const std::string path = "gearRatios[" + std::to_string(i) + "]";
            float ratio = 0;
            if (!r.NumberAt((*gears)[i], path, ratio)) break;
            // Each gear must be strictly lower than the one before, such as 3.5, 2, 1.4.
            // UpdateGear counts on it: shifting up has to bring the engine rpm down at the same
            // speed.
            if (!(ratio > 0)) r.Fail(path, "must be greater than 0, got " + Num(ratio));
            else if (!r.Check(path, ratio, kRatio, ratio)) break;
            else if (!v.gearRatios.empty() && ratio >= v.gearRatios.back())
                r.Fail(path, "must be lower than the gear before (" + Num(v.gearRatios.back()) + "), got " + Num(ratio));
            v.gearRatios.push_back(ratio);
        }
    }
    // Given as a positive number like the other ratios; PreStep turns the force negative for
    // reverse.
    r.Quantity("reverseRatio", v.reverseRatio, kRatio);
    r.Quantity("finalDrive", v.finalDrive, kRatio);
    r.Quantity("topSpeedKmh", v.topSpeedKmh, kTopSpeed);
    r.Number("maxSteerLowSpeedDeg", v.maxSteerLowSpeedDeg, Range::Positive);
    // Keeps the lock well short of 90 degrees, where the tangent that MaxSteerDeg takes would run
    // away.
    if (r.ok() && v.maxSteerLowSpeedDeg > 60)
        r.Fail("maxSteerLowSpeedDeg", "must be 60 or less, got " + Num(v.maxSteerLowSpeedDeg));
    r.Number("maxSteerHighSpeedDeg", v.maxSteerHighSpeedDeg, Range::Positive);
    // Needs the low-speed lock read above. Equal locks are fine and simply give the same lock at
    // every speed.
    if (r.ok() && v.maxSteerHighSpeedDeg > v.maxSteerLowSpeedDeg)
        r.Fail("maxSteerHighSpeedDeg", "must not exceed maxSteerLowSpeedDeg (" + Num(v.maxSteerLowSpeedDeg) + "), got " +
                                           Num(v.maxSteerHighSpeedDeg));
    r.Quantity("brakeTorque", v.brakeTorque, kBrakeNm);
    if (r.ok() && !(v.brakeTorque > 0)) r.Fail("brakeTorque", "must be greater than 0, got " + Num(v.brakeTorque));
    r.Quantity("handbrakeTorque", v.handbrakeTorque, kBrakeNm);

    // The order counts: CreateVehicleObject names the doors "Door1", "Door2" and so on from it.
    if (const Json* doors = r.Array("doors", 2, "doors")) {
        v.doors.clear();
        for (size_t i = 0; i < doors->size() && r.ok(); ++i) {
            Vector3 door;
            r.VectorAt((*doors)[i], "doors[" + std::to_string(i) + "]", door);
            v.doors.push_back(door);
        }
    }
    return r.message();
}
}  // namespace

// Looks at the curve's points only, not between them, and skips those above maxRpm; without a
// usable point the result is 0. The divisor is 60000 / (2 * pi), from rpm times Nm to kW: 1000 Nm
// at 1500 rpm gives about 157 kW.
float VehicleSettings::PeakPowerKw() const
{
    float best = 0;
    for (const auto& [rpm, nm] : torqueCurve)
        if (rpm <= maxRpm) best = std::max(best, rpm * nm / 9549.3f);
    return best;
}

float VehicleSettings::TorqueAt(float rpm) const
{
    // Above maxRpm the engine gives nothing. PreStep relies on this as its rev limit: it passes
    // the rpm before capping it for the read-out.
    if (torqueCurve.empty() || rpm > maxRpm) return 0;
    // Below the first point the torque stays flat, so a launch from low rpm still has pull.
    if (rpm <= torqueCurve.front().first) return torqueCurve.front().second;
    for (size_t i = 1; i < torqueCurve.size(); ++i)
        if (rpm <= torqueCurve[i].first) {
            const auto [r0, t0] = torqueCurve[i - 1];
            const auto [r1, t1] = torqueCurve[i];
            // Straight line between two points: with 600 Nm at 1000 rpm and 1000 Nm at 1400 rpm,
            // 1100 rpm gives 600 + 400 * 100 / 400 = 700 Nm.
            return t0 + (t1 - t0) * (rpm - r0) / (r1 - r0);
        }
    // Reached when the curve ends before maxRpm: the last point's torque holds up to there.
    return torqueCurve.back().second;
}

// Returns an empty string on success, otherwise a message; shownName is the name that messages
// give the source.
std::string ParseVehicleSettings(std::string_view jsonText, std::vector<VehicleSettings>& out, std::string_view shownName)
{
    const std::string file(shownName);
    Json root;
    if (std::string error = json::Parse(jsonText, file, root); !error.empty()) return error;
    if (!root.is_object()) return file + ": must be an object with a 'vehicles' array, got " + TypeOf(root);
    // Built apart from out, so an error in a late entry cannot leave the caller with half a list.
    std::vector<VehicleSettings> parsed;
    const std::string error =
        json::ForEachNamedEntry(root, file, "vehicles", TypeOf, [&](const Json& entry, const std::string& prefix) {
            VehicleSettings v;
            if (std::string fault = ReadEntry(entry, prefix, v); !fault.empty()) return fault;
            // Names must be unique across vehicles. The message counts from 1: a clash with the
            // first vehicle says "entry 1".
            for (size_t j = 0; j < parsed.size(); ++j)
                if (parsed[j].name == v.name) return prefix + "field 'name' repeats entry " + std::to_string(j + 1);
            parsed.push_back(std::move(v));
            // Spelled out because the lambda's return type is deduced: each return has to be a
            // std::string, and {} would not compile.
            return std::string();
        });
    if (!error.empty()) return error;
    out = std::move(parsed);
    return {};
}

std::string LoadVehicleSettings(const std::filesystem::path& file, std::vector<VehicleSettings>& out,
                                std::string_view shownName)
{
    // Binary, so the parser gets the file's bytes without newline translation.
    std::ifstream in(file, std::ios::binary);
    // Gives both the name shown to the user and the real path, since the two may differ.
    if (!in) return std::string(shownName) + ": cannot be read (" + file.string() + ")";
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::string(shownName) + ": read failed (" + file.string() + ")";
    return ParseVehicleSettings(text.str(), out, shownName);
}

}  // namespace engine

// level_details.json: what each level adds to its levels.json record (district, time of day,
// traffic and pedestrian counts, hazards). Checked at start-up like levels.json.
#include <cmath>
#include <set>

#include "platform/JsonFields.h"
#include "scenes/GameContent.h"
#include "scenes/Hurdles.h"
#include "scenes/Town.h"

namespace {

using engine::json::Json;
using engine::json::Shown;

// The keys an entry may have. A new detail has to be listed here as well as read in ReadDetails,
// or Unknown rejects every file that uses it.
const std::set<std::string> kDetailFields = {"name", "district", "time", "traffic", "pedestrians", "hazards"};
const std::set<std::string> kHazardFields = {"kind", "at"};

// Enough to fill the streets of the largest level; more is a typo that would stall every frame.
constexpr int kMaxTraffic = 60;
constexpr int kMaxHazards = 8;

// Fails on the first key outside known, so a misspelt optional field is reported instead of
// quietly leaving its default. The where prefix places the key, as in "hazards[1].knd".
void Unknown(engine::json::EntryReader& r, const Json& object, const std::set<std::string>& known, const std::string& where)
{
    for (auto it = object.begin(); it != object.end() && r.ok(); ++it)
        if (!known.count(it.key())) r.Fail(where + it.key(), "is not a level detail (a typo?)");
}

// A whole number in [lo, hi], when the field is there; the default stays otherwise.
void Count(engine::json::EntryReader& r, const Json& entry, const std::string& key, int lo, int hi, int& out)
{
    const auto it = entry.find(key);
    if (it == entry.end() || !r.ok()) return;
    // The type test comes first because the number is only read once it is known to be one. 12 and
    // 12.0 both pass, 12.5 does not, and lo and hi themselves are allowed.
    if (!it->is_number() || std::floor(it->get<double>()) != it->get<double>() || it->get<double>() < lo ||
        it->get<double>() > hi)
        r.Fail(key, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + Shown(*it));
    else out = it->get<int>();
}

// Reads one entry into level, which must already hold its levels.json record: the name is compared
// with it, and the hazard check plans along its spawn and stops. Optional fields that are absent
// leave the level as it was. The first failure makes the later steps skip, and the result is the
// reader's message, empty when all is well.
std::string ReadDetails(const Json& entry, const std::string& prefix, const TownLayout& town, LevelRecord& level)
{
    engine::json::EntryReader r(entry, prefix);
    Unknown(r, entry, kDetailFields, "");
    // Entries are matched to levels by position, so the name is what catches two entries swapped
    // in the file.
    if (const Json* name = r.Field(entry, "name", "name"); name && (!name->is_string() || *name != level.name))
        r.Fail("name", "must name the level of the same entry in levels.json, \"" + level.name + "\", got " + Shown(*name));

    if (const auto d = entry.find("district"); d != entry.end() && r.ok()) {
        if (!d->is_string() || !town.FindDistrict(d->get<std::string>()))
            r.Fail("district", "names no district of the town, got " + Shown(*d) + " (districts: " + town.DistrictNames() + ")");
        else level.district = d->get<std::string>();
    }
    // A value of another type equals none of the three strings, so it needs no type test of its
    // own and ends in the same error.
    if (const auto t = entry.find("time"); t != entry.end() && r.ok()) {
        if (*t == "day") level.time = TimeOfDay::Day;
        else if (*t == "dusk") level.time = TimeOfDay::Dusk;
        else if (*t == "night") level.time = TimeOfDay::Night;
        else r.Fail("time", "must be \"day\", \"dusk\" or \"night\", got " + Shown(*t));
    }
    Count(r, entry, "traffic", 0, kMaxTraffic, level.traffic);
    Count(r, entry, "pedestrians", 0, kMaxPedestriansPerLevel, level.pedestrians);

    if (const auto list = entry.find("hazards"); list != entry.end() && r.ok()) {
        if (!list->is_array() || list->size() > kMaxHazards)
            r.Fail("hazards", "must be an array of at most " + std::to_string(kMaxHazards) + " hazards, got " + Shown(*list));
        for (size_t i = 0; r.ok() && list->is_array() && i < list->size(); ++i) {
            const Json& h = (*list)[i];
            const std::string at = "hazards[" + std::to_string(i) + "]";
            if (!h.is_object()) {
                r.Fail(at, "must be an object with kind and at, got " + Shown(h));
                break;
            }
            Unknown(r, h, kHazardFields, at + ".");
            HazardRecord hazard;
            if (const Json* kind = r.Field(h, "kind", at + ".kind")) {
                if (*kind == "chicane") hazard.kind = HazardKind::Chicane;
                else if (*kind == "roadworks") hazard.kind = HazardKind::Roadworks;
                else r.Fail(at + ".kind", "must be \"chicane\" or \"roadworks\", got " + Shown(*kind));
            }
            // A fraction of the whole drive from spawn to destination, not of one leg: 0.5 on an
            // 800 m drive asks for a start at 400 m, and PlanHazards takes the nearest start that
            // fits.
            if (const Json* where = r.Field(h, "at", at + ".at")) {
                if (!where->is_number() || !(where->get<double>() >= 0 && where->get<double>() <= 1))
                    r.Fail(at + ".at", "must be a number from 0 (the spawn) to 1 (the destination), got " + Shown(*where));
                else hazard.at = where->get<float>();
            }
            // Added only when both fields were read, so the plan below never works on a
            // half-filled hazard.
            if (r.ok()) level.hazards.push_back(hazard);
        }
        // Every hazard must find its stretch of road: one that cannot would silently be left out.
        if (r.ok()) {
            // Planned once the whole list is in, since each hazard also has to clear those placed
            // before it. AddHurdles runs the same deterministic plan, so what passes here finds
            // its place there too. The plan's message counts from 1 in file order: its "hazard 2"
            // is hazards[1].
            const HazardPlan plan = PlanHazards(town, level);
            if (!plan.error.empty()) r.Fail("hazards", plan.error);
        }
    }
    return r.message();
}

}  // namespace

// Returns an empty string on success, otherwise an error, and then levels is left exactly as it
// was.
std::string ParseLevelDetails(std::string_view jsonText, const TownLayout& town, std::vector<LevelRecord>& levels,
                              std::string_view shownName)
{
    const std::string file(shownName);
    Json root;
    if (std::string error = engine::json::Parse(jsonText, file, root); !error.empty()) return error;
    if (!root.is_object()) return file + ": must be an object with a 'levels' array";
    // Besides catching a forgotten level, equal sizes keep out[index++] below within bounds. A
    // missing or non-array list is left to ForEachNamedEntry.
    if (const auto list = root.find("levels"); list != root.end() && list->is_array() && list->size() != levels.size())
        return file + ": has " + std::to_string(list->size()) + " entries for " + std::to_string(levels.size()) +
               " levels; it needs one per level, in the order of levels.json";
    // Details go into a copy, because a bad fifth entry would otherwise leave the first four
    // levels already changed.
    std::vector<LevelRecord> out = levels;
    size_t index = 0;
    const std::string error =
        engine::json::ForEachNamedEntry(root, file, "levels", Shown, [&](const Json& entry, const std::string& prefix) {
            LevelRecord& level = out[index++];
            // Hazards are appended one by one, so without this a second parse over the same levels
            // would double them. It also means an entry with no hazards field ends up with none.
            level.hazards.clear();
            return ReadDetails(entry, prefix, town, level);
        });
    if (!error.empty()) return error;
    levels = std::move(out);
    return {};
}

// assets/town.json: the districts of the town and how each one looks. Read once, with the town.
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/JsonFields.h"
#include "platform/Log.h"
#include "scenes/GameContent.h"
#include "scenes/Town.h"

namespace {

using engine::json::Json;
using engine::json::Shown;

// Turns the town's JSON text into TownDistrict records, checking each field as it goes.
// LoadTownDistricts reads the file and hands its text to ParseTownDistricts, which runs
// ReadDistrict on the entries with one shared set of claimed cells. Errors travel back as text, an
// empty string meaning success, and the caller's vector changes only when the whole document is
// accepted. The order of entries is kept, and it matters: the layout gives grid cells that no
// district names the look of the first one.
const std::set<std::string> kDistrictFields = {"name",    "blocks",     "edgeHeights",    "innerHeights", "palette",
                                               "windows", "courtyards", "containerYards", "chimneys",     "gardens"};
// The error text in the heights lambda spells these limits out as 3 and 150, so change them
// together.
constexpr float kMinStorey = 3, kMaxHeight = 150;

// Returns the reader's message, empty when the entry is good. On a fault, d and taken may already
// hold part of the entry, so the caller must not use d.
std::string ReadDistrict(const Json& entry, const std::string& prefix, std::set<std::pair<int, int>>& taken,
                         TownDistrict& d)
{
    engine::json::EntryReader r(entry, prefix);
    for (auto it = entry.begin(); it != entry.end() && r.ok(); ++it)
        if (!kDistrictFields.count(it.key())) r.Fail(it.key(), "is not a district field (a typo?)");
    if (const Json* name = r.Field(entry, "name", "name")) {
        if (!name->is_string() || name->get<std::string>().empty()) r.Fail("name", "must be a non-empty string");
        else d.name = name->get<std::string>();
    }
    if (const Json* blocks = r.Field(entry, "blocks", "blocks")) {
        if (!blocks->is_array() || blocks->empty()) r.Fail("blocks", "must be a non-empty array of [column, row], got " + Shown(*blocks));
        for (size_t i = 0; r.ok() && blocks->is_array() && i < blocks->size(); ++i) {
            const Json& b = (*blocks)[i];
            const std::string at = "blocks[" + std::to_string(i) + "]";
            // The order of tests matters: the size is known before b[0] and b[1] are indexed, and
            // the range is checked before get<int>() narrows the values.
            if (!b.is_array() || b.size() != 2 || !b[0].is_number_integer() || !b[1].is_number_integer() ||
                b[0] < kFirstTownColumn || b[0] > kLastTownColumn || b[1] < kFirstTownRow || b[1] > kLastTownRow) {
                r.Fail(at, "must be [column, row], whole numbers, the column from " + std::to_string(kFirstTownColumn) +
                               " to " + std::to_string(kLastTownColumn) + " and the row from " +
                               std::to_string(kFirstTownRow) + " to " + std::to_string(kLastTownRow) + ", got " + Shown(b));
                break;
            }
            const std::pair<int, int> cell{b[0].get<int>(), b[1].get<int>()};
            // The set outlives this entry, so a cell is refused whether an earlier district or an
            // earlier item of this list claimed it.
            if (!taken.insert(cell).second) r.Fail(at, "is already in another district, got " + Shown(b));
            else d.blocks.push_back(cell);
        }
    }
    // Three comparisons bound both ends: [12, 30] passes, [2, 10] fails the first, [30, 12] the
    // last. Equal ends pass, and [20, 20] gives a fixed height.
    auto heights = [&](const char* key, float (&out)[2]) {
        const Json* h = r.Field(entry, key, key);
        if (!h) return;
        if (!h->is_array() || h->size() != 2 || !(*h)[0].is_number() || !(*h)[1].is_number() || (*h)[0] < kMinStorey ||
            (*h)[1] > kMaxHeight || (*h)[0] > (*h)[1])
            r.Fail(key, "must be [lowest, highest] in metres, from 3 to 150, got " + Shown(*h));
        else out[0] = (*h)[0].get<float>(), out[1] = (*h)[1].get<float>();
    };
    heights("edgeHeights", d.edgeHeight);
    heights("innerHeights", d.innerHeight);
    if (const Json* palette = r.Field(entry, "palette", "palette")) {
        if (!palette->is_array() || palette->empty()) r.Fail("palette", "must be a non-empty array of \"#rrggbb\", got " + Shown(*palette));
        for (size_t i = 0; r.ok() && palette->is_array() && i < palette->size(); ++i) {
            engine::Color c;
            if (!(*palette)[i].is_string() || !engine::json::HexColor((*palette)[i].get<std::string>(), c)) r.Fail("palette[" + std::to_string(i) + "]", "must be \"#rrggbb\", got " + Shown((*palette)[i]));
            else d.palette.push_back(c);
        }
    }
    // These keys may be left out; the field then keeps the value d came with.
    for (auto [key, field] : {std::pair{"windows", &d.windows}, std::pair{"courtyards", &d.courtyards},
                              std::pair{"containerYards", &d.containerYards}, std::pair{"chimneys", &d.chimneys},
                              std::pair{"gardens", &d.gardens}}) {
        const auto it = entry.find(key);
        if (it == entry.end() || !r.ok()) continue;
        // Both ends count. The layout tests a roll in [0, 1) with "<", so 0 means never and 1
        // means always.
        if (!it->is_number() || !(it->get<double>() >= 0 && it->get<double>() <= 1))
            r.Fail(key, "must be a share from 0 to 1, got " + Shown(*it));
        else *field = it->get<float>();
    }
    return r.message();
}

}  // namespace

std::string ParseTownDistricts(std::string_view jsonText, std::vector<TownDistrict>& out, std::string_view shownName)
{
    const std::string file(shownName);
    Json root;
    if (std::string error = engine::json::Parse(jsonText, file, root); !error.empty()) return error;
    if (!root.is_object()) return file + ": must be an object with a 'districts' array";
    std::vector<TownDistrict> parsed;
    // Declared outside the lambda because cells and names must be unique across all entries, not
    // within one.
    std::set<std::pair<int, int>> taken;
    std::set<std::string> names;
    const std::string error =
        engine::json::ForEachNamedEntry(root, file, "districts", Shown, [&](const Json& entry, const std::string& prefix) {
            TownDistrict d;
            std::string fault = ReadDistrict(entry, prefix, taken, d);
            // Checked only once the entry has read cleanly, and before the move below empties d.
            if (fault.empty() && !names.insert(d.name).second) fault = prefix + "field 'name' names a district twice";
            if (fault.empty()) parsed.push_back(std::move(d));
            return fault;
        });
    if (!error.empty()) return error;
    // Replaces whatever out held. The error returns above leave it untouched, so GameTown still
    // has an empty list to build its plain district from.
    out = std::move(parsed);
    return {};
}

std::string LoadTownDistricts(std::vector<TownDistrict>& out)
{
    const std::filesystem::path file = AssetFile("town.json");
    std::ifstream in(file, std::ios::binary);
    if (!in) return file.string() + ": is missing or cannot be read";
    std::ostringstream s;
    // An empty file inserts nothing, and the parser then gets empty text.
    s << in.rdbuf();
    return ParseTownDistricts(s.str(), out, file.string());
}

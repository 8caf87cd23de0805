// The town's districts: read from assets/town.json, each block built in its own district's look.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "scenes/Town.h"

namespace {

// Parses district descriptions and checks both ends of that path: broken text must give a precise
// error and leave the caller's list at its size, and the shipped file must produce a town whose
// buildings suit their districts. The bad cases are all edits of one small valid document. The
// shipped text goes through ParseTownDistricts and MakeTownLayout, and each building is then
// traced back to its district by position.
std::string ShippedTown()
{
    std::ifstream in(std::string(BUSDRIVE_SOURCE_DIR) + "/assets/town.json", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const TownDistrict* DistrictAt(const TownLayout& town, const engine::Vector3& p)
{
    // Blocks are 120 wide and block 0 starts at -240. An x of 130 gives 370 / 120 = 3.08, column
    // 3. The floor matters below the origin: a z of -250 gives -0.08, which must become row -1,
    // where a bare cast would give 0.
    const int column = static_cast<int>(std::floor((p.x + 240) / 120)), row = static_cast<int>(std::floor((p.z + 240) / 120));
    for (const TownDistrict& d : town.districts)
        for (const auto& [c, r] : d.blocks)
            if (c == column && r == row) return &d;
    return nullptr;
}

}  // namespace

// One broken document: what becomes the test's name, so it may hold only letters and digits, and
// message is a part of the expected error.
struct BadTown {
    const char* what;
    std::string text;
    const char* message;
};

class TownFileTest : public ::testing::TestWithParam<BadTown> {};

TEST_P(TownFileTest, NamesFileEntryAndFieldAndKeepsWhatWasThere)
{
    // Starts with one entry so that a parse which cleared or filled the list before failing would
    // show in the size.
    std::vector<TownDistrict> districts(1);
    const std::string error = ParseTownDistricts(GetParam().text, districts);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(error.rfind("assets/town.json: ", 0), 0u) << error;
    EXPECT_EQ(districts.size(), 1u);
}

const char* kOne = R"({"districts": [{"name": "A", "blocks": [[0, 0]], "edgeHeights": [6, 9], "innerHeights": [6, 9],
    "palette": ["#aabbcc"]}]})";

// Replaces the first match only. The text sought must occur in kOne, or replace throws
// std::out_of_range.
std::string With(const std::string& from, const std::string& to)
{
    std::string text = kOne;
    text.replace(text.find(from), from.size(), to);
    return text;
}

// In the expected messages entries count from 1 but list items from 0. The upside-down heights 9
// and 6 both lie within 3 to 150, so only their order is wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, TownFileTest,
    ::testing::Values(BadTown{"NotJson", "{\"districts\": [", "not valid JSON"},
                      BadTown{"NoList", "{}", "field 'districts' is missing"},
                      BadTown{"BlockOffTheGrid", With("[[0, 0]]", "[[0, 7]]"),
                              "entry 1 (A): field 'blocks[0]' must be [column, row], whole numbers, the column from 0 to 4 and the row from -1 to 4"},
                      BadTown{"BlockTwice", With("[[0, 0]]", "[[0, 0], [0, 0]]"), "field 'blocks[1]' is already in another district"},
                      BadTown{"UpsideDownHeights", With("\"edgeHeights\": [6, 9]", "\"edgeHeights\": [9, 6]"),
                              "field 'edgeHeights' must be [lowest, highest] in metres, from 3 to 150"},
                      BadTown{"BadColour", With("#aabbcc", "blue"), "field 'palette[0]' must be \"#rrggbb\", got \"blue\""},
                      BadTown{"ShareAboveOne", With("\"palette\"", "\"chimneys\": 3, \"palette\""),
                              "field 'chimneys' must be a share from 0 to 1, got 3"},
                      BadTown{"Typo", With("\"palette\"", "\"colour\": 1, \"palette\""), "field 'colour' is not a district field"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(TownDistricts, EachBlockIsBuiltInItsDistrictsLook)
{
    std::vector<TownDistrict> districts;
    ASSERT_EQ(ParseTownDistricts(ShippedTown(), districts), "");
    const TownLayout town = MakeTownLayout(districts);
    ASSERT_EQ(town.districts.size(), 4u);
    std::map<std::string, float> tallest;
    std::map<std::string, int> containers;
    for (const TownBox& b : town.buildings) {
        const TownDistrict* d = DistrictAt(town, b.center);
        ASSERT_NE(d, nullptr) << "a building outside every district";
        if (b.round) continue;  // chimneys stand over their sheds
        EXPECT_LE(b.size.y, std::max(d->edgeHeight[1], d->innerHeight[1]) + 1e-3f) << d->name;
        tallest[d->name] = std::max(tallest[d->name], b.size.y);
        // Adds 1 for a box with exactly a container's footprint, 2.5 by 6.1, and 0 otherwise.
        containers[d->name] += b.size.x == 2.5f && b.size.z == 6.1f;
    }
    // The centre's towers over the suburb's houses, containers on the docks only.
    EXPECT_GT(tallest["Centre"], 2 * tallest["Suburb"]);
    EXPECT_GT(containers["Harbour"], 20);
    EXPECT_EQ(containers["Centre"] + containers["Suburb"], 0);
}

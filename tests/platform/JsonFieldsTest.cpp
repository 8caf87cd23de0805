// The walk over a content file's list of entries that both content loaders share: the messages
// for a broken list, the prefix each entry's messages start with, and that the first fault ends it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/JsonFields.h"

using namespace engine::json;

namespace {

struct Walk {
    std::string error;
    std::vector<std::string> prefixes;  // in the order the entries were read
};

// Refuses any entry that has "bad" set, with a message on its prefix.
Walk WalkOver(const std::string& text, std::string (*describe)(const Json&) = TypeOf)
{
    Walk w;
    Json root;
    EXPECT_EQ(Parse(text, "f.json", root), "") << text;
    w.error = ForEachNamedEntry(root, "f.json", "items", describe, [&](const Json& entry, const std::string& prefix) {
        w.prefixes.push_back(prefix);
        return entry.contains("bad") ? prefix + "field 'bad' is set" : std::string();
    });
    return w;
}

TEST(ForEachNamedEntry, ListFaultsNameTheFileAndTheList)
{
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {
             Case{R"({})", "f.json: field 'items' is missing"},
             Case{R"({"items": 3})", "f.json: field 'items' must be an array, got a number"},
             Case{R"({"items": {}})", "f.json: field 'items' must be an array, got an object"},
             Case{R"({"items": []})", "f.json: field 'items' has no entries"},
             Case{R"({"items": [{"name": "A"}, "x"]})", "f.json: entry 2: must be an object, got a string"},
         }) {
        const Walk w = WalkOver(c.text);
        EXPECT_EQ(w.error, c.error) << c.text;
    }
    // The loader chooses how a wrong value is shown.
    EXPECT_EQ(WalkOver(R"({"items": [7]})", Shown).error, "f.json: entry 1: must be an object, got 7");
}

TEST(ForEachNamedEntry, EachEntryIsNamedByItsNameOrAsUnnamed)
{
    const Walk w = WalkOver(R"({"items": [{"name": "Red"}, {}, {"name": ""}, {"name": 4}, {"name": "Last"}]})");
    EXPECT_EQ(w.error, "");
    EXPECT_EQ(w.prefixes, (std::vector<std::string>{"f.json: entry 1 (Red): ", "f.json: entry 2 (unnamed): ",
                                                     "f.json: entry 3 (unnamed): ", "f.json: entry 4 (unnamed): ",
                                                     "f.json: entry 5 (Last): "}));
}

TEST(ForEachNamedEntry, TheFirstFaultEndsTheWalk)
{
    const Walk w = WalkOver(R"({"items": [{"name": "A"}, {"name": "B", "bad": 1}, {"name": "C", "bad": 1}, 5]})");
    EXPECT_EQ(w.error, "f.json: entry 2 (B): field 'bad' is set");
    EXPECT_EQ(w.prefixes.size(), 2u) << "entries after the fault are not read";
}

}  // namespace

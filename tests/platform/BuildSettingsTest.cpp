/*
 * Checks how the settings JSON is read: from a string with Parse, from a path with Load, and once
 * per run through Get. A damaged member is reported in the log and keeps its default, while the
 * other members are still read. The tests therefore look at both the returned values and the
 * captured log lines. Get keeps its result between calls, so the test that uses it resets that
 * state before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/BuildSettings.h"
#include "platform/Log.h"

using engine::BuildSettings;
using engine::Log;

namespace {
// Expected values are taken from a default-constructed object, so a changed default does not break
// the tests.
const BuildSettings kDefaults;
}

TEST(BuildSettingsTest, ReadsEveryMember)
{
    Log::Capture log;
    const BuildSettings s = BuildSettings::Parse(R"({"storeApplicationId": "com.example.bus",
        "publisherName": "Example Games", "privacyPolicyUrl": "https://example.com/p",
        "adPublisherId": "0123456789abcdef0123456789abcdef", "rateApplicationId": "com.example.rate",
        "storeWebDetailsUrl": "https://example.com/details?id="})",
                                                 "settings.json");
    EXPECT_EQ(s.storeApplicationId, "com.example.bus");
    EXPECT_EQ(s.publisherName, "Example Games");
    EXPECT_EQ(s.privacyPolicyUrl, "https://example.com/p");
    EXPECT_EQ(s.adPublisherId, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(s.rateApplicationId, "com.example.rate");
    EXPECT_EQ(s.storeWebDetailsUrl, "https://example.com/details?id=");
    // A valid file must log nothing; a member name that Parse did not know would show up here.
    EXPECT_TRUE(log.Lines().empty());
}

struct BadCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits only.
    const char* name;
    const char* text;
    const char* logged;  // part of the one error line
};
class BadSettingsTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSettingsTest, NamesTheProblemAndKeepsTheDefaults)
{
    const auto c = GetParam();
    Log::Capture log;
    const BuildSettings s = BuildSettings::Parse(c.text, "assets/settings.json");
    EXPECT_EQ(s.storeApplicationId, kDefaults.storeApplicationId);
    EXPECT_EQ(s.privacyPolicyUrl, kDefaults.privacyPolicyUrl);
    EXPECT_EQ(s.adPublisherId, kDefaults.adPublisherId);
    // Exactly one line is expected, so a single mistake must not cause follow-up messages.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("assets/settings.json"), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find(c.logged), std::string::npos) << log.Lines()[0].text;
}

// The first three texts are no JSON object at all, so the message speaks of the whole file. The
// others are well formed but have a member of the wrong type, with a refused value or with an
// unknown name, and the message must name that member. ScriptAddress needs the j delimiter because
// its text contains a closing parenthesis followed by a quote, which would end a plain raw string.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsTest,
    ::testing::Values(BadCase{"Truncated", R"({"storeApplicationId": "com.x)", "not a JSON object"},
                      BadCase{"Array", "[1, 2]", "not a JSON object"},
                      BadCase{"Empty", "", "not a JSON object"},
                      BadCase{"NumberForAnId", R"({"storeApplicationId": 7})", "storeApplicationId"},
                      BadCase{"IdWithASpace", R"({"storeApplicationId": "com.x; rm -rf"})", "storeApplicationId"},
                      BadCase{"ScriptAddress", R"j({"privacyPolicyUrl": "javascript:alert(1)"})j", "privacyPolicyUrl"},
                      BadCase{"RateIdWithAQuery", R"({"rateApplicationId": "com.x&next=evil"})", "rateApplicationId"},
                      BadCase{"LocalFileRatePage", R"({"storeWebDetailsUrl": "file:///etc/passwd?"})", "storeWebDetailsUrl"},
                      BadCase{"ShortPublisherId", R"({"adPublisherId": "ABC"})", "adPublisherId"},
                      BadCase{"UnknownMember", R"({"colour": "red"})", "unknown member 'colour'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildSettingsTest, OneBadMemberLeavesTheOthersRead)
{
    // The number 3 is not a valid address, yet the publisher name beside it is kept.
    const BuildSettings s =
        BuildSettings::Parse(R"({"publisherName": "Example Games", "privacyPolicyUrl": 3})", "settings.json");
    EXPECT_EQ(s.publisherName, "Example Games");
    EXPECT_EQ(s.privacyPolicyUrl, kDefaults.privacyPolicyUrl);
}

TEST(BuildSettingsTest, AMissingFileGivesTheDefaultsQuietlyAndTheShippedFileIsValid)
{
    // One capture covers both loads: a missing file is not an error, and the shipped file must not
    // cause a single message.
    Log::Capture log;
    const BuildSettings missing = BuildSettings::Load(std::filesystem::temp_directory_path() / "no-such-busdrive.json");
    EXPECT_EQ(missing.publisherName, kDefaults.publisherName);
    const BuildSettings shipped = BuildSettings::Load(std::filesystem::path(BUSDRIVE_SOURCE_DIR) / "assets/settings.json");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(shipped.storeApplicationId.empty());
}

TEST(BuildSettingsTest, GetReadsTheFileNamedByTheEnvironmentOnce)
{
    const auto dir = std::filesystem::temp_directory_path() / "busdrive-settings-test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.json") << R"({"publisherName": "From The File"})";
    ::setenv("BUSDRIVE_ASSETS", dir.c_str(), 1);
    // Drops whatever an earlier test caused to be read, so that the next Get looks at the folder
    // named in the environment.
    BuildSettings::ResetForTests();
    EXPECT_EQ(BuildSettings::Get().publisherName, "From The File");
    // The file changes on disk while the next Get must still return the first content.
    std::ofstream(dir / "settings.json") << R"({"publisherName": "Changed"})";
    EXPECT_EQ(BuildSettings::Get().publisherName, "From The File") << "read once per run";
    ::unsetenv("BUSDRIVE_ASSETS");
    // Without this reset, later tests in the same process would still get "From The File".
    BuildSettings::ResetForTests();
    std::filesystem::remove_all(dir);
}

TEST(BuildSettingsTest, ReadsTheAdAndLocationSimulations)
{
    Log::Capture log;
    const BuildSettings s = BuildSettings::Parse(R"({"ads": {"loadSeconds": 2.5, "failureRate": 0.25, "seed": 9,
        "networks": ["One"], "remoteData": "{}"},
        "location": {"status": "initialising:3", "latitude": -33.5, "timestamp": 1000}})",
                                                 "settings.json");
    EXPECT_FLOAT_EQ(s.ads.loadSeconds, 2.5f);
    EXPECT_FLOAT_EQ(s.ads.failureRate, 0.25f);
    EXPECT_EQ(s.ads.seed, 9u);
    EXPECT_EQ(s.ads.networks, std::vector<std::string>{"One"});
    const auto sim = s.LocationSimulationOf();
    // The number after the colon in "initialising:3" is the length of that phase in seconds.
    EXPECT_EQ(sim.initialisingSeconds, 3);
    EXPECT_FLOAT_EQ(sim.fix.latitude, -33.5f);
    EXPECT_EQ(sim.fix.timestamp, 1000);
    // Longitude is not in the text, so it keeps its default although its neighbours in the same
    // object were set.
    EXPECT_FLOAT_EQ(sim.fix.longitude, kDefaults.locationFix.longitude);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(BuildSettingsTest, ADamagedSimulationMemberIsNamedAndTheRestStillCounts)
{
    struct Case {
        const char* text;
        const char* logged;
    };
    // A rate above 1, an empty network list, an unknown name, and a number where an object
    // belongs. Nested members are reported with their path, such as "ads.failureRate".
    for (const Case c : {Case{R"({"ads": {"failureRate": 1.5, "seed": 4}})", "ads.failureRate"},
                         Case{R"({"ads": {"networks": [], "seed": 4}})", "ads.networks"},
                         Case{R"({"ads": {"colour": 1, "seed": 4}})", "unknown member 'ads.colour'"},
                         Case{R"({"ads": 3, "location": {"status": "lost"}})", "member 'ads' must be an object"}}) {
        Log::Capture log;
        const BuildSettings s = BuildSettings::Parse(c.text, "settings.json");
        ASSERT_FALSE(log.Lines().empty()) << c.text;
        // Only the first line is compared, because the last case has a bad status as well as the
        // bad "ads" member.
        EXPECT_NE(log.Lines()[0].text.find(c.logged), std::string::npos) << log.Lines()[0].text;
        EXPECT_FLOAT_EQ(s.ads.failureRate, kDefaults.ads.failureRate);
        EXPECT_EQ(s.location, kDefaults.location);
        // The first three texts carry a valid seed beside the damaged member, and it must survive.
        // The last one has no seed to check.
        if (std::string(c.text).find("seed") != std::string::npos) EXPECT_EQ(s.ads.seed, 4u);
    }
}

// The location probe against the simulated service: what it writes, when it gives up, what it hands
// to the ad test console, and whether it leaves the service on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/ScrollingTextArea.h"
#include "diagnostics/TestLocationService.h"
#include "platform/LocationService.h"
#include "platform/Log.h"
#include "support/GameFixture.h"

using namespace engine;

namespace {

// Records what the console's location operation receives.
class RecordingAdManager : public AdManager {
public:
    void OnStart() override {}  // no SDK for this test
    void UpdateLocation(float latitude, float longitude, float horizAcc, float vertAcc, float alt, double timestamp) override
    {
        // The timestamp is narrowed to float to fit the list. Floats near 1.7 billion lie 128
        // apart, so 1700000000.5 becomes 1700000000; the expected list rounds the same way and
        // still matches.
        received.push_back({latitude, longitude, horizAcc, vertAcc, alt, static_cast<float>(timestamp)});
    }
    std::vector<std::vector<float>> received;
};

// One run of the probe: how the service behaves, then what must come of it. With fix set, the ad
// manager must receive the location once; leftRunning tells whether the service may still be on
// afterwards.
struct ProbeCase {
    const char* name;
    LocationStatus settlesOn;
    double initialisingSeconds;
    int stillInitialising;  // "still initializing location" lines
    const char* lastLine;
    bool fix;
    bool leftRunning;
};

}  // namespace

class LocationProbeTest : public GameFixture, public ::testing::WithParamInterface<ProbeCase> {
protected:
    void TearDown() override
    {
        GameFixture::TearDown();
        // The service is reached through static functions and is not part of the scene, so its
        // state is reset here to keep it from leaking into the next test.
        LocationService::ResetForTests();
    }
};

TEST_P(LocationProbeTest, WritesTheOutcome)
{
    const ProbeCase c = GetParam();
    LocationService::ResetForTests();
    LocationSimulation sim;
    sim.settlesOn = c.settlesOn;
    sim.initialisingSeconds = c.initialisingSeconds;
    // The order here is latitude, longitude, altitude, horizontal accuracy, vertical accuracy,
    // time. The ad manager takes the altitude after the accuracies, so 3 moves from third to fifth
    // place; the values all differ so that a swap shows.
    sim.fix = {52.25f, 4.5f, 3.0f, 12.5f, 4.0f, 1700000000.5};
    // Configured before Boot, because the probe starts the service once the scene runs.
    LocationService::Configure(sim);

    ScrollingTextArea* console = nullptr;
    RecordingAdManager* manager = nullptr;
    Log::Capture log;
    Boot({[&](Scene& s) {
        console = &s.CreateObject("Console").AddComponent<ScrollingTextArea>();
        manager = &s.CreateObject("AdManager").AddComponent<RecordingAdManager>();
        auto& probe = s.CreateObject("Probe").AddComponent<TestLocationService>();
        probe.console = console;
        probe.adManager = manager;
    }});
    Frames(30 * 4);  // 30 s of game time in quarter seconds: well past the twenty polls

    std::vector<std::string> lines;
    // The first 11 characters of a console line are dropped before comparing. substr throws on a
    // line shorter than that, so a change to the prefix has to be followed here.
    for (size_t i = 0; i < console->text.LineCount(); ++i) lines.push_back(std::string(console->text.Line(i)).substr(11));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "Starting location service");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "still initializing location"), c.stillInitialising);
    EXPECT_EQ(lines.back(), c.lastLine);
    // The first line, the waiting lines and the outcome are the whole output: with three waits
    // that makes five lines.
    EXPECT_EQ(lines.size(), 2u + static_cast<size_t>(c.stillInitialising));
    EXPECT_EQ(log.Count("location service start"), 1);
    if (c.fix) {
        ASSERT_EQ(manager->received.size(), 1u);
        EXPECT_EQ(manager->received[0], (std::vector<float>{52.25f, 4.5f, 12.5f, 4.0f, 3.0f, 1700000000.5f}))
            << "latitude, longitude, horizontal and vertical accuracy, altitude, timestamp";
    } else {
        EXPECT_TRUE(manager->received.empty());
    }
    // The probe stops the service after reading a location; after a timeout or a failure it leaves
    // it alone.
    EXPECT_EQ(LocationService::StopCount(), c.fix ? 1 : 0);
    // Any status other than Stopped counts as left on, including Failed.
    EXPECT_EQ(LocationService::status() != LocationStatus::Stopped, c.leftRunning);
}

constexpr double kForever = LocationSimulation::kForever;
// The edge case is a service ready after 20 s: the twenty waits are used up by then, so the probe
// reports a timeout although the service has just come up. A stopped service takes the same path
// as a running one, and its location is written and passed on.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocationProbeTest,
    ::testing::Values(
        ProbeCase{"RunningAtOnce", LocationStatus::Running, 0, 0, "Location: 52.25 4.5 3 12.5 1700000000.5", true, false},
        ProbeCase{"RunningAfterThreeSeconds", LocationStatus::Running, 3, 3, "Location: 52.25 4.5 3 12.5 1700000000.5", true,
                  false},
        ProbeCase{"InitialisingForEver", LocationStatus::Running, kForever, 20, "Location Timed out", false, true},
        ProbeCase{"RunningAfterTheTwentiethWait", LocationStatus::Running, 20, 20, "Location Timed out", false, true},
        ProbeCase{"Failed", LocationStatus::Failed, 0, 0, "Unable to determine device location", false, true},
        ProbeCase{"StoppedReadsLikeRunning", LocationStatus::Stopped, 0, 0, "Location: 52.25 4.5 3 12.5 1700000000.5", true,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The simulated location service: the --location forms, and the status over real time.
#include <gtest/gtest.h>

#include "platform/LocationService.h"
#include "platform/Time.h"

using namespace engine;

// One option text and what it must parse to. When valid is false the last two fields are not
// compared, so those rows only fill them in.
struct SimCase {
    const char* text;
    bool valid;
    LocationStatus settlesOn;
    double initialising;
};
class LocationParseTest : public ::testing::TestWithParam<SimCase> {};

TEST_P(LocationParseTest, ReadsTheOptionForms)
{
    const auto c = GetParam();
    std::string error;
    const auto sim = LocationSimulation::Parse(c.text, {}, error);
    // This must be an ASSERT: past it, a valid case is known to hold a value, so the dereferences
    // below are sound.
    ASSERT_EQ(sim.has_value(), c.valid) << c.text;
    if (!c.valid) {
        // A refusal has to quote the text it was given, so the message shows which option was
        // wrong.
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
        return;
    }
    EXPECT_EQ(sim->settlesOn, c.settlesOn);
    EXPECT_EQ(sim->initialisingSeconds, c.initialising);
}

// The plain words settle with no initialising time. A bare "initialising" lasts kForever, while a
// number after the colon gives the seconds, zero included. An empty, negative, infinite or
// suffixed number is refused, and so is "Running", since the words are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Forms, LocationParseTest,
    ::testing::Values(SimCase{"running", true, LocationStatus::Running, 0},
                      SimCase{"failed", true, LocationStatus::Failed, 0},
                      SimCase{"stopped", true, LocationStatus::Stopped, 0},
                      SimCase{"initialising", true, LocationStatus::Running, LocationSimulation::kForever},
                      SimCase{"initialising:2.5", true, LocationStatus::Running, 2.5},
                      SimCase{"initialising:0", true, LocationStatus::Running, 0},
                      SimCase{"initialising:", false, {}, 0}, SimCase{"initialising:-1", false, {}, 0},
                      SimCase{"initialising:3s", false, {}, 0}, SimCase{"initialising:inf", false, {}, 0},
                      SimCase{"Running", false, {}, 0}, SimCase{"", false, {}, 0}));

// The service and the clock are static state shared by the whole test program, so both are reset
// before and after. Moving unscaledNow by hand stands in for waiting.
TEST(LocationServiceTest, InitialisesForItsTimeThenSettlesAndStops)
{
    LocationService::ResetForTests();
    Time::Reset();
    LocationSimulation sim;
    sim.initialisingSeconds = 2;
    sim.fix.latitude = 1.5f;
    LocationService::Configure(sim);
    EXPECT_EQ(LocationService::status(), LocationStatus::Stopped);
    LocationService::Start();
    EXPECT_EQ(LocationService::status(), LocationStatus::Initializing);
    Time::unscaledNow += 1.75;
    EXPECT_EQ(LocationService::status(), LocationStatus::Initializing);
    // 1.75 + 0.25 is exactly 2 in binary floating point, so this checks the boundary itself:
    // initialising ends once the full time has passed, not just after it.
    Time::unscaledNow += 0.25;
    EXPECT_EQ(LocationService::status(), LocationStatus::Running);
    EXPECT_EQ(LocationService::lastData().latitude, 1.5f);
    LocationService::Stop();
    EXPECT_EQ(LocationService::status(), LocationStatus::Stopped);
    EXPECT_EQ(LocationService::StartCount(), 1);
    EXPECT_EQ(LocationService::StopCount(), 1);
    LocationService::ResetForTests();
    Time::Reset();
}

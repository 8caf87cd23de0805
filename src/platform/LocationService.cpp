/*
 * Simulates a location provider without a timer or thread: Start records the time, and status
 * works out the answer from the clock at each call. The simulation is taken from the build
 * settings when the state is first used, and Configure replaces it, even while the service is
 * started. Start and Stop count every call, including those that change nothing.
 */
#include "platform/LocationService.h"

#include <charconv>
#include <cmath>

#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace engine {

namespace {

struct State {
    LocationSimulation simulation;
    bool started = false;
    double startedAt = 0;
    int starts = 0;
    int stops = 0;
};
State Fresh()
{
    State s;
    s.simulation = BuildSettings::Get().LocationSimulationOf();
    return s;
}
State& S()
{
    static State s = Fresh();
    return s;
}

}  // namespace

std::string_view LocationStatusName(LocationStatus status)
{
    switch (status) {
    case LocationStatus::Stopped: return "stopped";
    case LocationStatus::Initializing: return "initialising";
    case LocationStatus::Running: return "running";
    case LocationStatus::Failed: return "failed";
    }
    return "?";
}

std::optional<LocationSimulation> LocationSimulation::Parse(std::string_view text, const LocationFix& fix, std::string& error)
{
    LocationSimulation sim;
    sim.fix = fix;
    if (text == "running") return sim;
    if (text == "failed" || text == "stopped") {
        // initialisingSeconds stays 0 here, so the service reports this status as soon as it is
        // started.
        sim.settlesOn = text == "failed" ? LocationStatus::Failed : LocationStatus::Stopped;
        return sim;
    }
    constexpr std::string_view kInit = "initialising";
    if (text == kInit) {
        sim.initialisingSeconds = kForever;
        return sim;
    }
    if (text.substr(0, kInit.size() + 1) == "initialising:") {
        const std::string_view number = text.substr(kInit.size() + 1);
        // from_chars takes no leading space or plus sign. The end check refuses trailing text such
        // as "5s", and isfinite refuses "inf" and "nan", which from_chars accepts. For
        // "initialising:2.5" the number is "2.5", and settlesOn keeps its default, Running.
        double seconds = -1;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), seconds);
        if (ec == std::errc() && end == number.data() + number.size() && std::isfinite(seconds) && seconds >= 0 &&
            seconds <= 1e6) {
            sim.initialisingSeconds = seconds;
            return sim;
        }
    }
    error = "'" + std::string(text) + "' is not running, failed, stopped, initialising or initialising:N (N seconds, 0 to 1000000)";
    return std::nullopt;
}

void LocationService::Start()
{
    ++S().starts;
    // A repeated Start keeps the first start time, so it does not prolong the initialising phase.
    if (S().started) return;
    S().started = true;
    S().startedAt = Time::unscaledNow;
    Log::Info("Location service: started (simulated, settles on " +
              std::string(LocationStatusName(S().simulation.settlesOn)) + ")");
}

void LocationService::Stop()
{
    ++S().stops;
    if (!S().started) return;
    S().started = false;
    Log::Info("Location service: stopped");
}

LocationStatus LocationService::status()
{
    const State& s = S();
    if (!s.started) return LocationStatus::Stopped;
    // The small slack absorbs rounding in the clock: ten steps of 0.1 add up to
    // 0.9999999999999999, which still ends a wait of 1 second. With kForever the right side is
    // infinite, so the service stays Initializing.
    if (Time::unscaledNow + 1e-9 < s.startedAt + s.simulation.initialisingSeconds) return LocationStatus::Initializing;
    return s.simulation.settlesOn;
}

LocationFix LocationService::lastData() { return S().simulation.fix; }

void LocationService::Configure(const LocationSimulation& simulation) { S().simulation = simulation; }
const LocationSimulation& LocationService::Simulation() { return S().simulation; }
int LocationService::StartCount() { return S().starts; }
int LocationService::StopCount() { return S().stops; }
// Reads the simulation from the build settings again, dropping what Configure set, and zeroes both
// counts.
void LocationService::ResetForTests() { S() = Fresh(); }

}  // namespace engine

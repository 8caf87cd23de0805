#pragma once
// The device's location service. On the desktop a simulated provider stands in: after Start it
// reports the status the simulation says (at once, or after some seconds of initialising) and a
// fixed fix. The simulation comes from assets/settings.json and the --location option.
//
//   LocationService::Start();
//   if (LocationService::status() == LocationStatus::Running) use(LocationService::lastData());
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class LocationStatus { Stopped, Initializing, Running, Failed };
std::string_view LocationStatusName(LocationStatus status);  // "stopped", "initialising", ...

struct LocationFix {
    float latitude = 0;
    float longitude = 0;
    float altitude = 0;
    float horizontalAccuracy = 0;
    float verticalAccuracy = 0;
    double timestamp = 0;  // seconds since 1970
};

struct LocationSimulation {
    // What the service settles on after starting: Running, Failed, or Stopped (a service that never
    // comes up); Initializing is reported first for initialisingSeconds of real time.
    LocationStatus settlesOn = LocationStatus::Running;
    double initialisingSeconds = 0;  // infinity: initialises for ever
    LocationFix fix;

    static constexpr double kForever = std::numeric_limits<double>::infinity();
    // "running", "failed", "stopped", "initialising" (for ever) or "initialising:N" (N seconds,
    // then running). None, with a message in error, for anything else.
    static std::optional<LocationSimulation> Parse(std::string_view text, const LocationFix& fix, std::string& error);
};

class LocationService {
public:
    static void Start();
    static void Stop();
    static LocationStatus status();
    static LocationFix lastData();
    static bool isRunning() { return status() == LocationStatus::Running; }

    static void Configure(const LocationSimulation& simulation);
    static const LocationSimulation& Simulation();
    static int StartCount();
    static int StopCount();
    static void ResetForTests();
};

}  // namespace engine

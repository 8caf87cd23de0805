#pragma once
#include <optional>
#include <string>
#include <vector>

constexpr double kCampaignFrameSeconds = 0.05;
// How long a run may be bounded to; scripts take the same bounds for their waits.
constexpr long kMaxRunFrames = 1000000000L;
constexpr double kMinRunSeconds = 0.001;
constexpr double kMaxRunSeconds = 1.0e7;

struct Options {
    bool headless = false;
    std::string dataDir;
    std::optional<long> frames;
    std::optional<double> seconds;
    std::string script;
    std::string screenshot;
    std::string flow = "main";
    std::string platform = "desktop";
    std::optional<int> level;
    std::optional<int> vehicle;
    bool freeRide = false;
    bool autopilot = false;
    bool campaign = false;
    bool quiet = false;
    bool verbose = false;
    double frameSeconds = 1.0 / 60.0;
    int width = 1280;
    int height = 720;
    bool noVsync = false;
    // The 3D scene's size against the window's: "auto" picks it from the frame times, a number in
    // [0.5, 1] fixes it; empty: auto, except for runs that take screenshots (full size, so their
    // pictures do not depend on the machine's load).
    std::string renderScale;
    std::string scene;     // start in this scene of the build list
    std::string location;  // the simulated location service: running|initialising[:N]|failed|stopped
    bool profile = false;
};

struct ParseResult {
    std::optional<Options> options;  // none: exit with exitCode (help/version print and exit 0)
    int exitCode = 0;
};

// Parses the command line; usage errors print to stderr and give exit code 2.
ParseResult ParseOptions(int argc, char** argv);

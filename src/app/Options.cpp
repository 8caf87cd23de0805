/*
 * Turns the command line into an Options value, or into an exit code when there is nothing to run.
 * CLI11 checks single values and the pairs marked with excludes while it parses; ParseOptions then
 * rejects the remaining combinations and finally settles the campaign's frame length. Options that
 * are not given keep the defaults from the struct.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>

#include "platform/LocationService.h"

namespace {

// A usage error is one line that says what is wrong; the whole help text would bury it.
ParseResult UsageError(const std::string& message)
{
    std::cerr << "busdrive: " << message << "; see --help\n";
    return {std::nullopt, 2};
}

// NaN compares false with both ends of a range, so a range check alone lets it through.
const CLI::Validator kFinite(
    [](std::string& value) {
        // A validator returns an empty string to accept and a message to reject. Text that is no
        // number, such as "abc", gets the same message as "nan" or "inf".
        double v = 0;
        return CLI::detail::lexical_cast(value, v) && std::isfinite(v) ? std::string() : "must be a finite number";
    },
    "FINITE");

// RunGame reads an empty dataDir as "not given" and would go on to the default or a fresh folder,
// so an explicitly empty value is refused here.
const CLI::Validator kNotEmpty([](std::string& value) { return value.empty() ? "must not be empty" : ""; }, "");

// Uses the location service's own parser, so the accepted forms cannot drift from it. The parsed
// value is dropped; StartFirstScene parses the text again.
CLI::Validator LocationCheck()
{
    return CLI::Validator(
        [](std::string& value) {
            std::string error;
            return engine::LocationSimulation::Parse(value, {}, error) ? std::string() : error;
        },
        "running|initialising[:N]|failed|stopped");
}

}  // namespace

ParseResult ParseOptions(int argc, char** argv)
{
    // CLI11 keeps references to these fields and writes to them during parse, so the object has to
    // outlive that call.
    Options o;
    CLI::App app{"busdrive: drive a bus through ten timed passenger missions"};
    app.set_version_flag("--version", std::string("busdrive ") + "0.1.0");
    app.add_flag("--headless", o.headless, "Run without a window (tests, scripts, autopilot)");
    app.add_option("--data-dir", o.dataDir, "Folder for the preference store and save file")->check(kNotEmpty);
    // The pointer is kept so that --seconds can exclude this option: RunLimits turns both into one
    // frame count.
    auto* frames = app.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::Range(1L, kMaxRunFrames));
    app.add_option("--seconds", o.seconds, "Stop after this many seconds of frames")
        ->check(kFinite & CLI::Range(kMinRunSeconds, kMaxRunSeconds))
        ->excludes(frames);
    app.add_option("--script", o.script, "Run an automation script")->check(CLI::ExistingFile);
    app.add_option("--screenshot", o.screenshot, "Write a PNG of the window at the end of the run");
    app.add_option("--flow", o.flow, "Menu flow")->check(CLI::IsMember({"main", "simple"}));
    app.add_option("--platform", o.platform, "Platform code paths")->check(CLI::IsMember({"desktop", "android"}));
    // These fixed limits apply before any content is read; StartFirstScene checks level and
    // vehicle again against what was loaded.
    app.add_option("--level", o.level, "Start this mission level directly (1-10)")->check(CLI::Range(1, 10));
    app.add_option("--vehicle", o.vehicle, "Start with this vehicle (1-6)")->check(CLI::Range(1, 6));
    app.add_flag("--free-ride", o.freeRide, "Start a free ride directly");
    app.add_flag("--autopilot", o.autopilot, "Let the built-in driver play");
    app.add_flag("--campaign", o.campaign, "Play the ten missions in a row and print a results table");
    auto* quiet = app.add_flag("--quiet", o.quiet, "No log lines on stderr (the log file in the data folder has them all)");
    app.add_flag("--verbose", o.verbose, "Echo every log line on stderr, not only the warnings")->excludes(quiet);
    // Kept so that the end of the function can tell whether the option was given, even with a
    // value equal to the default.
    auto* frameSeconds = app.add_option("--frame-seconds", o.frameSeconds,
                                        "Length of a headless frame (1/60 s; 0.05 s for --campaign)")
                             ->check(kFinite & CLI::Range(0.001, 0.1));
    app.add_option("--width", o.width, "Window width")->check(CLI::Range(320, 7680));
    app.add_option("--height", o.height, "Window height")->check(CLI::Range(240, 4320));
    app.add_flag("--no-vsync", o.noVsync, "Do not wait for the display's refresh");
    // Stored as text because it holds either the word or a number: "auto" and "0.75" pass, "0.4"
    // and "nan" do not.
    app.add_option("--render-scale", o.renderScale,
                   "Draw the 3D scene at this fraction of the window's size (0.5-1), or auto to keep 60 frames a "
                   "second (default: auto; 1 for runs with --script or --screenshot)")
        ->check(CLI::IsMember({"auto"}) | (kFinite & CLI::Range(0.5, 1.0)));
    app.add_option("--scene", o.scene, "Start in this scene of the build list, by name");
    app.add_option("--location", o.location, "Simulated location service: running, initialising[:N], failed or stopped")
        ->check(LocationCheck());
    app.add_flag("--profile", o.profile, "Print the frame's per-pass timings (median, 95th percentile) at exit");
    // The help and version exceptions derive from ParseError, so their handlers must come first;
    // otherwise --help would end as a usage error with code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion& e) {
        std::cout << app.version() << "\n";
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }
    if (o.freeRide && o.level) {
        return UsageError("--free-ride and --level cannot go together");
    }
    // With a script the pair is allowed, since the autopilot then only drives the bus and
    // RunAutopilotMission is not used.
    if (o.autopilot && o.freeRide && o.script.empty()) {
        return UsageError("--autopilot plays missions; a free ride has none (use --level N)");
    }
    // StartFirstScene returns right after starting a named scene, so the level, vehicle and mode
    // would never be applied.
    if (!o.scene.empty() && (o.level || o.vehicle || o.freeRide || o.campaign))
        return UsageError("--scene starts a scene as it is; drop --level/--vehicle/--free-ride/--campaign");
    // --vehicle is still allowed: it sets the bus for the first mission.
    if (o.campaign && (o.level || o.freeRide)) {
        return UsageError("--campaign plays every level; drop --level/--free-ride");
    }
    // The campaign is a measurement run: longer frames keep the physics at its own fixed step
    // and spend less on per-frame work.
    if (o.campaign && frameSeconds->count() == 0) o.frameSeconds = kCampaignFrameSeconds;
    return {o, 0};
}

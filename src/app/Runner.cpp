#include "app/Runner.h"

#include <chrono>
#include <iostream>

#include "app/Autopilot.h"
#include "app/Campaign.h"
#include "app/MissionStart.h"
#include "app/Script.h"
#include "app/ScriptLog.h"
#include "core/GameManager.h"
#include "platform/Application.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Swipe.h"
#include "scenes/BuildList.h"
#include "scenes/GameSounds.h"
#include "scenes/SimpleFlow.h"
#include "scenes/Town.h"
#ifdef BUSDRIVE_WITH_WINDOW
#include "app/WindowRunner.h"
#endif

namespace {

struct RunBoundReached {};
struct GameQuit {};

// A new empty folder under the system's temporary folder, removed with everything in it at the end.
struct FreshFolder {
    std::filesystem::path path;
    FreshFolder()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = std::filesystem::temp_directory_path() / ("busdrive-campaign-" + std::to_string(stamp));
    }
    ~FreshFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    FreshFolder(const FreshFolder&) = delete;
    FreshFolder& operator=(const FreshFolder&) = delete;
};

class RunLimits {
public:
    explicit RunLimits(const Options& o)
    {
        if (o.frames) maxFrames = *o.frames;
        if (o.seconds) maxFrames = static_cast<long>(*o.seconds / o.frameSeconds + 0.5);
    }
    bool Reached(long frames) const { return maxFrames > 0 && frames >= maxFrames; }
    bool Bounded() const { return maxFrames > 0; }

private:
    long maxFrames = 0;
};

}  // namespace

int RunGame(const Options& options)
{
    engine::Log::SetEcho(options.verbose ? engine::Log::Echo::All
                         : options.quiet ? engine::Log::Echo::None
                                         : engine::Log::Echo::Warnings);
    ScriptLog::Watch();  // start watching before anything logs
    DefineGameSounds();  // before the window's audio device opens, so it makes them up front

    // A campaign without a data folder of its own plays on a fresh one, never on the player's.
    std::optional<FreshFolder> fresh;
    if (options.campaign && options.dataDir.empty()) fresh.emplace();
    engine::DataFolder::SetRoot(fresh                     ? fresh->path
                                : options.dataDir.empty() ? engine::DataFolder::DefaultRoot()
                                                          : std::filesystem::path(options.dataDir));
    std::string error;
    if (!engine::DataFolder::Prepare(error)) {
        std::cerr << "busdrive: " << error << "\n";
        return 2;
    }
    if (!engine::Log::OpenFile(engine::DataFolder::Root()))
        std::cerr << "busdrive: cannot write the log file in " << engine::DataFolder::Root().string() << "\n";
    struct CloseLogFile {
        ~CloseLogFile() { engine::Log::CloseFile(); }
    } closeLogFile;

    std::optional<Script> script;
    if (!options.script.empty()) {
        script = Script::Load(options.script, error);
        if (!script) {
            std::cerr << "busdrive: " << error << "\n";
            return 2;
        }
    }
    // Every text the script can ask about is tracked now; nothing else needs keeping.
    ScriptLog::Watch().StopHolding();

    // Exit code 3: no window could be opened, so scripts/run can fall back to a headless run.
    if (options.headless && !options.screenshot.empty()) {
        std::cerr << "busdrive: --screenshot needs a window; drop --headless\n";
        return 2;
    }
#ifdef BUSDRIVE_WITH_WINDOW
    std::unique_ptr<WindowRunner> window;
    if (!options.headless) {
        window = WindowRunner::Open(options, error);
        if (!window) {
            std::cerr << "busdrive: no window: " << error << "\n";
            return 3;
        }
        // A person at the window gets the store and privacy pages in the browser; a scripted run
        // (the tests, the screenshots) records them, as headless runs do.
        engine::Application::SetLaunchBrowser(options.script.empty());
    }
#else
    if (!options.headless) {
        std::cerr << "busdrive: this build has no window front end (BUSDRIVE_WINDOW off); run with --headless\n";
        return 3;
    }
#endif

    if (!engine::Preferences::Open(engine::DataFolder::Root() / "prefs.sqlite")) {
        std::cerr << "busdrive: cannot keep preferences in " << engine::DataFolder::Root().string() << "\n";
        return 2;
    }
    engine::Application::SetPlatform(options.platform == "android" ? engine::RuntimePlatform::Android
                                                                   : engine::RuntimePlatform::Desktop);

    int exitCode = 0;
    {
        engine::Engine engine(options.flow == "simple" ? SimpleBuildList() : MainBuildList());
        Options start = options;
        // Both play from level 1 unless told otherwise: the campaign always, the autopilot alone when
        // no script takes it through the menus.
        if (options.campaign || (options.autopilot && !script && !options.level)) start.level = 1;
#ifdef BUSDRIVE_WITH_WINDOW
        if (window) window->Attach(engine);
#endif
        if (const int rc = StartFirstScene(engine, start); rc != 0) {
#ifdef BUSDRIVE_WITH_WINDOW
            if (window) window->Detach();
#endif
            return engine::Preferences::Close(), rc;
        }

        const RunLimits limits(options);
        long frames = 0;
        const float dt = static_cast<float>(options.frameSeconds);
        auto frameSeconds = [&] {
#ifdef BUSDRIVE_WITH_WINDOW
            if (window) return window->NextFrameSeconds();
#endif
            return dt;
        };
        auto step = [&] {
            if (limits.Reached(frames)) throw RunBoundReached{};
            engine.Step(frameSeconds());
            ++frames;
        };

        if (!script && (options.campaign || options.autopilot)) {
            try {
                exitCode = options.campaign ? RunCampaign(engine, options, step) : RunAutopilotMission(engine, options, step);
            } catch (const RunBoundReached&) {
                std::cerr << "busdrive: the run ended (--frames/--seconds) before the missions did\n";
                exitCode = 1;
            }
        } else if (script) {
            // The script's "autopilot on|off" (and --autopilot) hand the wheel to the built-in driver.
            Autopilot pilot(GameTown().roads);
            struct Driving {
                engine::Engine& engine;
                Autopilot& pilot;
                ~Driving() { engine.RemoveDriver(pilot); }
            } driving{engine, pilot};
            bool piloting = options.autopilot;
            if (piloting) engine.AddDriver(pilot);
            ScriptHost host;
            host.step = [&] {
                step();
                // Exit (or a closed window) ends a scripted run as it ends a player's: no line after it runs.
                if (engine.QuitRequested()) throw GameQuit{};
            };
            host.setAutopilot = [&](bool on) {
                if (on) {
                    engine.AddDriver(pilot);
                } else if (piloting) {
                    engine.RemoveDriver(pilot);
                    pilot.Release();
                }
                piloting = on;
                return true;
            };
            host.swipe = [&host](float dx, float dy) {
                engine::Swipe::Inject({dx, dy});
                host.step();
            };
#ifdef BUSDRIVE_WITH_WINDOW
            if (window) host.screenshot = [&](const std::string& path) { return window->Screenshot(path); };
#endif
            try {
                exitCode = script->Run(host);
            } catch (const RunBoundReached&) {
                std::cerr << "busdrive: the run ended (--frames/--seconds) before the script did\n";
                exitCode = 1;
            } catch (const GameQuit&) {
                engine::Log::Info("The game quit; the script ends there");
            }
#ifdef BUSDRIVE_WITH_WINDOW
        } else if (window) {
            // A person plays: until the window closes, the game quits, or the bound is reached.
            while (!limits.Reached(frames) && !engine.QuitRequested() && !window->CloseRequested()) {
                engine.Step(window->NextFrameSeconds());
                ++frames;
            }
#endif
        } else {
            // Without a script or a bound, a headless run shows that the scenes boot, then ends.
            const RunLimits bounded = limits.Bounded() ? limits : RunLimits(Options{.seconds = 10.0});
            while (!bounded.Reached(frames) && !engine.QuitRequested()) {
                engine.Step(dt);
                ++frames;
            }
        }
#ifdef BUSDRIVE_WITH_WINDOW
        if (window && !options.screenshot.empty() && !window->Screenshot(options.screenshot) && exitCode == 0)
            exitCode = 1;
        if (window) window->Detach();  // the engine goes first; the window must not point at it
#endif
        engine::Log::Info("Ran " + std::to_string(frames) + " frames; scene " + engine.ActiveScene().name());
        if (options.profile) std::cout << engine.profile().Table() << std::flush;
    }
    if (!engine::Preferences::Close()) {
        // Retried every frame and still not on disk: the run's progress is gone, and a zero exit
        // code (or a mission's 1) would let a campaign or a script pass it off as kept.
        std::cerr << "busdrive: progress not saved: " << engine::Preferences::SaveError() << "\n";
        engine::Log::Warning("Progress not saved at the end of the run: " + engine::Preferences::SaveError());
        return kExitProgressNotSaved;
    }
    return exitCode;
}

#include "app/Runner.h"

#include <chrono>
#include <iostream>

#include "app/MissionStart.h"
#include "app/Script.h"
#include "app/ScriptLog.h"
#include "core/GameManager.h"
#include "platform/Application.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "scenes/BuildList.h"

namespace {

struct RunBoundReached {};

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
    engine::Log::SetEcho(options.quiet ? engine::Log::Echo::ErrorsOnly : engine::Log::Echo::All);
    ScriptLog::Capture();  // start capturing before anything logs

    engine::DataFolder::SetRoot(options.dataDir.empty() ? engine::DataFolder::DefaultRoot()
                                                        : std::filesystem::path(options.dataDir));
    std::string error;
    if (!engine::DataFolder::Prepare(error)) {
        std::cerr << "busdrive: " << error << "\n";
        return 2;
    }

    std::optional<Script> script;
    if (!options.script.empty()) {
        script = Script::Load(options.script, error);
        if (!script) {
            std::cerr << "busdrive: " << error << "\n";
            return 2;
        }
    }

    if (!options.headless) {
        std::cerr << "busdrive: this build has no window front end yet; run with --headless\n";
        return 2;
    }

    if (!engine::Preferences::Open(engine::DataFolder::Root() / "prefs.sqlite")) {
        std::cerr << "busdrive: cannot keep preferences in " << engine::DataFolder::Root().string() << "\n";
        return 2;
    }
    engine::Application::SetPlatform(options.platform == "android" ? engine::RuntimePlatform::Android
                                                                   : engine::RuntimePlatform::Desktop);

    int exitCode = 0;
    {
        engine::Engine engine(MainBuildList());
        if (const int rc = StartFirstScene(engine, options); rc != 0) return engine::Preferences::Close(), rc;

        const RunLimits limits(options);
        long frames = 0;
        const float dt = static_cast<float>(options.frameSeconds);
        auto step = [&] {
            if (limits.Reached(frames)) throw RunBoundReached{};
            engine.Step(dt);
            ++frames;
        };

        if (script) {
            ScriptHost host;
            host.step = step;
            try {
                exitCode = script->Run(host);
            } catch (const RunBoundReached&) {
                std::cerr << "busdrive: the run ended (--frames/--seconds) before the script did\n";
                exitCode = 1;
            }
        } else {
            // Without a script or a bound, a headless run shows that the scenes boot, then ends.
            const RunLimits bounded = limits.Bounded() ? limits : RunLimits(Options{.seconds = 10.0});
            while (!bounded.Reached(frames) && !engine.QuitRequested()) {
                engine.Step(dt);
                ++frames;
            }
        }
        engine::Log::Info("Ran " + std::to_string(frames) + " frames; scene " + engine.ActiveScene().name());
    }
    engine::Preferences::Close();
    return exitCode;
}

// The diagnostic console's GUI pass in the window: the ad test console scene with 100 or 100 000
// console lines, drawn at 1280x720 with vsync off (target: at most 1 ms per pass).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_render_console_bench [--lines N] [--frames N]
//       [--screenshot FILE]
//
// Prints the median and 95th percentile of the GUI pass with its drawing into the draw lists, and
// of the whole frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ads/ScrollingTextArea.h"
#include "platform/Engine.h"
#include "platform/FrameProfile.h"
#include "platform/Gui.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "render/Window.h"
#include "scenes/BuildList.h"

using engine::Percentile;

int main(int argc, char** argv)
{
    int lines = 100000, frames = 300;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lines" && i + 1 < argc) lines = std::max(1, std::atoi(argv[++i]));
        else if (a == "--frames" && i + 1 < argc) frames = std::max(10, std::atoi(argv[++i]));
        else if (a == "--screenshot" && i + 1 < argc) screenshot = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--lines N] [--frames N] [--screenshot FILE]\n", argv[0]);
            return 2;
        }
    }
    engine::Log::SetEcho(engine::Log::Echo::None);
    engine::Preferences::OpenInMemory();
    render::WindowSettings settings;
    settings.vsync = false;
    settings.audio = false;
    settings.keepFrames = !screenshot.empty();
    std::string error;
    auto window = render::Window::Open(settings, error);
    if (!window) {
        std::fprintf(stderr, "render_console_bench: %s\n", error.c_str());
        return 3;
    }
    engine::Engine eng(MainBuildList());
    window->Attach(eng);
    eng.Start(eng.IndexOf(kAdTestConsoleSceneName));
    eng.Step(1.0f / 60.0f);
    auto* console = eng.ActiveScene().FindFirst<ScrollingTextArea>();
    for (int i = 0; i < lines; ++i)
        console->Append("[SimNet Alpha]: interstitial loaded, line " + std::to_string(i) + " of the console", true);
    for (int i = 0; i < 30; ++i) eng.Step(1.0f / 60.0f);

    std::vector<double> guiMs, frameMs;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        eng.Step(1.0f / 60.0f);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        guiMs.push_back(window->lastFrameTimes().guiMs);
    }
    if (!screenshot.empty() && !window->Screenshot(screenshot, error))
        std::fprintf(stderr, "render_console_bench: %s\n", error.c_str());
    window->Detach();
    std::printf("console: %d lines (%.1f MB), %d frames at %dx%d\n", lines, static_cast<double>(console->text.size()) / 1e6,
                frames, window->width(), window->height());
    std::printf("GUI pass + drawing: median %.3f ms, p95 %.3f ms\n", Percentile(guiMs, 0.5), Percentile(guiMs, 0.95));
    std::printf("whole frame: median %.3f ms, p95 %.3f ms\n", Percentile(frameMs, 0.5), Percentile(frameMs, 0.95));
    return 0;
}

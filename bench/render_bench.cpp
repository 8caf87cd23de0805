// The window's frame cost: a drive through the town at 1280x720 with vsync off, as a timed program
// (GL frames cannot be repeated inside Google Benchmark's loop without measuring its own pacing).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_render_bench [--frames N] [--screenshot FILE]
//       [--scene preview|gameplay] [--level N] [--size WxH] [--figures N] [--vehicles N] [--night]
//       [--render-scale auto|S] [--target-fps N]
//
// Prints the median frame rate, the CPU time of a frame outside GL calls (median and 95th
// percentile), what a frame hands to GL (draw calls, triangles, vertices, bytes uploaded), the CPU
// time of all the process's threads per frame (the software rasteriser's
// included: on a busy machine a steadier figure than the frame rate), and the peak resident memory.
// The gameplay scene is used when it has a vehicle to drive (the largest level by default);
// otherwise the preview scene stands in. --figures and --vehicles add that many walking people and
// driving boxes to the town (a full town: --figures 200 --vehicles 30); --night darkens the scene
// and lights the street lamps and the bus's headlights. `taskset -c 0,1` measures on two cores.
// --render-scale draws the 3D scene at a fixed fraction of the window's size, or (auto) lets the
// window choose it for frames of --target-fps (60); the scale it drew at is printed. By default the
// scene is drawn at full size.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "platform/Engine.h"
#include "platform/FrameProfile.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "render/PreviewScene.h"
#include "render/Window.h"
#include "scenes/BuildList.h"
#include "TownLoad.h"

using engine::Percentile;

namespace {
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One measured frame, kept out of line so that instruction counts can be limited to the measured
// frames: valgrind --tool=callgrind --toggle-collect='*MeasuredFrame*' (with LP_NUM_THREADS=0 the
// software rasteriser works in this thread), free of start-up and shader compiles.
[[gnu::noinline]] void MeasuredFrame(engine::Engine& eng, float dt) { eng.Step(dt); }
}  // namespace

int main(int argc, char** argv)
{
    int frames = 600;
    int level = 10;
    int width = 1280, height = 720;
    int figures = 0, vehicles = 0;
    bool night = false;
    bool adaptiveScale = false;
    float renderScale = 1.0f;
    double targetFps = 60;
    std::string screenshot, sceneName = "gameplay";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) frames = std::max(10, std::atoi(argv[++i]));
        else if (a == "--screenshot" && i + 1 < argc) screenshot = argv[++i];
        else if (a == "--scene" && i + 1 < argc) sceneName = argv[++i];
        else if (a == "--level" && i + 1 < argc) level = std::atoi(argv[++i]);
        else if (a == "--size" && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &width, &height) == 2) continue;
        else if (a == "--figures" && i + 1 < argc) figures = std::max(0, std::atoi(argv[++i]));
        else if (a == "--vehicles" && i + 1 < argc) vehicles = std::max(0, std::atoi(argv[++i]));
        else if (a == "--night") night = true;
        else if (a == "--render-scale" && i + 1 < argc && std::string(argv[i + 1]) == "auto") adaptiveScale = (++i, true);
        else if (a == "--render-scale" && i + 1 < argc) renderScale = static_cast<float>(std::atof(argv[++i]));
        else if (a == "--target-fps" && i + 1 < argc) targetFps = std::max(1.0, std::atof(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: %s [--frames N] [--screenshot FILE] [--scene preview|gameplay] [--level N] [--size WxH] "
                         "[--figures N] [--vehicles N] [--night] [--render-scale auto|S] [--target-fps N]\n",
                         argv[0]);
            return 2;
        }
    }
    engine::Log::SetEcho(engine::Log::Echo::ErrorsOnly);
    engine::Preferences::OpenInMemory();

    render::WindowSettings settings;
    settings.vsync = false;
    settings.width = width;
    settings.height = height;
    settings.audio = false;
    settings.keepFrames = !screenshot.empty();  // measured as a person plays unless a picture is wanted
    settings.adaptiveScale = adaptiveScale;
    settings.renderScale = renderScale;
    settings.frameTargetMs = 1000.0 / targetFps;
    std::string error;
    auto window = render::Window::Open(settings, error);
    if (!window) {
        std::fprintf(stderr, "render_bench: %s\n", error.c_str());
        return 3;
    }

    std::vector<engine::SceneEntry> list = MainBuildList();
    list.push_back({"Preview", [](engine::Scene& s) { preview::Build(s); }});
    engine::Engine eng(std::move(list));
    window->Attach(eng);
    const float dt = 1.0f / 60.0f;
    bool usingGameplay = false;
    if (sceneName == "gameplay") {
        eng.Start(kSplashSceneIndex);
        eng.Step(dt);  // the GameManager registers itself
        GameManager::Instance().currentLevel = level;
        GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
        eng.RequestLoad(eng.IndexOf("GamePlay"));
        for (int i = 0; i < 5; ++i) eng.Step(dt);
        usingGameplay = eng.ActiveScene().FindFirst<engine::VehicleController>() != nullptr;
    }
    if (!usingGameplay) {
        eng.RequestLoad(eng.IndexOf("Preview"));
        eng.Step(dt);
        if (!eng.HasScene() || eng.ActiveScene().name() != "Preview") eng.Start(eng.IndexOf("Preview"));
    }
    townload::AddFigures(eng.ActiveScene(), figures);
    townload::AddVehicles(eng.ActiveScene(), vehicles);
    if (night) townload::MakeNight(eng.ActiveScene());
    // The first-run instructions would cover the view: close them as a player would.
    if (engine::SceneObject* ok = eng.ActiveScene().Find("Canvas/GamePlay/Instructions/OkButton"))
        if (auto* b = ok->GetComponent<engine::Button>()) b->Click();
    if (auto* v = eng.ActiveScene().FindFirst<engine::VehicleController>())
        v->SetProgrammaticInput({0.5f, 0, 0.08f, false});
    for (int i = 0; i < 60; ++i) eng.Step(dt);

    std::vector<double> frameMs, outsideGlMs, scales;
    frameMs.reserve(static_cast<size_t>(frames));
    outsideGlMs.reserve(static_cast<size_t>(frames));
    int instances = 0, lights = 0;
    std::vector<double> drawCalls, shadowDrawCalls, triangles, shadowTriangles, vertices, shadowVertices, uploadKb;
    const double cpuStart = ProcessCpuMs();
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        MeasuredFrame(eng, dt);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        frameMs.push_back(ms);
        outsideGlMs.push_back(ms - window->lastFrameTimes().glMs);
        scales.push_back(window->sceneScale());
        instances = window->gather().instanceCount();
        lights = static_cast<int>(window->gather().lights().size());
        const render::DrawStats& st = window->lastDrawStats();
        drawCalls.push_back(st.drawCalls);
        shadowDrawCalls.push_back(st.shadowDrawCalls);
        triangles.push_back(static_cast<double>(st.triangles));
        shadowTriangles.push_back(static_cast<double>(st.shadowTriangles));
        vertices.push_back(static_cast<double>(st.vertices));
        shadowVertices.push_back(static_cast<double>(st.shadowVertices));
        uploadKb.push_back(static_cast<double>(st.uploadBytes) / 1024.0);
    }
    const double cpuPerFrameMs = (ProcessCpuMs() - cpuStart) / frames;
    if (!screenshot.empty() && !window->Screenshot(screenshot, error))
        std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    window->Detach();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double medianMs = Percentile(frameMs, 0.5);
    std::printf("scene: %s (%d mesh instances, %d lights), %dx%d, %s\n", usingGameplay ? "GamePlay" : "Preview",
                instances, lights, window->width(), window->height(),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("frames: %d, median frame %.2f ms -> %.1f FPS (p95 frame %.2f ms)\n", frames, medianMs,
                medianMs > 0 ? 1000.0 / medianMs : 0.0, Percentile(frameMs, 0.95));
    std::printf("CPU outside GL per frame: median %.3f ms, p95 %.3f ms\n", Percentile(outsideGlMs, 0.5),
                Percentile(outsideGlMs, 0.95));
    std::printf("submitted per frame (median): %.0f draw calls (%.0f into the shadow map), %.0f triangles and %.0f "
                "vertices lit, %.0f triangles and %.0f vertices into the shadow map, %.0f KB uploaded\n",
                Percentile(drawCalls, 0.5), Percentile(shadowDrawCalls, 0.5), Percentile(triangles, 0.5),
                Percentile(vertices, 0.5), Percentile(shadowTriangles, 0.5), Percentile(shadowVertices, 0.5),
                Percentile(uploadKb, 0.5));
    std::printf("CPU of all threads per frame: %.2f ms\n", cpuPerFrameMs);
    std::printf("scene scale: %s, median %.2f, last %.2f, lowest %.2f\n",
                adaptiveScale ? "adaptive" : "fixed", Percentile(scales, 0.5), scales.back(),
                *std::min_element(scales.begin(), scales.end()));
    std::printf("peak resident memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}

/*
 * Opens the game window from the program's options and decides how long each frame lasts. Open
 * fixes both the window settings and the clock mode, and a runner leaves it only with a window in
 * place, so the other methods use that window without checking it. NextFrameSeconds is the only
 * method that carries state from one frame to the next.
 */
#include "app/WindowRunner.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <cstdlib>
#include <string>

#include "platform/Engine.h"
#include "render/Window.h"

std::unique_ptr<WindowRunner> WindowRunner::Open(const Options& options, std::string& error)
{
    render::WindowSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.vsync = !options.noVsync;
    // Only runs that may take a screenshot pay for keeping each frame.
    settings.keepFrames = !options.screenshot.empty() || !options.script.empty();
    // An explicit "auto" wins even when frames are kept. With no scale given, adaptive scaling is
    // used only if frames are not kept, so a scripted run stays at the default scale.
    settings.adaptiveScale = options.renderScale == "auto" || (options.renderScale.empty() && !settings.keepFrames);
    if (!settings.adaptiveScale && !options.renderScale.empty()) settings.renderScale = std::strtof(options.renderScale.c_str(), nullptr);
    std::unique_ptr<WindowRunner> runner(new WindowRunner());
    runner->win = render::Window::Open(settings, error);
    if (!runner->win) return nullptr;
    runner->fixedFrames = !options.script.empty() || options.frames || options.seconds || options.autopilot || options.campaign;
    runner->fixedSeconds = static_cast<float>(options.frameSeconds);
    return runner;
}

WindowRunner::~WindowRunner() = default;

void WindowRunner::Attach(engine::Engine& engine) { win->Attach(engine); }
void WindowRunner::Detach() { win->Detach(); }

float WindowRunner::NextFrameSeconds()
{
    if (fixedFrames) return fixedSeconds;
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // A negative lastFrame means no frame has been timed yet, so the first one takes the fixed
    // length.
    const double dt = lastFrame < 0 ? fixedSeconds : now - lastFrame;
    lastFrame = now;
    // A long stall (a dragged window, a debugger) must not become one huge physics step.
    return static_cast<float>(std::clamp(dt, 1e-4, 0.1));
}

bool WindowRunner::CloseRequested() const { return win->CloseRequested(); }

bool WindowRunner::Screenshot(const std::string& path)
{
    std::string error;
    if (win->Screenshot(path, error)) return true;
    std::cerr << "busdrive: screenshot " << path << ": " << error << "\n";
    return false;
}

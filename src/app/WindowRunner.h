#pragma once
// The windowed program: the render front end's window hooked into the engine, the frame clock of
// a windowed run, and screenshots for --screenshot and the script's `screenshot` command.
#include <memory>
#include <string>

#include "app/Options.h"

namespace engine {
class Engine;
}
namespace render {
class Window;
}

class WindowRunner {
public:
    // None, with the reason, when no window can be opened (no display, no GL context).
    static std::unique_ptr<WindowRunner> Open(const Options& options, std::string& error);
    ~WindowRunner();

    void Attach(engine::Engine& engine);
    void Detach();
    // The length of the next frame: fixed for scripted or bounded runs, so they replay the same way;
    // the real time since the last frame (at most 0.1 s) when a person plays.
    float NextFrameSeconds();
    bool CloseRequested() const;
    // Prints what went wrong; false when no PNG was written.
    bool Screenshot(const std::string& path);
    render::Window& window() { return *win; }

private:
    WindowRunner() = default;
    std::unique_ptr<render::Window> win;
    bool fixedFrames = false;
    float fixedSeconds = 1.0f / 60.0f;
    double lastFrame = -1;
};

#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context (OpenGL ES 3.0 where core is
// refused), the scene and UI renderers and the SDL audio device. Attach() makes it the engine's
// front end: in step 1 it polls SDL's events, keeps those about itself and hands the rest to its
// InputMapping (InputMapping.h); in step 8 it draws the scene, the UI trees and the driving
// controls, the scene's OnGui pass draws into its ImGui frame, and it presents.
//
// Index
//   Window               opening, attaching, screenshots, window state
//   --- Input ---        the event loop: the window's own events, the rest to the mapping (Window.cpp)
//   --- Frame ---        drawing and presenting (Window.cpp)
#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "render/CanvasMapping.h"
#include "render/GuiDrawer.h"
#include "render/ImGuiGl.h"
#include "render/InputMapping.h"
#include "render/SceneGather.h"
#include "render/ParticleRenderer.h"
#include "render/RenderScale.h"
#include "render/SceneRenderer.h"
#include "render/SdlAudio.h"
#include "render/UiRenderer.h"

struct ImGuiContext;

namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace render {

struct WindowSettings {
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool fullscreen = false;
    bool audio = true;  // false: keep the counting backend (tests)
    // Keep each frame in our own framebuffer so screenshots can read it after it was shown (scripts,
    // --screenshot, tests). Off, frames go straight to the window: one full-frame copy less.
    bool keepFrames = false;
    // The 3D scene's size against the window's (RenderScale.h): fixed at renderScale, or, with
    // adaptiveScale, chosen from the frame times to keep frames within frameTargetMs.
    bool adaptiveScale = false;
    float renderScale = 1.0f;
    double frameTargetMs = 1000.0 / 60.0;
    std::string title = "Bus Drive";
};

struct FrameTimes {
    double cpuMs = 0;  // the render step's time outside GL calls
    double glMs = 0;   // time inside GL calls, buffer swap included
    double guiMs = 0;  // the immediate-mode GUI pass and its drawing into the draw lists
};

class Window : public engine::FrontEnd {
public:
    // None, with the reason, when SDL's video or a GL context cannot be had.
    static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string& error);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Attach(engine::Engine& engine);
    void Detach();

    // Writes the last drawn frame as a PNG. False, with the reason, if nothing was drawn, frames
    // are not kept (WindowSettings::keepFrames) or the file cannot be written.
    bool Screenshot(const std::string& path, std::string& error);
    // RGBA rows, top row first, of the last drawn frame (empty unless frames are kept).
    std::vector<unsigned char> ReadPixels(int& width, int& height);

    bool CloseRequested() const { return closeRequested; }
    void SetVsync(bool on);
    bool vsync() const { return vsyncOn; }
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreenOn; }
    void Resize(int width, int height);  // window points
    int width() const { return geometry.pixelWidth; }  // drawable pixels
    int height() const { return geometry.pixelHeight; }
    SDL_Window* sdlWindow() const { return window; }
    bool es() const { return esContext; }
    bool audioOpen() const { return audio != nullptr; }
    const CanvasMapping& mapping() const { return geometry.canvas; }
    const FrameTimes& lastFrameTimes() const { return times; }
    const DrawStats& lastDrawStats() const { return stats; }
    // The scale the last frame's scene was drawn at, and the control that picks it.
    float sceneScale() const { return drawnScale; }
    RenderScale& renderScale() { return scaleControl; }
    const SceneGather& gather() const { return sceneGather; }
    // Where the tilt comes from: "accelerometer", "gamepad stick" or "mouse left/right".
    std::string TiltSource() const { return input.TiltSource(); }

    // Window points to canvas units, for tests that aim SDL events at a widget.
    engine::Vector2 PointsToCanvas(float x, float y) const;
    engine::Vector2 CanvasToPoints(const engine::Vector2& canvas) const;

private:
    Window() = default;
    void PollInput(engine::Engine& engine) override;
    void BeginDraw(engine::Scene& scene) override;
    void EndDraw(engine::Scene& scene) override;
    bool Init(const WindowSettings& settings, std::string& error);
    // The events about the window itself; false for those the input mapping takes.
    bool HandleOwnEvent(engine::Engine& engine, const SDL_Event& e);
    void UpdateSizes();
    // Where the scene is drawn this frame: the kept frame, the window, or the smaller scene target.
    GLuint SceneFramebuffer(int sceneWidth, int sceneHeight);

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ImGuiContext* imgui = nullptr;
    bool esContext = false;
    bool vsyncOn = true;
    bool fullscreenOn = false;
    bool coveringDisplay = false;  // fullscreen by our own hand, with no window manager to ask
    SDL_Rect windowed{};           // where the window was before it covered the display
    bool closeRequested = false;
    WindowGeometry geometry;

    std::unique_ptr<SceneRenderer> sceneRenderer;
    std::unique_ptr<ParticleRenderer> particleRenderer;
    SceneGather sceneGather;
    std::unique_ptr<ImGuiGl> imguiGl;
    UiRenderer ui;
    std::unique_ptr<GuiMeasureGuard> guiMeasure;
    std::unique_ptr<SdlAudio> audio;
    engine::Engine* attached = nullptr;

    // With keepFrames the frame is drawn into our own framebuffer and copied to the window, so a
    // screenshot can read it back at any time after the frame, not only before the buffer swap.
    bool keepFrames = false;
    std::unique_ptr<RenderTarget> keptFrame;
    bool frameDrawn = false;
    // The scene drawn below full size, scaled up into the frame before the UI goes on top.
    std::unique_ptr<RenderTarget> sceneTarget;
    RenderScale scaleControl;
    float drawnScale = 1.0f;
    std::chrono::steady_clock::time_point lastFrameStart{};
    double frameTargetMs = 1000.0 / 60.0;  // as asked; vsync on a slower display lengthens it
    void UpdateFrameTarget();

    InputMapping input;

    FrameTimes times;
    DrawStats stats;
    std::chrono::steady_clock::time_point guiPassStart;  // the end of BeginDraw
    std::chrono::steady_clock::time_point drawStart{};
};

}  // namespace render

/*
 * Opens the game's SDL window with its OpenGL context and acts as the engine's front end. Init
 * builds the parts in dependency order and the destructor takes them down while the context is
 * still current. A frame goes through BeginDraw, which renders the scene and the UI widgets, then
 * the scene's OnGui pass, then EndDraw, which adds the immediate-mode commands and presents the
 * picture. UpdateSizes keeps the shared geometry that drawing, pointer mapping and the engine's
 * canvas size rely on. Attach has to come before the first BeginDraw, which reads the attached
 * engine's pointers.
 */
#include "render/Window.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <stb_image_write.h>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "render/NativeWindow.h"
#include "render/SaveNotice.h"

namespace render {

using engine::Vector2;

namespace {

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

// --- Opening and closing ---

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error)
{
    // If Init fails, the half-built object is destroyed here, so the destructor has to cope with
    // members that were not created yet.
    std::unique_ptr<Window> w(new Window());
    if (!w->Init(settings, error)) return nullptr;
    return w;
}

// Missing fonts, sound or vsync are logged and the window opens anyway; without video, a context
// or one of the renderers it returns false with the reason in error.
bool Window::Init(const WindowSettings& settings, std::string& error)
{
    // Fingers are fingers and the mouse is the mouse: no synthesised copies of either.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    // With no display SDL falls back to a driver that draws where nobody sees it: a player would
    // get a game running in the dark. Only an explicit SDL_VIDEODRIVER (tests, screenshots) may.
    const char* driver = SDL_GetCurrentVideoDriver();
    // The invisible driver is accepted when the variable names that same driver, ignoring case.
    // Unset, or set to another name, it ends in the error below.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        error = std::string("no display (SDL found only its '") + driver +
                "' driver); run with --headless, or set SDL_VIDEODRIVER=offscreen to draw without one";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    input.OpenDevices();

    // SDL reads these attributes when a window or context is created, so they are set first.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    struct Profile {
        int mask, major, minor;
        bool es;
    };
    // Desktop core 3.3 is tried first, then ES 3.0. The window is made anew for each attempt
    // because its pixel format is chosen at creation from the profile set at that time.
    for (const Profile p : {Profile{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}, Profile{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}}) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.mask);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
        window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                                  settings.height, flags);
        if (!window) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        context = SDL_GL_CreateContext(window);
        if (context) {
            esContext = p.es;
            break;
        }
        // The message is fetched before the window is destroyed, since later SDL calls may replace
        // it.
        error = std::string("no OpenGL 3.3 core or ES 3.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        // Back to null, so that after two failed attempts the destructor does not destroy the
        // window a second time.
        window = nullptr;
    }
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    // The resizes asked for here are handled as SDL_SYSWMEVENT in HandleOwnEvent.
    ListenForNativeResizes(window);
    fullscreenOn = settings.fullscreen;
    keepFrames = settings.keepFrames;
    frameTargetMs = settings.frameTargetMs;
    if (settings.adaptiveScale) scaleControl.SetAdaptive(frameTargetMs);
    else scaleControl.SetFixed(settings.renderScale);
    UpdateFrameTarget();
    // Setting the swap interval needs a current context, so this comes after SDL_GL_MakeCurrent.
    // It also works out the frame target again, now with the vsync state known.
    SetVsync(settings.vsync);

    imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without file names ImGui writes neither its layout nor its log to disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "busdrive-sdl2";
    io.BackendRendererName = "busdrive-gl";
    std::string fontError;
    // Runs before ImGuiGl is initialised, because the fonts have to be in the atlas before it is
    // uploaded.
    if (!ui.LoadFonts(fontError)) engine::Log::Error(fontError);
    guiMeasure = std::make_unique<GuiMeasureGuard>(ui);
    ImGui::StyleColorsDark();

    // The three renderers are set up with the context current. A failure in one of them ends Init,
    // and the destructor releases those already made.
    sceneRenderer = std::make_unique<SceneRenderer>();
    if (!sceneRenderer->Init(esContext, error)) return false;
    particleRenderer = std::make_unique<ParticleRenderer>();
    if (!particleRenderer->Init(esContext, error)) return false;
    imguiGl = std::make_unique<ImGuiGl>();
    if (!imguiGl->Init(esContext, error)) return false;

    if (settings.audio) {
        audio = std::make_unique<SdlAudio>();
        std::string audioError;
        if (!audio->Open(audioError)) {
            engine::Log::Info(audioError + "; sounds are counted, not played");
            // Dropping the object leaves the engine without a backend from this window, and a null
            // audio tells the destructor that there is nothing to unregister.
            audio.reset();
        } else {
            engine::Audio::SetBackend(audio.get());
        }
    }
    // Fills the geometry before the first frame and before the log line below reads it.
    UpdateSizes();
    engine::Log::Info(std::string("Window ") + std::to_string(geometry.pixelWidth) + "x" + std::to_string(geometry.pixelHeight) + ", font atlas " +
                      std::to_string(io.Fonts->TexWidth) + "x" + std::to_string(io.Fonts->TexHeight) + ", " +
                      reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                      reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return true;
}

Window::~Window()
{
    Detach();
    // The canvas size is global and followed this window, so it goes back to the default for
    // whatever runs after it.
    engine::CanvasExtent::size = {engine::kCanvasWidth, engine::kCanvasHeight};
    if (audio) {
        // The engine holds a plain pointer to the backend, so it has to let go before the object
        // is destroyed.
        engine::Audio::SetBackend(nullptr);
        audio.reset();
    }
    if (context) {
        // Objects that own GL resources are released while their context is current. Left to the
        // member destructors they would go after SDL_GL_DeleteContext, with no context to free
        // them in.
        SDL_GL_MakeCurrent(window, context);
        sceneRenderer.reset();
        particleRenderer.reset();
        imguiGl.reset();
        keptFrame.reset();
        sceneTarget.reset();
        SDL_GL_DeleteContext(context);
    }
    if (imgui) ImGui::DestroyContext(imgui);
    if (window) SDL_DestroyWindow(window);
    engine::VehicleInputs::Reset();
}

void Window::Attach(engine::Engine& engine)
{
    // Both sides keep plain pointers, so the engine must stay alive until Detach, which the
    // destructor calls as well.
    attached = &engine;
    engine.SetFrontEnd(this);
}

void Window::Detach()
{
    if (!attached) return;
    // If another front end has taken over in the meantime, it is left in place.
    if (attached->frontEnd() == this) attached->SetFrontEnd(nullptr);
    attached = nullptr;
}

// --- Window state ---

void Window::SetVsync(bool on)
{
    vsyncOn = on;
    // A refusal is logged when turning vsync on, not when turning it off.
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on)
        engine::Log::Info(std::string("vsync is not available: ") + SDL_GetError());
    UpdateFrameTarget();
}

void Window::UpdateFrameTarget()
{
    // Under vsync a display slower than the target shows every frame as late: the scale would fall
    // to its floor and stay there for nothing, so the target is never shorter than a refresh.
    double target = frameTargetMs;
    SDL_DisplayMode mode{};
    // SDL reports a refresh rate of 0 when it does not know it, and then the configured target
    // stands. At 60 Hz a target of 10 ms is raised to about 16.7; at 144 Hz a refresh takes 6.9 ms
    // and 10 stays.
    if (vsyncOn && window && SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
        target = std::max(target, 1000.0 / mode.refresh_rate);
    scaleControl.SetTarget(target);
}

// Takes one of three routes: covering the display by hand, undoing that, or asking SDL.
// fullscreenOn changes once the route has worked, so a refused request leaves the old state in
// force.
void Window::SetFullscreen(bool on)
{
    if (on == fullscreenOn) return;
    if (on && !WindowManagerRunning(window)) {
        // Nobody would answer SDL's request, so cover the display ourselves: with no window manager
        // in the way, a borderless window moved and sized to the display is what fullscreen is.
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        // Position and size are noted before anything changes, for the way back to a window.
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        SDL_Rect display{};
        // The display index is negative on failure; the first display is used then.
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &display) == 0) {
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowPosition(window, display.x, display.y);
            SDL_SetWindowSize(window, display.w, display.h);
            // Remembers which route was taken. Leaving fullscreen must undo the same one, as SDL
            // itself was not told of a fullscreen state here.
            coveringDisplay = true;
            fullscreenOn = true;
        }
    } else if (!on && coveringDisplay) {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowed.w, windowed.h);
        SDL_SetWindowPosition(window, windowed.x, windowed.y);
        coveringDisplay = false;
        fullscreenOn = false;
    } else if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        fullscreenOn = on;
    }
    // Run whichever route was taken, so the geometry and the canvas match the window before the
    // next frame.
    UpdateSizes();
}

void Window::Resize(int w, int h)
{
    SDL_SetWindowSize(window, w, h);
    UpdateSizes();
}

// Points are the units SDL gives for window sizes, pixels are what GL draws; on a high-density
// display the two differ. This has to run after anything that may change the size.
void Window::UpdateSizes()
{
    SDL_GetWindowSize(window, &geometry.pointWidth, &geometry.pointHeight);
    SDL_GL_GetDrawableSize(window, &geometry.pixelWidth, &geometry.pixelHeight);
    // SDL's size is what it asked for, not always what the window got (NativeWindow.h): the frame
    // and the pointers follow the window the player sees.
    if (const auto real = NativeWindowSize(window);
        real && real->width > 0 && real->height > 0 &&
        (real->width != geometry.pointWidth || real->height != geometry.pointHeight)) {
        // SDL's ratio of pixels to points is taken before the point size is overwritten. With 1280
        // points and 2560 pixels the ratio is 2, so a real width of 1000 points becomes 2000
        // pixels.
        const float sx = static_cast<float>(geometry.pixelWidth) / static_cast<float>(std::max(geometry.pointWidth, 1));
        const float sy = static_cast<float>(geometry.pixelHeight) / static_cast<float>(std::max(geometry.pointHeight, 1));
        geometry.pointWidth = real->width;
        geometry.pointHeight = real->height;
        geometry.pixelWidth = static_cast<int>(std::lround(static_cast<float>(real->width) * sx));
        geometry.pixelHeight = static_cast<int>(std::lround(static_cast<float>(real->height) * sy));
    }
    // A minimised or not yet shown window may report 0. At least one pixel keeps the aspect ratio
    // in BeginDraw from dividing by zero.
    geometry.pixelWidth = std::max(geometry.pixelWidth, 1);
    geometry.pixelHeight = std::max(geometry.pixelHeight, 1);
    geometry.canvas = CanvasMapping::For(static_cast<float>(geometry.pixelWidth), static_cast<float>(geometry.pixelHeight));
    // Hands the new canvas size to the engine through the global its UI shares.
    engine::CanvasExtent::size = {geometry.canvas.canvasWidth, geometry.canvas.canvasHeight};
}

Vector2 Window::PointsToCanvas(float x, float y) const { return geometry.PointsToCanvas(x, y); }

Vector2 Window::CanvasToPoints(const Vector2& canvas) const { return geometry.CanvasToPoints(canvas); }

// --- Input ---

void Window::PollInput(engine::Engine& engine)
{
    // BeginPoll and EndPoll bracket the whole queue. Events go to the window first, and those it
    // does not claim go on to the input mapping with the geometry as it is at that moment, so a
    // resize counts for the events after it.
    input.BeginPoll(engine);
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!HandleOwnEvent(engine, e)) input.Handle(engine, e, geometry);
    input.EndPoll(engine, geometry);
}

// True means the event is used up here; false passes it on to the input mapping, even if the
// window has already acted on it.
bool Window::HandleOwnEvent(engine::Engine& engine, const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        closeRequested = true;
        engine.RequestQuit();
        return true;
    case SDL_WINDOWEVENT:
        // Size changes from our own calls arrive as SIZE_CHANGED, while RESIZED reports those from
        // outside. Reading the sizes twice does no harm.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateSizes();
        return false;  // the input mapping hears of the pointer leaving and the focus going too
    case SDL_SYSWMEVENT:
        if (NativeResized(e, window)) UpdateSizes();
        return true;
    // Repeats are passed over, so holding F11 or F9 down switches once and does not flicker.
    case SDL_KEYDOWN: {
        // A focused text field takes every key, these too.
        if (e.key.repeat || engine.pointers().Focused()) return false;
        const SDL_Scancode code = e.key.keysym.scancode;
        if (code == SDL_SCANCODE_F11 || (code == SDL_SCANCODE_RETURN && (SDL_GetModState() & KMOD_ALT))) {
            SetFullscreen(!fullscreenOn);
            return true;
        }
        if (code == SDL_SCANCODE_F9) {
            SetVsync(!vsyncOn);
            engine::Log::Info(std::string("vsync ") + (vsyncOn ? "on" : "off"));
            return true;
        }
        return false;
    }
    default: return false;
    }
}

// --- Frame ---

GLuint Window::SceneFramebuffer(int sceneWidth, int sceneHeight)
{
    // Picks the framebuffer the scene is drawn into. At the window's pixel size that is the final
    // frame itself, either the kept one or 0, the window's own. At another size it is a separate
    // target that BeginDraw then stretches: 1920x1080 at a scale of 0.75 gives 1440x810.
    std::string error;
    if (keepFrames) {
        if (!keptFrame) keptFrame = std::make_unique<RenderTarget>();
        if (!keptFrame->Ensure(geometry.pixelWidth, geometry.pixelHeight, error)) engine::Log::Error("The window's " + error);
    }
    const GLuint frame = keepFrames ? keptFrame->framebuffer() : 0;
    if (sceneWidth == geometry.pixelWidth && sceneHeight == geometry.pixelHeight) return frame;
    if (!sceneTarget) sceneTarget = std::make_unique<RenderTarget>();
    if (sceneTarget->Ensure(sceneWidth, sceneHeight, error)) return sceneTarget->framebuffer();
    // Full size rather than nothing, and from now on: a driver that refuses one size may refuse the next.
    engine::Log::Error("The scene's " + error + "; the scene is drawn at full size from now on");
    scaleControl.SetFixed(1.0f);
    return frame;
}

void Window::BeginDraw(engine::Scene& scene)
{
    drawStart = Clock::now();
    // A frame is start to start: what the player waits for, the game's own step included.
    const double frameMs = lastFrameStart == Clock::time_point{} ? 0.0
                           : std::chrono::duration<double, std::milli>(drawStart - lastFrameStart).count();
    // The first frame has no predecessor and reports 0 ms to the scale control.
    lastFrameStart = drawStart;
    const float scale = scaleControl.Update(frameMs);
    double glMs = 0;
    SDL_GL_MakeCurrent(window, context);

    sceneGather.Gather(scene, static_cast<float>(geometry.pixelWidth) / static_cast<float>(geometry.pixelHeight));
    auto t = Clock::now();
    // Rounded, and at least one pixel each way, so a small window at a low scale still has a valid
    // target.
    const int sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(geometry.pixelWidth) * scale)));
    const int sceneHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(geometry.pixelHeight) * scale)));
    const GLuint sceneFbo = SceneFramebuffer(sceneWidth, sceneHeight);
    // Must follow SceneFramebuffer, which creates keptFrame on first use.
    const GLuint frameFbo = keepFrames ? keptFrame->framebuffer() : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    stats = {};
    // Equal framebuffers mean that no scaling takes place, also when the scaled target was
    // refused, so the full size is drawn and reported as scale 1.
    if (sceneFbo == frameFbo) {
        drawnScale = 1.0f;
        sceneRenderer->Draw(sceneGather, geometry.pixelWidth, geometry.pixelHeight, stats);
        particleRenderer->Draw(sceneGather);
    } else {
        drawnScale = scale;
        sceneRenderer->Draw(sceneGather, sceneWidth, sceneHeight, stats);
        particleRenderer->Draw(sceneGather);
        // Stretches the scene to the window with smoothing. Depth stays behind, since what follows
        // is drawn flat on top. Binding and viewport are then set back to the full frame for the
        // UI.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo);
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, geometry.pixelWidth, geometry.pixelHeight,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        glViewport(0, 0, geometry.pixelWidth, geometry.pixelHeight);
    }
    glMs += MsSince(t);

    ImGuiIO& io = ImGui::GetIO();
    // ImGui works in drawable pixels here, so its framebuffer scale stays 1 and the draw lists
    // share the coordinates of geometry.canvas.
    io.DisplaySize = ImVec2(static_cast<float>(geometry.pixelWidth), static_cast<float>(geometry.pixelHeight));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui requires a time step above zero; a paused or very fast frame could give 0.
    io.DeltaTime = std::max(engine::Time::unscaledDelta, 1e-4f);
    // The input side keeps the mouse in canvas units, so it is mapped back to pixels for ImGui.
    const Vector2 mousePx = geometry.canvas.ToWindow(input.mouse());
    io.MousePos = ImVec2(mousePx.x, mousePx.y);
    // The draw lists fetched next belong to the new frame, so they are asked for after this call.
    ImGui::NewFrame();
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    ImDrawList* front = ImGui::GetForegroundDrawList();
    ui.Draw(scene, attached->pointers(), geometry.canvas, back, front);
    // Follows the widgets in the same list, so the driving controls lie over canvases of ordinary
    // sort order. The save notice goes to the front list, over the overlay canvases.
    input.drivingControls().Draw(back, geometry.canvas, ui, input.TiltSource());
    DrawSaveNotice(front, geometry.canvas, ui);
    // Parked for EndDraw, which adds its own GL time to it.
    times.glMs = glMs;
    // The scene's OnGui pass runs next; what it records is drawn in EndDraw.
    guiPassStart = Clock::now();
}

void Window::EndDraw(engine::Scene& /*scene*/)
{
    double glMs = times.glMs;
    // The immediate-mode GUI draws over the UI and under the ads' overlays.
    DrawGuiCommands(ImGui::GetBackgroundDrawList(), engine::Gui::Commands(), geometry.canvas, ui);
    // Covers the scene's OnGui pass as well as turning its commands into draw calls, as the clock
    // was started at the end of BeginDraw.
    times.guiMs = MsSince(guiPassStart);
    ImGui::Render();

    auto t = Clock::now();
    // Added to the stats that BeginDraw reset and the scene renderer filled.
    stats.uploadBytes += imguiGl->Draw(*ImGui::GetDrawData(), geometry.pixelWidth, geometry.pixelHeight);
    if (keepFrames) {
        // With kept frames the picture was built off screen and is now copied to the window. Both
        // sides have the same size, so nearest filtering copies pixel for pixel, and the kept copy
        // stays readable after the swap.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, keptFrame->framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, geometry.pixelWidth, geometry.pixelHeight, 0, 0, geometry.pixelWidth, geometry.pixelHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    SDL_GL_SwapWindow(window);
    // Includes the swap, which may wait for the display under vsync, so that wait counts as GL
    // time and not as CPU time.
    glMs += MsSince(t);
    frameDrawn = true;

    times.glMs = glMs;
    // What remains since drawStart once GL time is taken off: with 9 ms in total and 6 in GL, 3
    // are left for gathering, UI and the OnGui pass.
    times.cpuMs = MsSince(drawStart) - glMs;
}

// --- Screenshots ---

std::vector<unsigned char> Window::ReadPixels(int& w, int& h)
{
    w = keptFrame ? keptFrame->width() : 0;
    h = keptFrame ? keptFrame->height() : 0;
    std::vector<unsigned char> rows;
    // An empty result means there is no picture to read. Screenshot relies on that.
    if (!frameDrawn || !keptFrame) return rows;
    SDL_GL_MakeCurrent(window, context);
    std::vector<unsigned char> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, keptFrame->framebuffer());
    // Rows without padding, as the stride below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run bottom up; pictures run top down.
    rows.resize(raw.size());
    const size_t stride = static_cast<size_t>(w) * 4;
    // Row y is taken from row h - 1 - y: in a picture 3 high, row 0 comes from row 2 and row 1
    // stays in place.
    for (int y = 0; y < h; ++y)
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(h - 1 - y) * stride), stride,
                    rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * stride));
    // The window is opaque whatever the blending left in alpha.
    for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
    return rows;
}

// Works for windows opened with keepFrames, once EndDraw has finished a frame. The picture is the
// last finished frame with its UI, at the window's pixel size and not at the scene's scale.
bool Window::Screenshot(const std::string& path, std::string& error)
{
    int w = 0, h = 0;
    if (!keepFrames) {
        error = "this window does not keep its frames (WindowSettings::keepFrames is off)";
        return false;
    }
    const std::vector<unsigned char> pixels = ReadPixels(w, h);
    if (pixels.empty()) {
        error = "no frame has been drawn yet";
        return false;
    }
    // The last argument is the length of a row in bytes, four per pixel, matching the tightly
    // packed rows from ReadPixels.
    if (!stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace render

#include "render/Window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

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
#include "render/SaveNotice.h"

namespace render {

using engine::Key;
using engine::Vector2;

namespace {

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::optional<Key> KeyOf(SDL_Scancode code)
{
    switch (code) {
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_W: return Key::W;
    case SDL_SCANCODE_A: return Key::A;
    case SDL_SCANCODE_S: return Key::S;
    case SDL_SCANCODE_D: return Key::D;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_C: return Key::C;
    case SDL_SCANCODE_P: return Key::P;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return Key::Escape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_F1: return Key::F1;
    case SDL_SCANCODE_F11: return Key::F11;
    case SDL_SCANCODE_R: return Key::R;
    case SDL_SCANCODE_V: return Key::V;
    case SDL_SCANCODE_Q: return Key::Q;
    case SDL_SCANCODE_E: return Key::E;
    case SDL_SCANCODE_H: return Key::H;
    case SDL_SCANCODE_L: return Key::L;
    case SDL_SCANCODE_O: return Key::O;
    default: return std::nullopt;
    }
}

}  // namespace

// --- Opening and closing ---

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error)
{
    std::unique_ptr<Window> w(new Window());
    if (!w->Init(settings, error)) return nullptr;
    return w;
}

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
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        error = std::string("no display (SDL found only its '") + driver +
                "' driver); run with --headless, or set SDL_VIDEODRIVER=offscreen to draw without one";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        engine::Log::Info(std::string("No gamepad support: ") + SDL_GetError());
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        for (int i = 0; i < SDL_NumSensors(); ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                accelerometer = SDL_SensorOpen(i);
                if (accelerometer) break;
            }
    }

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    struct Profile {
        int mask, major, minor;
        bool es;
    };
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
        error = std::string("no OpenGL 3.3 core or ES 3.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    fullscreenOn = settings.fullscreen;
    keepFrames = settings.keepFrames;
    SetVsync(settings.vsync);

    imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "busdrive-sdl2";
    io.BackendRendererName = "busdrive-gl";
    std::string fontError;
    if (!ui.LoadFonts(fontError)) engine::Log::Error(fontError);
    guiMeasure = std::make_unique<GuiMeasureGuard>(ui);
    ImGui::StyleColorsDark();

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
            audio.reset();
        } else {
            engine::Audio::SetBackend(audio.get());
        }
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            if (SDL_GameController* pad = SDL_GameControllerOpen(i)) pads.push_back(pad);
    UpdateSizes();
    lastPoll = Clock::now();
    engine::Log::Info(std::string("Window ") + std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight) + ", font atlas " +
                      std::to_string(io.Fonts->TexWidth) + "x" + std::to_string(io.Fonts->TexHeight) + ", " +
                      reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                      reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return true;
}

Window::~Window()
{
    Detach();
    engine::CanvasExtent::size = {engine::kCanvasWidth, engine::kCanvasHeight};
    if (audio) {
        engine::Audio::SetBackend(nullptr);
        audio.reset();
    }
    for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
    if (accelerometer) SDL_SensorClose(accelerometer);
    if (context) {
        SDL_GL_MakeCurrent(window, context);
        sceneRenderer.reset();
        particleRenderer.reset();
        imguiGl.reset();
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
        if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
        SDL_GL_DeleteContext(context);
    }
    if (imgui) ImGui::DestroyContext(imgui);
    if (window) SDL_DestroyWindow(window);
    engine::VehicleInputs::Reset();
}

void Window::Attach(engine::Engine& engine)
{
    attached = &engine;
    engine.SetFrontEnd(this);
}

void Window::Detach()
{
    if (!attached) return;
    if (attached->frontEnd() == this) attached->SetFrontEnd(nullptr);
    attached = nullptr;
}

// --- Window state ---

void Window::SetVsync(bool on)
{
    vsyncOn = on;
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on)
        engine::Log::Info(std::string("vsync is not available: ") + SDL_GetError());
}

void Window::SetFullscreen(bool on)
{
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreenOn = on;
    UpdateSizes();
}

void Window::Resize(int w, int h)
{
    SDL_SetWindowSize(window, w, h);
    UpdateSizes();
}

void Window::UpdateSizes()
{
    SDL_GetWindowSize(window, &pointWidth, &pointHeight);
    SDL_GL_GetDrawableSize(window, &pixelWidth, &pixelHeight);
    pixelWidth = std::max(pixelWidth, 1);
    pixelHeight = std::max(pixelHeight, 1);
    canvasMapping = CanvasMapping::For(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    engine::CanvasExtent::size = {canvasMapping.canvasWidth, canvasMapping.canvasHeight};
}

Vector2 Window::PointsToCanvas(float x, float y) const
{
    const float sx = pointWidth > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pointWidth) : 1.0f;
    const float sy = pointHeight > 0 ? static_cast<float>(pixelHeight) / static_cast<float>(pointHeight) : 1.0f;
    return canvasMapping.ToCanvas({x * sx, y * sy});
}

Vector2 Window::CanvasToPoints(const Vector2& canvas) const
{
    const Vector2 px = canvasMapping.ToWindow(canvas);
    const float sx = pixelWidth > 0 ? static_cast<float>(pointWidth) / static_cast<float>(pixelWidth) : 1.0f;
    const float sy = pixelHeight > 0 ? static_cast<float>(pointHeight) / static_cast<float>(pixelHeight) : 1.0f;
    return {px.x * sx, px.y * sy};
}

std::string Window::TiltSource() const
{
    if (accelerometer) return "accelerometer";
    if (!pads.empty()) return "gamepad stick";
    return "mouse left/right";
}

// --- Input mapping ---

void Window::PollInput(engine::Engine& engine)
{
    const auto now = Clock::now();
    const float dt = std::min(0.1f, std::chrono::duration<float>(now - lastPoll).count());
    lastPoll = now;

    // Fingers lifted last frame were reported once as Ended; now they are gone.
    std::erase_if(touches, [](const engine::Touch& t) {
        return t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled;
    });
    for (engine::Touch& t : touches) {
        t.phase = engine::TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // A key pressed and released between two frames still shows as pressed for one frame: the
    // release held back last time comes now.
    for (size_t k = 0; k < releaseLater.size(); ++k)
        if (releaseLater[k]) keyboardKeys[k] = false;
    releaseLater.fill(false);
    std::array<bool, engine::kKeyCount> wentDown{};

    // Text comes as text only while a field has the focus (on a phone that is what brings up the
    // on-screen keyboard).
    engine::PointerEvents& pointer = engine.pointers();
    if ((pointer.Focused() != nullptr) != (SDL_IsTextInputActive() == SDL_TRUE)) {
        if (pointer.Focused()) SDL_StartTextInput();
        else SDL_StopTextInput();
    }

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_TEXTINPUT) {
            pointer.TypeText(e.text.text);
            continue;
        }
        // Typing is not driving: while a field has the focus the game sees no key going down.
        if (e.type == SDL_KEYDOWN && pointer.Focused()) {
            const SDL_Scancode code = e.key.keysym.scancode;
            if (code == SDL_SCANCODE_BACKSPACE) pointer.EraseLastCharacter();
            else if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER || code == SDL_SCANCODE_ESCAPE)
                pointer.Unfocus();
            continue;
        }
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            const bool down = e.type == SDL_KEYDOWN;
            if (auto key = KeyOf(e.key.keysym.scancode)) {
                const size_t k = static_cast<size_t>(*key);
                if (down) wentDown[k] = true;
                if (!down && wentDown[k]) {
                    releaseLater[k] = true;
                    continue;
                }
            }
            OnKey(engine, e.key.keysym.scancode, down, e.key.repeat != 0);
            continue;
        }
        HandleEvent(engine, e);
    }

    UpdatePads();
    UpdateTilt();
    // Only what the devices changed: a key a script or a driver holds stays held.
    for (size_t k = 0; k < keyboardKeys.size(); ++k) {
        const bool down = keyboardKeys[k] || padKeys[k];
        if (down != keysWritten[k]) engine::Input::SetKey(static_cast<Key>(k), down);
        keysWritten[k] = down;
    }
    engine::Input::SetTouches(touches);

    // The driving controls: the pointers the UI did not take, while a vehicle is driven and the
    // game runs.
    engine::VehicleController* vehicle = engine.HasScene() && engine::Time::scale > 0
                                             ? engine.ActiveScene().FindFirst<engine::VehicleController>()
                                             : nullptr;
    if (vehicle && !vehicle->drivable()) vehicle = nullptr;
    std::vector<ControlPointer> held;
    for (const auto& [id, p] : pointers)
        if (!p.toUi) held.push_back({static_cast<int>(id), p.canvas});
    controls.Update(vehicle, held, padSteer, dt);
}

void Window::OnKey(engine::Engine& /*engine*/, SDL_Scancode code, bool down, bool repeat)
{
    if (down && !repeat) {
        if (code == SDL_SCANCODE_F11 || (code == SDL_SCANCODE_RETURN && (SDL_GetModState() & KMOD_ALT))) {
            SetFullscreen(!fullscreenOn);
            return;
        }
        if (code == SDL_SCANCODE_F9) {
            SetVsync(!vsyncOn);
            engine::Log::Info(std::string("vsync ") + (vsyncOn ? "on" : "off"));
            return;
        }
    }
    if (const auto key = KeyOf(code)) keyboardKeys[static_cast<size_t>(*key)] = down;
}

void Window::HandleEvent(engine::Engine& engine, const SDL_Event& e)
{
    engine::Scene* scene = engine.HasScene() ? &engine.ActiveScene() : nullptr;
    ImGuiIO& io = ImGui::GetIO();
    auto press = [&](long long id, const Vector2& canvas) {
        PointerState p{canvas, false};
        if (scene && !(id == engine::kMousePointer && io.WantCaptureMouse))
            p.toUi = engine.pointers().Press(*scene, static_cast<int>(id), canvas);
        pointers[id] = p;
    };
    auto move = [&](long long id, const Vector2& canvas) {
        auto it = pointers.find(id);
        if (it == pointers.end()) return;
        it->second.canvas = canvas;
        if (it->second.toUi && scene) engine.pointers().Move(*scene, static_cast<int>(id), canvas);
    };
    auto release = [&](long long id, const Vector2& canvas) {
        auto it = pointers.find(id);
        if (it == pointers.end()) return;
        if (it->second.toUi && scene) engine.pointers().Release(*scene, static_cast<int>(id), canvas);
        pointers.erase(it);
    };
    auto fingerCanvas = [&](float nx, float ny) {
        return PointsToCanvas(nx * static_cast<float>(pointWidth), ny * static_cast<float>(pointHeight));
    };

    switch (e.type) {
    case SDL_QUIT:
        closeRequested = true;
        engine.RequestQuit();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateSizes();
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) engine.pointers().ClearHover();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) engine::Input::LoseFocus();
        break;
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        const Vector2 c = PointsToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        const float perPoint = mouseCanvas.x == 0 && mouseCanvas.y == 0 ? 0.0f : 1.0f;
        engine::Input::AddMouseMotion(Vector2{c.x - mouseCanvas.x, c.y - mouseCanvas.y} * perPoint);
        mouseCanvas = c;
        engine::Input::SetMousePosition(c);
        engine.pointers().SetHoverPoint(c);
        move(engine::kMousePointer, c);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        const Vector2 c = PointsToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        mouseCanvas = c;
        engine::Input::SetMousePosition(c);
        engine::Input::SetMouseButton(button, down);
        io.MouseDown[button] = down;
        if (button == 0) {
            if (down) press(engine::kMousePointer, c);
            else release(engine::kMousePointer, c);
        }
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const long long id = static_cast<long long>(e.tfinger.fingerId);
        const Vector2 c = fingerCanvas(e.tfinger.x, e.tfinger.y);
        auto t = std::find_if(touches.begin(), touches.end(), [&](const engine::Touch& x) { return x.fingerId == id; });
        if (e.type == SDL_FINGERDOWN) {
            if (t == touches.end()) touches.push_back({static_cast<int>(id), c, {}, engine::TouchPhase::Began});
            press(id, c);
        } else if (t != touches.end()) {
            t->deltaPosition = t->deltaPosition + (c - t->position);
            t->position = c;
            if (e.type == SDL_FINGERUP) t->phase = engine::TouchPhase::Ended;
            else if (t->phase != engine::TouchPhase::Began) t->phase = engine::TouchPhase::Moved;
            if (e.type == SDL_FINGERUP) release(id, c);
            else move(id, c);
        }
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
            pads.push_back(pad);
            engine::Log::Info(std::string("Gamepad connected: ") + SDL_GameControllerName(pad));
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(pads, [&](SDL_GameController* pad) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != e.cdevice.which) return false;
            SDL_GameControllerClose(pad);
            return true;
        });
        break;
    default: break;
    }
}

void Window::UpdatePads()
{
    padKeys.fill(false);
    padSteer = 0;
    auto axis = [](SDL_GameController* pad, SDL_GameControllerAxis a) {
        return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.0f;
    };
    auto button = [](SDL_GameController* pad, SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0;
    };
    for (SDL_GameController* pad : pads) {
        float x = axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        if (std::abs(x) < 0.15f) x = 0;  // dead zone
        if (std::abs(x) > std::abs(padSteer)) padSteer = x;
        auto set = [&](Key k, bool on) { padKeys[static_cast<size_t>(k)] = padKeys[static_cast<size_t>(k)] || on; };
        set(Key::Left, x < -0.35f || button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
        set(Key::Right, x > 0.35f || button(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
        set(Key::Up, axis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.3f || button(pad, SDL_CONTROLLER_BUTTON_A) ||
                         button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP));
        set(Key::Down, axis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.3f || button(pad, SDL_CONTROLLER_BUTTON_X) ||
                           button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
        set(Key::Space, button(pad, SDL_CONTROLLER_BUTTON_B) || button(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER));
        set(Key::C, button(pad, SDL_CONTROLLER_BUTTON_Y));
        set(Key::V, button(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
        set(Key::Escape, button(pad, SDL_CONTROLLER_BUTTON_START) || button(pad, SDL_CONTROLLER_BUTTON_BACK));
    }
}

void Window::UpdateTilt()
{
    if (accelerometer) {
        float v[3] = {0, 0, 0};
        if (SDL_SensorGetData(accelerometer, v, 3) == 0) {
            engine::Input::SetAcceleration({v[0] / SDL_STANDARD_GRAVITY, v[1] / SDL_STANDARD_GRAVITY,
                                            v[2] / SDL_STANDARD_GRAVITY},
                                           true);
            return;
        }
    }
    // Without a sensor, the gamepad's stick or the mouse stands in: full deflection, or the mouse at
    // a window edge, tilts 0.4 g, the controller's full lock.
    float x = 0;
    if (!pads.empty()) x = padSteer * 0.4f;
    else x = std::clamp((mouseCanvas.x / canvasMapping.canvasWidth - 0.5f) * 0.8f, -0.4f, 0.4f);
    engine::Input::SetAcceleration({x, 0, -1}, false);
}

// --- Frame ---

void Window::EnsureFramebuffer()
{
    if (fbo && fboWidth == pixelWidth && fboHeight == pixelHeight) return;
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colorBuffer);
        glGenRenderbuffers(1, &depthBuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, pixelWidth, pixelHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, pixelWidth, pixelHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        engine::Log::Error("The window's frame buffer is incomplete at " + std::to_string(pixelWidth) + "x" +
                           std::to_string(pixelHeight));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fboWidth = pixelWidth;
    fboHeight = pixelHeight;
}

void Window::BeginDraw(engine::Scene& scene)
{
    drawStart = Clock::now();
    double glMs = 0;
    SDL_GL_MakeCurrent(window, context);
    if (keepFrames) EnsureFramebuffer();

    sceneGather.Gather(scene, static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight));
    auto t = Clock::now();
    glBindFramebuffer(GL_FRAMEBUFFER, keepFrames ? fbo : 0);
    DrawStats stats;
    sceneRenderer->Draw(sceneGather, pixelWidth, pixelHeight, stats);
    particleRenderer->Draw(scene, sceneGather);
    glMs += MsSince(t);

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = std::max(engine::Time::unscaledDelta, 1e-4f);
    const Vector2 mousePx = canvasMapping.ToWindow(mouseCanvas);
    io.MousePos = ImVec2(mousePx.x, mousePx.y);
    ImGui::NewFrame();
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    ImDrawList* front = ImGui::GetForegroundDrawList();
    ui.Draw(scene, attached->pointers(), canvasMapping, back, front);
    controls.Draw(back, canvasMapping, ui, TiltSource());
    DrawSaveNotice(front, canvasMapping, ui);
    times.glMs = glMs;
    // The scene's OnGui pass runs next; what it records is drawn in EndDraw.
    guiPassStart = Clock::now();
}

void Window::EndDraw(engine::Scene& /*scene*/)
{
    double glMs = times.glMs;
    // The immediate-mode GUI draws over the UI and under the ads' overlays.
    DrawGuiCommands(ImGui::GetBackgroundDrawList(), engine::Gui::Commands(), canvasMapping, ui);
    times.guiMs = MsSince(guiPassStart);
    ImGui::Render();

    auto t = Clock::now();
    imguiGl->Draw(*ImGui::GetDrawData(), pixelWidth, pixelHeight);
    if (keepFrames) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, pixelWidth, pixelHeight, 0, 0, pixelWidth, pixelHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    SDL_GL_SwapWindow(window);
    glMs += MsSince(t);
    frameDrawn = true;

    times.glMs = glMs;
    times.cpuMs = MsSince(drawStart) - glMs;
}

// --- Screenshots ---

std::vector<unsigned char> Window::ReadPixels(int& w, int& h)
{
    w = fboWidth;
    h = fboHeight;
    std::vector<unsigned char> rows;
    if (!frameDrawn || !fbo) return rows;
    SDL_GL_MakeCurrent(window, context);
    std::vector<unsigned char> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run bottom up; pictures run top down.
    rows.resize(raw.size());
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(h - 1 - y) * stride), stride,
                    rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * stride));
    // The window is opaque whatever the blending left in alpha.
    for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
    return rows;
}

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
    if (!stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace render

/*
 * Turns SDL events and device state into the engine's input once per frame. BeginPoll ages what
 * the last frame left, Handle takes the events one by one, and EndPoll reads pads and tilt and
 * writes the result to the engine; they must run in that order. A pointer is offered to the game
 * UI when it goes down, and that decision holds until it is released. Pointers the UI did not take
 * become candidates for the driving controls. Keyboard and pad keys are kept apart and merged only
 * in EndPoll.
 */
#include "render/InputMapping.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <imgui.h>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"

namespace render {

using engine::Key;
using engine::Vector2;

namespace {

// The keys the vehicle controller drives by: one pressed means the keyboard drives.
bool IsDrivingKey(Key k)
{
    // Pad buttons never pass through here; they reach the driving controls in EndPoll by way of
    // padSteer and the merged keys.
    switch (k) {
    case Key::Up: case Key::Down: case Key::Left: case Key::Right:
    case Key::W: case Key::A: case Key::S: case Key::D: case Key::Space: return true;
    default: return false;
    }
}

std::optional<Key> KeyOf(SDL_Scancode code)
{
    // Works on scancodes, the physical position of a key, so the driving cluster keeps its shape
    // on other keyboard layouts. The system back button counts as Escape and the keypad's Enter as
    // Enter; unlisted keys give nullopt and are ignored.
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

// --- Geometry ---

Vector2 WindowGeometry::PointsToCanvas(float x, float y) const
{
    // SDL reports the mouse in window points, while the canvas mapping works in pixels. A window
    // 800 points wide with 1600 pixels has a factor of 2, so x 100 becomes pixel 200 before
    // ToCanvas. A zero size falls back to 1.
    const float sx = pointWidth > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(pointWidth) : 1.0f;
    const float sy = pointHeight > 0 ? static_cast<float>(pixelHeight) / static_cast<float>(pointHeight) : 1.0f;
    return canvas.ToCanvas({x * sx, y * sy});
}

Vector2 WindowGeometry::CanvasToPoints(const Vector2& c) const
{
    // The inverse of PointsToCanvas, with the steps in reverse order: canvas to pixels first, then
    // pixels to points.
    const Vector2 px = canvas.ToWindow(c);
    const float sx = pixelWidth > 0 ? static_cast<float>(pointWidth) / static_cast<float>(pixelWidth) : 1.0f;
    const float sy = pixelHeight > 0 ? static_cast<float>(pointHeight) / static_cast<float>(pixelHeight) : 1.0f;
    return {px.x * sx, px.y * sy};
}

// --- Devices ---

InputMapping::~InputMapping()
{
    // Each entry in pads stands for one successful open and gets one close. SDL must still be
    // initialised at this point.
    for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
    if (accelerometer) SDL_SensorClose(accelerometer);
}

void InputMapping::OpenDevices()
{
    // Neither subsystem is required: without gamepads or sensors the game goes on with keyboard,
    // mouse and touch.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        engine::Log::Info(std::string("No gamepad support: ") + SDL_GetError());
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        for (int i = 0; i < SDL_NumSensors(); ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                // Takes the first accelerometer that opens; one that fails to open leaves the
                // pointer null and the search goes on.
                accelerometer = SDL_SensorOpen(i);
                if (accelerometer) break;
            }
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            if (SDL_GameController* pad = SDL_GameControllerOpen(i)) pads.push_back(pad);
}

std::string InputMapping::TiltSource() const
{
    // The order matches the choice in UpdateTilt; keep the two in step.
    if (accelerometer) return "accelerometer";
    if (!pads.empty()) return "gamepad stick";
    return "mouse left/right";
}

void InputMapping::HandleDevice(const SDL_Event& e)
{
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        // For an added device, which is an index into SDL's current device list. For a removed one
        // it is the instance id, hence the different lookup below.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
            pads.push_back(pad);
            engine::Log::Info(std::string("Gamepad connected: ") + SDL_GameControllerName(pad));
        }
    } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        // Closes the pad inside the predicate, just before its entry is dropped, so no closed
        // pointer is left for UpdatePads to read.
        std::erase_if(pads, [&](SDL_GameController* pad) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != e.cdevice.which) return false;
            SDL_GameControllerClose(pad);
            return true;
        });
    }
}

// --- One poll ---

void InputMapping::BeginPoll(engine::Engine& engine)
{
    const auto now = std::chrono::steady_clock::now();
    // Capped so that a stall does not reach the driving controls as one huge step: a pause of 2
    // seconds counts as 0.1.
    pollSeconds = std::min(0.1f, std::chrono::duration<float>(now - lastPoll).count());
    lastPoll = now;

    // Fingers lifted last frame were reported once as Ended; now they are gone.
    std::erase_if(touches, [](const engine::Touch& t) {
        return t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled;
    });
    // A finger that sends no event in this poll is resting. Clearing the delta here lets the
    // motion events of one poll add up from zero.
    for (engine::Touch& t : touches) {
        t.phase = engine::TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // A key pressed and released between two frames still shows as pressed for one frame: the
    // release held back last time comes now.
    for (size_t k = 0; k < releaseLater.size(); ++k)
        if (releaseLater[k]) keyboardKeys[k] = false;
    releaseLater.fill(false);
    wentDown.fill(false);

    // Text comes as text only while a field has the focus (on a phone that is what brings up the
    // on-screen keyboard).
    engine::PointerEvents& pointer = engine.pointers();
    // Compares the two states first, so SDL is called only when the focus has changed and not on
    // each frame.
    if ((pointer.Focused() != nullptr) != (SDL_IsTextInputActive() == SDL_TRUE)) {
        if (pointer.Focused()) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
}

void InputMapping::Handle(engine::Engine& engine, const SDL_Event& e, const WindowGeometry& geometry)
{
    engine::PointerEvents& pointer = engine.pointers();
    switch (e.type) {
    case SDL_TEXTINPUT: pointer.TypeText(e.text.text); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Typing is not driving: while a field has the focus the game sees no key going down.
        if (e.type == SDL_KEYDOWN && pointer.Focused()) {
            const SDL_Scancode code = e.key.keysym.scancode;
            if (code == SDL_SCANCODE_BACKSPACE) pointer.EraseLastCharacter();
            else if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER || code == SDL_SCANCODE_ESCAPE)
                pointer.Unfocus();
            // Other keys are dropped here because their characters arrive separately as
            // SDL_TEXTINPUT.
            break;
        }
        HandleKey(e);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer.ClearHover();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) engine::Input::LoseFocus();
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED: HandleDevice(e); break;
    default: HandlePointer(engine, e, geometry); break;
    }
}

void InputMapping::HandleKey(const SDL_Event& e)
{
    const auto key = KeyOf(e.key.keysym.scancode);
    if (!key) return;
    // The enum value is the index into all the key arrays, so they must be large enough for the
    // highest Key.
    const size_t k = static_cast<size_t>(*key);
    const bool down = e.type == SDL_KEYDOWN;
    if (down) wentDown[k] = true;
    if (down && IsDrivingKey(*key)) controls.OnDrivingKey();
    // Pressed and released within one poll: the key stays down through EndPoll, and the next
    // BeginPoll lifts it. A release in a later poll takes effect at once.
    if (!down && wentDown[k]) {
        releaseLater[k] = true;
        return;
    }
    keyboardKeys[k] = down;
}

void InputMapping::HandlePointer(engine::Engine& engine, const SDL_Event& e, const WindowGeometry& geometry)
{
    engine::Scene* scene = engine.HasScene() ? &engine.ActiveScene() : nullptr;
    ImGuiIO& io = ImGui::GetIO();
    // Asks the UI whether it takes the pointer and records the answer. A mouse press that ImGui
    // wants is not offered to the game UI, and neither is any press while there is no scene; toUi
    // then stays false.
    auto press = [&](long long id, const Vector2& canvas) {
        PointerState p{canvas, false};
        if (scene && !(id == engine::kMousePointer && io.WantCaptureMouse))
            p.toUi = engine.pointers().Press(*scene, static_cast<int>(id), canvas);
        pointers[id] = p;
    };
    // Moves of unknown pointers, such as the mouse with no button down, are ignored. Only a
    // pointer the UI took at the press is reported to it.
    auto move = [&](long long id, const Vector2& canvas) {
        auto it = pointers.find(id);
        if (it == pointers.end()) return;
        it->second.canvas = canvas;
        if (it->second.toUi && scene) engine.pointers().Move(*scene, static_cast<int>(id), canvas);
    };
    // The entry is erased even if the scene has gone since the press, so no pointer stays held.
    auto release = [&](long long id, const Vector2& canvas) {
        auto it = pointers.find(id);
        if (it == pointers.end()) return;
        if (it->second.toUi && scene) engine.pointers().Release(*scene, static_cast<int>(id), canvas);
        pointers.erase(it);
    };

    switch (e.type) {
    case SDL_MOUSEMOTION: {
        // SDL also sends mouse events made from touches. The finger events cover those, and
        // handling both would press everything twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        const Vector2 c = geometry.PointsToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        // A stored position of exactly (0, 0) is read as no position yet. The first event, say at
        // (640, 360), then adds no motion, and a following one at (650, 360) adds (10, 0).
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
        // SDL numbers the right button 3 and the middle one 2; the engine and ImGui take 0 for
        // left, 1 for right and 2 for the middle. Any further button also counts as 2.
        const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        const Vector2 c = geometry.PointsToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        mouseCanvas = c;
        engine::Input::SetMousePosition(c);
        engine::Input::SetMouseButton(button, down);
        io.MouseDown[button] = down;
        // Only the left button acts as a pointer for the UI and the driving controls.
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
        // Finger coordinates are fractions of the window from 0 to 1, so they are first scaled to
        // points: 0.5 of 800 is 400.
        const Vector2 c = geometry.PointsToCanvas(e.tfinger.x * static_cast<float>(geometry.pointWidth),
                                                  e.tfinger.y * static_cast<float>(geometry.pointHeight));
        auto t = std::find_if(touches.begin(), touches.end(), [&](const engine::Touch& x) { return x.fingerId == id; });
        if (e.type == SDL_FINGERDOWN) {
            if (t == touches.end()) touches.push_back({static_cast<int>(id), c, {}, engine::TouchPhase::Began});
            press(id, c);
        } else if (t != touches.end()) {
            // Adds up, since several motion events can arrive in one poll. The delta has to be
            // taken before the position is overwritten.
            t->deltaPosition = t->deltaPosition + (c - t->position);
            t->position = c;
            if (e.type == SDL_FINGERUP) t->phase = engine::TouchPhase::Ended;
            else if (t->phase != engine::TouchPhase::Began) t->phase = engine::TouchPhase::Moved;
            if (e.type == SDL_FINGERUP) release(id, c);
            else move(id, c);
        }
        break;
    }
    default: break;
    }
}

void InputMapping::EndPoll(engine::Engine& engine, const WindowGeometry& geometry)
{
    // Has to run before UpdateTilt, which uses padSteer, and before the loop below, which merges
    // padKeys.
    UpdatePads();
    UpdateTilt(geometry);
    // Only what the devices changed: a key a script or a driver holds stays held.
    for (size_t k = 0; k < keyboardKeys.size(); ++k) {
        const bool down = keyboardKeys[k] || padKeys[k];
        // Keyboard and pad share each key, so it is released only when both have let go: with W
        // and the right trigger held, lifting W changes nothing.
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
    controls.Update(vehicle, held, padSteer, pollSeconds);
}

// --- Gamepads and tilt ---

void InputMapping::UpdatePads()
{
    // Rebuilt from the pads' current state on each poll, so nothing stays held after a pad is
    // unplugged.
    padKeys.fill(false);
    padSteer = 0;
    auto axis = [](SDL_GameController* pad, SDL_GameControllerAxis a) {
        // Scales SDL's 16-bit range to about -1 to 1; triggers run from 0 to 1.
        return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.0f;
    };
    auto button = [](SDL_GameController* pad, SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0;
    };
    for (SDL_GameController* pad : pads) {
        // The stick steers in two ways: its value goes to padSteer, and past 0.35 it also presses
        // Left or Right. At 0.25 it steers without a key; at 0.1 it counts as centred.
        float x = axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        if (std::abs(x) < 0.15f) x = 0;  // dead zone
        // With several pads the strongest deflection wins, in either direction, while their
        // buttons are combined by or.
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

void InputMapping::UpdateTilt(const WindowGeometry& geometry)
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
    // A connected pad takes precedence even with its stick at rest, so the mouse then has no
    // effect on tilt.
    if (!pads.empty()) x = padSteer * 0.4f;
    else x = std::clamp((mouseCanvas.x / geometry.canvas.canvasWidth - 0.5f) * 0.8f, -0.4f, 0.4f);
    // The -1 is gravity on a device lying at rest; the false tells the engine that the value does
    // not come from a sensor.
    engine::Input::SetAcceleration({x, 0, -1}, false);
}

}  // namespace render

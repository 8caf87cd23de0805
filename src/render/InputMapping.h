#pragma once
// The window's input mapping: SDL's keyboard, mouse, touch, gamepad and accelerometer turned into
// engine::Input, the engine's pointer path and the on-screen driving controls, once a frame in
// step 1. The window keeps the events that are about itself (its size, closing, its own F9/F11
// shortcuts) and hands every other event here, between BeginPoll and EndPoll.
#include <SDL.h>

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Math.h"
#include "render/CanvasMapping.h"
#include "render/DrivingControls.h"

namespace engine {
class Engine;
}

namespace render {

// The window's shape as the input sees it: SDL reports pointers in window points, the canvas
// is laid over the drawable's pixels.
struct WindowGeometry {
    int pointWidth = 0, pointHeight = 0, pixelWidth = 0, pixelHeight = 0;
    CanvasMapping canvas;

    engine::Vector2 PointsToCanvas(float x, float y) const;
    engine::Vector2 CanvasToPoints(const engine::Vector2& canvas) const;
};

class InputMapping {
public:
    InputMapping() = default;
    ~InputMapping();
    InputMapping(const InputMapping&) = delete;
    InputMapping& operator=(const InputMapping&) = delete;

    // The gamepads already plugged in and the accelerometer, if SDL has one.
    void OpenDevices();

    void BeginPoll(engine::Engine& engine);
    void Handle(engine::Engine& engine, const SDL_Event& e, const WindowGeometry& geometry);
    void EndPoll(engine::Engine& engine, const WindowGeometry& geometry);

    // Where the tilt comes from: "accelerometer", "gamepad stick" or "mouse left/right".
    std::string TiltSource() const;
    const DrivingControls& drivingControls() const { return controls; }
    engine::Vector2 mouse() const { return mouseCanvas; }

private:
    void HandleKey(const SDL_Event& e);
    void HandlePointer(engine::Engine& engine, const SDL_Event& e, const WindowGeometry& geometry);
    void HandleDevice(const SDL_Event& e);
    void UpdatePads();
    void UpdateTilt(const WindowGeometry& geometry);

    // The keyboard's and the gamepads' views of each key, combined into engine::Input.
    std::array<bool, engine::kKeyCount> keyboardKeys{};
    std::array<bool, engine::kKeyCount> padKeys{};
    std::array<bool, engine::kKeyCount> wentDown{};     // this poll
    std::array<bool, engine::kKeyCount> releaseLater{};  // tapped between two frames: up after this one
    std::array<bool, engine::kKeyCount> keysWritten{};   // what the devices last told engine::Input
    struct PointerState {
        engine::Vector2 canvas;
        bool toUi = false;  // the UI took this press
    };
    std::map<long long, PointerState> pointers;  // held pointers: kMousePointer, else finger ids
    std::vector<engine::Touch> touches;
    std::vector<SDL_GameController*> pads;
    SDL_Sensor* accelerometer = nullptr;
    float padSteer = 0;
    engine::Vector2 mouseCanvas;
    DrivingControls controls;
    std::chrono::steady_clock::time_point lastPoll = std::chrono::steady_clock::now();
    float pollSeconds = 0;  // since the last poll, at most 0.1 s
};

}  // namespace render

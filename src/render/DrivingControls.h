#pragma once
// The on-screen driving controls drawn over the HUD while a vehicle is driven: pedals and a
// handbrake on the right; on the left the steering buttons (scheme 1), a tilt read-out (scheme 2)
// or the draggable steering wheel (scheme 3), following the vehicle controller's two switches.
// What the fingers hold goes into engine::VehicleInputs every frame.
//
// On a phone they show from the start. On a desktop, where the keys drive, they stay out of the
// way until the screen is touched (a finger, or a press of the mouse that no widget takes), and
// go again when a driving key is pressed.
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/Math.h"
#include "platform/Ui.h"
#include "render/CanvasMapping.h"

namespace engine {
class VehicleController;
}

namespace render {

class UiRenderer;

enum class SteeringScheme { Buttons = 1, Tilt = 2, Wheel = 3 };

struct ControlPointer {
    int id = 0;  // -1 the mouse, else a finger
    engine::Vector2 canvas;
};

class DrivingControls {
public:
    // Areas on the reference canvas (origin bottom left). The steering sits in the bottom left
    // corner and the pedals in the bottom right one, at any window shape: AreasFor moves them with
    // the canvas extent's edges.
    static constexpr engine::Rect kLeftButton{40, 40, 130, 130};
    static constexpr engine::Rect kRightButton{200, 40, 130, 130};
    // The pedals keep low in the corner, under the road ahead; the right-hand column above them
    // is the HUD's own buttons.
    static constexpr engine::Rect kBrake{1054, 16, 100, 110};
    static constexpr engine::Rect kGas{1164, 16, 96, 160};
    static constexpr engine::Rect kHandbrake{1054, 134, 100, 56};
    static constexpr engine::Vector2 kWheelCenter{190, 180};
    static constexpr float kWheelRadius = 140;
    static constexpr float kWheelLockDeg = 150;  // wheel turn for full lock either way

    struct Areas {
        engine::Rect left, right, brake, gas, handbrake;
        engine::Vector2 wheelCenter;
        engine::Rect tiltReadout;
    };
    static Areas AreasFor(const engine::Vector2& canvasExtent);
    // Every area a press can land on for a scheme, for layout checks.
    static std::vector<engine::Rect> PressAreas(SteeringScheme scheme, const engine::Vector2& canvasExtent);

    static SteeringScheme SchemeOf(const engine::VehicleController& v);

    // vehicle: the one driven, none when nothing is; frozen game time (a pause, a modal panel) puts
    // the controls away. pointers: the pointers held down that the UI
    // did not take. padSteer: a gamepad's stick for the wheel when no finger holds it (0 if none).
    // Writes engine::VehicleInputs.
    void Update(const engine::VehicleController* vehicle, const std::vector<ControlPointer>& pointers, float padSteer,
                float unscaledDelta);
    void Update(bool driving, SteeringScheme scheme, float tiltSteer, const std::vector<ControlPointer>& pointers,
                float padSteer, float unscaledDelta);
    // True when a press at this canvas point would land on a control (so it is not a UI miss).
    bool Covers(const engine::Vector2& canvas) const;
    void Draw(ImDrawList* list, const CanvasMapping& mapping, const UiRenderer& ui, const std::string& tiltSource) const;
    bool visible() const { return shown; }
    // Shown from the start, as on a phone (true), or only once the screen is touched.
    void SetTouchFirst(bool on) { touchFirst = on; }
    // A driving key went down: on a desktop the controls step aside until the next touch.
    void OnDrivingKey() { touched = false; }
    float wheelTurn() const { return wheel; }  // -1..1

private:
    bool shown = false;
    bool touchFirst = false;
    bool touched = false;
    SteeringScheme scheme = SteeringScheme::Buttons;
    bool gas = false, brake = false, left = false, right = false, handbrake = false;
    float wheel = 0;
    float tiltSteer = 0;
    int wheelPointer = -2;  // the pointer holding the wheel; -2 none
    float grabAngleDeg = 0, grabWheel = 0;
};

}  // namespace render

#include "render/DrivingControls.h"

#include <algorithm>
#include <cmath>

#include "platform/Input.h"
#include "platform/Vehicle.h"
#include "render/Icons.h"
#include "render/UiRenderer.h"

namespace render {

using engine::Vector2;

SteeringScheme DrivingControls::SchemeOf(const engine::VehicleController& v)
{
    if (v.useSteeringWheelForSteering) return SteeringScheme::Wheel;
    if (v.useAccelerometerForSteering) return SteeringScheme::Tilt;
    return SteeringScheme::Buttons;
}

namespace {
float AngleDeg(const Vector2& from, const Vector2& to)
{
    // Clockwise from straight up, as a steering wheel turns to the right.
    return std::atan2(to.x - from.x, to.y - from.y) * engine::kRad2Deg;
}
float Distance(const Vector2& a, const Vector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }
float Wrap180(float deg)
{
    while (deg > 180) deg -= 360;
    while (deg < -180) deg += 360;
    return deg;
}
}  // namespace

void DrivingControls::Update(const engine::VehicleController* vehicle, const std::vector<ControlPointer>& pointers,
                             float padSteer, float unscaledDelta)
{
    const float tilt = vehicle ? engine::Input::acceleration().x * vehicle->tiltSensitivity : 0.0f;
    Update(vehicle != nullptr, vehicle ? SchemeOf(*vehicle) : SteeringScheme::Buttons, tilt, pointers, padSteer,
           unscaledDelta);
}

void DrivingControls::Update(bool driving, SteeringScheme drivenScheme, float tilt,
                             const std::vector<ControlPointer>& pointers, float padSteer, float unscaledDelta)
{
    shown = driving;
    gas = brake = left = right = handbrake = false;
    if (!shown) {
        wheel = 0;
        wheelPointer = -2;
        engine::VehicleInputs::Reset();
        return;
    }
    scheme = drivenScheme;
    tiltSteer = std::clamp(tilt, -1.0f, 1.0f);
    bool wheelHeld = false;
    for (const ControlPointer& p : pointers) {
        if (kGas.Contains(p.canvas)) gas = true;
        if (kBrake.Contains(p.canvas)) brake = true;
        if (kHandbrake.Contains(p.canvas)) handbrake = true;
        if (scheme == SteeringScheme::Buttons) {
            if (kLeftButton.Contains(p.canvas)) left = true;
            if (kRightButton.Contains(p.canvas)) right = true;
        }
        if (scheme == SteeringScheme::Wheel) {
            const float d = Distance(p.canvas, kWheelCenter);
            if (wheelPointer == -2 && d <= kWheelRadius && d > 12) {
                wheelPointer = p.id;
                grabAngleDeg = AngleDeg(kWheelCenter, p.canvas);
                grabWheel = wheel;
            }
            if (wheelPointer == p.id) {
                wheelHeld = true;
                if (d > 12) {
                    const float turned = Wrap180(AngleDeg(kWheelCenter, p.canvas) - grabAngleDeg);
                    wheel = std::clamp(grabWheel + turned / kWheelLockDeg, -1.0f, 1.0f);
                }
            }
        }
    }
    if (!wheelHeld) {
        wheelPointer = -2;
        if (std::abs(padSteer) > 0.05f) {
            wheel = std::clamp(padSteer, -1.0f, 1.0f);
        } else {
            // A released wheel returns to straight ahead, as a real one does.
            const float back = 3.0f * unscaledDelta;
            wheel = std::abs(wheel) <= back ? 0.0f : wheel - std::copysign(back, wheel);
        }
    }
    engine::VehicleInputs::gas = gas;
    engine::VehicleInputs::brake = brake;
    engine::VehicleInputs::left = left;
    engine::VehicleInputs::right = right;
    engine::VehicleInputs::handbrake = handbrake;
    engine::VehicleInputs::wheel = scheme == SteeringScheme::Wheel ? wheel : 0.0f;
}

bool DrivingControls::Covers(const Vector2& canvas) const
{
    if (!shown) return false;
    if (kGas.Contains(canvas) || kBrake.Contains(canvas) || kHandbrake.Contains(canvas)) return true;
    if (scheme == SteeringScheme::Buttons) return kLeftButton.Contains(canvas) || kRightButton.Contains(canvas);
    if (scheme == SteeringScheme::Wheel) return Distance(canvas, kWheelCenter) <= kWheelRadius;
    return false;
}

void DrivingControls::Draw(ImDrawList* list, const CanvasMapping& m, const UiRenderer& ui,
                           const std::string& tiltSource) const
{
    if (!shown) return;
    auto pad = [&](const engine::Rect& r, const char* icon, bool held, ImU32 base) {
        const WindowRect w = m.ToWindow(r);
        const ImVec2 a{w.x, w.y}, b{w.Right(), w.Bottom()};
        list->AddRectFilled(a, b, held ? IM_COL32(255, 255, 255, 150) : base, w.width * 0.18f);
        list->AddRect(a, b, IM_COL32(255, 255, 255, 170), w.width * 0.18f, 0, std::max(1.5f, m.scale * 3));
        const float inset = std::min(w.width, w.height) * 0.18f;
        DrawIcon(list, icon, ImVec2(a.x + inset, a.y + inset), ImVec2(b.x - inset, b.y - inset),
                 held ? IM_COL32(30, 30, 30, 255) : IM_COL32(255, 255, 255, 235));
    };
    pad(kGas, "gas", gas, IM_COL32(40, 150, 70, 140));
    pad(kBrake, "brake", brake, IM_COL32(190, 60, 50, 140));
    pad(kHandbrake, "handbrake", handbrake, IM_COL32(40, 50, 60, 140));

    switch (scheme) {
    case SteeringScheme::Buttons:
        pad(kLeftButton, "arrow_left", left, IM_COL32(30, 40, 55, 140));
        pad(kRightButton, "arrow_right", right, IM_COL32(30, 40, 55, 140));
        break;
    case SteeringScheme::Wheel: {
        const Vector2 cw = m.ToWindow(kWheelCenter);
        const ImVec2 c{cw.x, cw.y};
        const float r = kWheelRadius * m.scale;
        const ImU32 rim = wheelPointer != -2 ? IM_COL32(255, 255, 255, 230) : IM_COL32(230, 236, 242, 200);
        list->AddCircle(c, r * 0.86f, rim, 64, r * 0.16f);
        list->AddCircleFilled(c, r * 0.2f, rim, 32);
        // Spokes at 9, 3 and 6 o'clock, turned with the wheel (window y grows downwards).
        const float turn = wheel * kWheelLockDeg * engine::kDeg2Rad;
        for (float spoke : {-90.0f, 90.0f, 180.0f}) {
            const float a = spoke * engine::kDeg2Rad + turn;
            list->AddLine(c, ImVec2(c.x + std::sin(a) * r * 0.8f, c.y - std::cos(a) * r * 0.8f), rim, r * 0.11f);
        }
        // A mark at the top shows straight ahead.
        const float a = turn;
        list->AddCircleFilled(ImVec2(c.x + std::sin(a) * r * 0.86f, c.y - std::cos(a) * r * 0.86f), r * 0.09f,
                              IM_COL32(242, 169, 34, 255), 16);
        break;
    }
    case SteeringScheme::Tilt: {
        const WindowRect w = m.ToWindow(engine::Rect{40, 40, 300, 90});
        list->AddRectFilled(ImVec2(w.x, w.y), ImVec2(w.Right(), w.Bottom()), IM_COL32(20, 30, 44, 170), 10 * m.scale);
        const float px = 22 * m.scale;
        DrawTextInRect(list, ui.FontFor(px, true), px, "Tilt steering: " + tiltSource,
                       WindowRect{w.x, w.y, w.width, w.height * 0.55f}, engine::Text::Align::Center,
                       IM_COL32(255, 255, 255, 255));
        // Where the tilt steers now: a bar from the middle.
        const float mid = (w.x + w.Right()) * 0.5f, barY = w.y + w.height * 0.72f, half = w.width * 0.42f;
        list->AddRectFilled(ImVec2(mid - half, barY - 5 * m.scale), ImVec2(mid + half, barY + 5 * m.scale),
                            IM_COL32(255, 255, 255, 60), 5 * m.scale);
        const float x = mid + half * tiltSteer;
        list->AddRectFilled(ImVec2(std::min(mid, x), barY - 5 * m.scale), ImVec2(std::max(mid, x), barY + 5 * m.scale),
                            IM_COL32(242, 169, 34, 255), 5 * m.scale);
        list->AddCircleFilled(ImVec2(x, barY), 9 * m.scale, IM_COL32(255, 255, 255, 255), 16);
        break;
    }
    }
}

}  // namespace render

/*
 * Turns held pointers into driving input and paints the matching controls. The Update that takes a
 * vehicle derives a steering scheme and a tilt from it and hands them to the other Update, which
 * tests the pointers against AreasFor, keeps the wheel's grab between frames and writes
 * engine::VehicleInputs. Covers and Draw read the state the last Update left, and do nothing while
 * the controls are hidden. Hit tests work in canvas units with +y up; Draw converts to window
 * points through CanvasMapping.
 */
#include "render/DrivingControls.h"

#include <algorithm>
#include <cmath>

#include "platform/Application.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "render/Icons.h"
#include "render/UiRenderer.h"

namespace render {

using engine::Vector2;

// The wheel switch wins when both switches are on; with neither on, the buttons steer.
SteeringScheme DrivingControls::SchemeOf(const engine::VehicleController& v)
{
    if (v.useSteeringWheelForSteering) return SteeringScheme::Wheel;
    if (v.useAccelerometerForSteering) return SteeringScheme::Tilt;
    return SteeringScheme::Buttons;
}

DrivingControls::Areas DrivingControls::AreasFor(const Vector2& extent)
{
    // On a 1680 unit wide extent this is 400: the gas pedal moves from x 1164 to 1564 and its
    // right side stays 20 units from the edge.
    const float right = extent.x - engine::kCanvasWidth;  // the pedals keep their distance to the right edge
    auto shifted = [right](engine::Rect r) {
        r.x += right;
        return r;
    };
    // Filled by position, so the order must match the members of Areas, brake before gas; two
    // swapped rectangles would still compile.
    return {kLeftButton, kRightButton, shifted(kBrake), shifted(kGas), shifted(kHandbrake), kWheelCenter,
            engine::Rect{40, 40, 300, 90}};
}

std::vector<engine::Rect> DrivingControls::PressAreas(SteeringScheme scheme, const Vector2& extent)
{
    const Areas a = AreasFor(extent);
    std::vector<engine::Rect> out{a.brake, a.gas, a.handbrake};
    if (scheme == SteeringScheme::Buttons) {
        out.push_back(a.left);
        out.push_back(a.right);
    }
    // The square around the wheel's disc. Its corners lie outside the circle that Covers and
    // Update test.
    if (scheme == SteeringScheme::Wheel)
        out.push_back({a.wheelCenter.x - kWheelRadius, a.wheelCenter.y - kWheelRadius, 2 * kWheelRadius, 2 * kWheelRadius});
    // Tilt adds nothing to the pedals, as its read-out takes no presses.
    return out;
}

namespace {
// Passing x before y measures from +y: a point to the right gives 90, one to the left -90.
float AngleDeg(const Vector2& from, const Vector2& to)
{
    // Clockwise from straight up, as a steering wheel turns to the right.
    return std::atan2(to.x - from.x, to.y - from.y) * engine::kRad2Deg;
}
float Distance(const Vector2& a, const Vector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }
// Makes a difference of two angles the short way round: from 170 to -170 is -340, which becomes
// 20.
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
    // Set on every call, so a value given to SetTouchFirst lasts only while the other overload is
    // called directly.
    touchFirst = engine::Application::platform() == engine::RuntimePlatform::Android;
    Update(vehicle != nullptr && engine::Time::scale > 0, vehicle ? SchemeOf(*vehicle) : SteeringScheme::Buttons, tilt,
           pointers, padSteer, unscaledDelta);
}

void DrivingControls::Update(bool driving, SteeringScheme drivenScheme, float tilt,
                             const std::vector<ControlPointer>& pointers, float padSteer, float unscaledDelta)
{
    // Stays set after the finger lifts, until OnDrivingKey clears it. It comes before the driving
    // test, so a touch during a pause counts too.
    if (!pointers.empty()) touched = true;
    shown = driving && (touchFirst || touched);
    // Rebuilt from the pointers each frame, so a lifted finger lets go of its pedal without a
    // release event.
    gas = brake = left = right = handbrake = false;
    // Drops the grab and centres the wheel, so that driving resumes with nothing held over. The
    // scheme and the tilt keep their last values.
    if (!driving) {
        wheel = 0;
        wheelPointer = -2;
        engine::VehicleInputs::Reset();
        return;
    }
    scheme = drivenScheme;
    tiltSteer = std::clamp(tilt, -1.0f, 1.0f);
    bool wheelHeld = false;
    const Areas at = AreasFor(engine::CanvasExtent::size);
    // The tests are independent, so several fingers can hold several controls in the same frame.
    for (const ControlPointer& p : pointers) {
        if (at.gas.Contains(p.canvas)) gas = true;
        if (at.brake.Contains(p.canvas)) brake = true;
        if (at.handbrake.Contains(p.canvas)) handbrake = true;
        if (scheme == SteeringScheme::Buttons) {
            if (at.left.Contains(p.canvas)) left = true;
            if (at.right.Contains(p.canvas)) right = true;
        }
        if (scheme == SteeringScheme::Wheel) {
            const float d = Distance(p.canvas, at.wheelCenter);
            // A grab needs a free wheel and a point between 12 and 140 units from its centre;
            // nearer the hub, a tiny movement would swing the angle wildly. The first such pointer
            // in the list takes it.
            if (wheelPointer == -2 && d <= kWheelRadius && d > 12) {
                wheelPointer = p.id;
                grabAngleDeg = AngleDeg(at.wheelCenter, p.canvas);
                // Steering is measured from the turn at the grab, so the wheel doesn't jump to the
                // finger.
                grabWheel = wheel;
            }
            // The holder is known by its id alone, so a finger that drifts off the rim keeps
            // steering. Within 12 units of the centre the wheel just keeps its turn.
            if (wheelPointer == p.id) {
                wheelHeld = true;
                if (d > 12) {
                    const float turned = Wrap180(AngleDeg(at.wheelCenter, p.canvas) - grabAngleDeg);
                    // Grabbed at 0.2 and dragged 75 degrees clockwise, the wheel goes to 0.2 + 75
                    // / 150 = 0.7.
                    wheel = std::clamp(grabWheel + turned / kWheelLockDeg, -1.0f, 1.0f);
                }
            }
        }
    }
    // The holder is no longer among the pointers, or the scheme has changed, so the wheel is free
    // for the next grab. A stick beyond the 0.05 dead zone then sets it directly.
    if (!wheelHeld) {
        wheelPointer = -2;
        if (std::abs(padSteer) > 0.05f) {
            wheel = std::clamp(padSteer, -1.0f, 1.0f);
        } else {
            // A released wheel returns to straight ahead, as a real one does.
            const float back = 3.0f * unscaledDelta;
            // At 3 per second, full lock unwinds in a third of a second. A remainder within one
            // step becomes 0, which keeps the wheel from swinging back and forth across the
            // middle.
            wheel = std::abs(wheel) <= back ? 0.0f : wheel - std::copysign(back, wheel);
        }
    }
    engine::VehicleInputs::gas = gas;
    engine::VehicleInputs::brake = brake;
    engine::VehicleInputs::left = left;
    engine::VehicleInputs::right = right;
    engine::VehicleInputs::handbrake = handbrake;
    // The wheel can still follow the stick in the other schemes, but its turn is passed on only in
    // this one.
    engine::VehicleInputs::wheel = scheme == SteeringScheme::Wheel ? wheel : 0.0f;
}

bool DrivingControls::Covers(const Vector2& canvas) const
{
    if (!shown) return false;
    const Areas at = AreasFor(engine::CanvasExtent::size);
    if (at.gas.Contains(canvas) || at.brake.Contains(canvas) || at.handbrake.Contains(canvas)) return true;
    if (scheme == SteeringScheme::Buttons) return at.left.Contains(canvas) || at.right.Contains(canvas);
    // The whole disc counts, hub included, although a grab can't start at the hub.
    if (scheme == SteeringScheme::Wheel) return Distance(canvas, at.wheelCenter) <= kWheelRadius;
    return false;
}

void DrivingControls::Draw(ImDrawList* list, const CanvasMapping& m, const UiRenderer& ui,
                           const std::string& tiltSource) const
{
    if (!shown) return;
    // Laid out from the mapping's extent, while presses use CanvasExtent::size; the two must agree
    // for a pad to be pressed where it is drawn.
    const Areas at = AreasFor(Vector2{m.canvasWidth, m.canvasHeight});
    // label: what the pad is, written along its foot under the icon (none for the arrows).
    auto pad = [&](const engine::Rect& r, const char* icon, const char* label, bool held, ImU32 base) {
        const WindowRect w = m.ToWindow(r);
        const ImVec2 a{w.x, w.y}, b{w.Right(), w.Bottom()};
        list->AddRectFilled(a, b, held ? IM_COL32(255, 255, 255, 150) : base, w.width * 0.18f);
        list->AddRect(a, b, IM_COL32(255, 255, 255, 170), w.width * 0.18f, 0, std::max(1.5f, m.scale * 3));
        const ImU32 ink = held ? IM_COL32(30, 30, 30, 255) : IM_COL32(255, 255, 255, 235);
        // An empty label takes no height and leaves the icon the whole pad. For the brake at scale
        // 1, the label gets min(33, 26) = 26 and the icon 0.64 * min(100, 84), about 54.
        const float labelH = *label ? std::min(w.height * 0.3f, 26 * m.scale) : 0.0f;
        const float side = std::min(w.width, w.height - labelH) * 0.64f;
        const ImVec2 c{(a.x + b.x) * 0.5f, a.y + (w.height - labelH) * 0.5f};
        DrawIcon(list, icon, ImVec2(c.x - side / 2, c.y - side / 2), ImVec2(c.x + side / 2, c.y + side / 2), ink);
        if (*label) {
            const float px = 15 * m.scale;
            DrawTextInRect(list, ui.FontFor(px, true), px, label, WindowRect{w.x, b.y - labelH - 4 * m.scale, w.width, labelH},
                           engine::Text::Align::Center, ink);
        }
    };
    pad(at.gas, "gas", "GAS", gas, IM_COL32(40, 150, 70, 140));
    pad(at.brake, "brake", "BRAKE", brake, IM_COL32(190, 60, 50, 140));
    pad(at.handbrake, "handbrake", "HANDBRAKE", handbrake, IM_COL32(40, 50, 60, 140));

    switch (scheme) {
    case SteeringScheme::Buttons:
        pad(at.left, "arrow_left", "", left, IM_COL32(30, 40, 55, 140));
        pad(at.right, "arrow_right", "", right, IM_COL32(30, 40, 55, 140));
        break;
    case SteeringScheme::Wheel: {
        const Vector2 cw = m.ToWindow(at.wheelCenter);
        const ImVec2 c{cw.x, cw.y};
        const float r = kWheelRadius * m.scale;
        const ImU32 rim = wheelPointer != -2 ? IM_COL32(255, 255, 255, 230) : IM_COL32(230, 236, 242, 200);
        list->AddCircle(c, r * 0.86f, rim, 64, r * 0.16f);
        list->AddCircleFilled(c, r * 0.2f, rim, 32);
        // Spokes at 9, 3 and 6 o'clock, turned with the wheel (window y grows downwards).
        const float turn = wheel * kWheelLockDeg * engine::kDeg2Rad;
        for (float spoke : {-90.0f, 90.0f, 180.0f}) {
            const float a = spoke * engine::kDeg2Rad + turn;
            // Angle 0 points up, so sine gives x and minus cosine gives y; -90 lands on the left.
            list->AddLine(c, ImVec2(c.x + std::sin(a) * r * 0.8f, c.y - std::cos(a) * r * 0.8f), rim, r * 0.11f);
        }
        // A mark at the top shows straight ahead.
        const float a = turn;
        list->AddCircleFilled(ImVec2(c.x + std::sin(a) * r * 0.86f, c.y - std::cos(a) * r * 0.86f), r * 0.09f,
                              IM_COL32(242, 169, 34, 255), 16);
        break;
    }
    case SteeringScheme::Tilt: {
        const WindowRect w = m.ToWindow(at.tiltReadout);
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
        // A tilt to the left puts x before the middle, so min and max keep the corners in order:
        // at -0.5 the bar runs from mid - half / 2 to mid.
        list->AddRectFilled(ImVec2(std::min(mid, x), barY - 5 * m.scale), ImVec2(std::max(mid, x), barY + 5 * m.scale),
                            IM_COL32(242, 169, 34, 255), 5 * m.scale);
        list->AddCircleFilled(ImVec2(x, barY), 9 * m.scale, IM_COL32(255, 255, 255, 255), 16);
        break;
    }
    }
}

}  // namespace render

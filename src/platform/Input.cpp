/*
 * Drivers write raw input through the setters, and BeginFrame latches keys, mouse buttons, mouse
 * motion and focus loss into what the game reads for one frame. Pressed and released answers
 * compare the latched state with the previous frame's, so BeginFrame must run once a frame, after
 * the drivers. Mouse position, touches and acceleration skip the latch: a new value is readable as
 * soon as it is set.
 */
#include "platform/Input.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {

namespace {
struct State {
    std::array<bool, kKeyCount> raw{}, held{}, previous{};
    std::array<bool, kKeyCount> swallowed{};  // taken by a shortcut: reads up until released
    std::array<bool, 3> rawMouse{}, mouse{}, previousMouse{};
    Vector2 mouse_position, pendingMotion, frameMotion;
    std::vector<Touch> touches;
    Vector3 accel{0, -1, 0};
    bool accelFromDevice = false;
    bool pendingFocusLoss = false, focusLost = false;
};
State& S()
{
    static State s;
    return s;
}
// Indexed by the Key value, so the order must follow the enum; a name out of place makes
// KeyFromName and NameOf answer for the wrong key.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "Up", "Down", "Left", "Right", "W", "A", "S", "D", "Space", "C", "P", "Escape", "Enter", "Tab", "Backspace", "F1", "F11",
    "R", "V", "Q", "E", "H", "L", "O"};
}  // namespace

bool Input::GetKey(Key key) { return S().held[static_cast<size_t>(key)]; }
bool Input::GetKeyDown(Key key) { return S().held[static_cast<size_t>(key)] && !S().previous[static_cast<size_t>(key)]; }
bool Input::GetKeyUp(Key key) { return !S().held[static_cast<size_t>(key)] && S().previous[static_cast<size_t>(key)]; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouse[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonDown(int b)
{
    return b >= 0 && b < 3 && S().mouse[static_cast<size_t>(b)] && !S().previousMouse[static_cast<size_t>(b)];
}
bool Input::GetMouseButtonUp(int b)
{
    return b >= 0 && b < 3 && !S().mouse[static_cast<size_t>(b)] && S().previousMouse[static_cast<size_t>(b)];
}
Vector2 Input::mousePosition() { return S().mouse_position; }
float Input::GetMouseAxisX() { return S().frameMotion.x / 10.0f; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index)
{
    // A bad index gives a default Touch, whose phase is Began and finger 0, so callers must go by
    // touchCount to tell it from a real one.
    if (index < 0 || index >= touchCount()) return {};
    return S().touches[static_cast<size_t>(index)];
}
Vector3 Input::acceleration() { return S().accel; }
bool Input::hasAccelerometer() { return S().accelFromDevice; }

void Input::SetKey(Key key, bool down) { S().raw[static_cast<size_t>(key)] = down; }
void Input::SetMouseButton(int b, bool down)
{
    if (b >= 0 && b < 3) S().rawMouse[static_cast<size_t>(b)] = down;
}
void Input::SetMousePosition(const Vector2& p) { S().mouse_position = p; }
// Several motions can arrive within a frame; they add up here until BeginFrame hands over the sum
// and starts again from zero.
void Input::AddMouseMotion(const Vector2& d) { S().pendingMotion = S().pendingMotion + d; }
void Input::SetTouches(std::vector<Touch> touches) { S().touches = std::move(touches); }
void Input::SetAcceleration(const Vector3& value, bool fromDevice)
{
    S().accel = value;
    S().accelFromDevice = fromDevice;
}

void Input::LoseFocus() { S().pendingFocusLoss = true; }
bool Input::FocusLost() { return S().focusLost; }

void Input::BeginFrame()
{
    State& s = S();
    // Must come before held is overwritten, or a key could not read as newly pressed or released.
    s.previous = s.held;
    s.held = s.raw;
    for (size_t k = 0; k < s.held.size(); ++k)
        if (s.swallowed[k]) {
            // The frame that sees the release lifts the mark but still reads up, so the next press
            // counts as a new one.
            if (!s.raw[k]) s.swallowed[k] = false;
            s.held[k] = false;
        }
    s.previousMouse = s.mouse;
    s.mouse = s.rawMouse;
    s.frameMotion = s.pendingMotion;
    s.pendingMotion = {};
    s.focusLost = s.pendingFocusLoss;
    s.pendingFocusLoss = false;
}

void Input::Swallow(Key key)
{
    S().swallowed[static_cast<size_t>(key)] = true;
    // Clearing held as well hides the key for the rest of this frame; the mark alone would only
    // act at the next BeginFrame.
    S().held[static_cast<size_t>(key)] = false;
}

void Input::Reset() { S() = State{}; }

std::optional<Key> Input::KeyFromName(std::string_view name)
{
    auto lower = [](std::string_view v) {
        std::string out(v);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    const std::string wanted = lower(name);
    // An alias with no entry in the table: NameOf gives "Escape" for the same key.
    if (wanted == "back") return kBackKey;
    for (int i = 0; i < kKeyCount; ++i)
        if (lower(kKeyNames[static_cast<size_t>(i)]) == wanted) return static_cast<Key>(i);
    return std::nullopt;
}

std::string_view Input::NameOf(Key key) { return kKeyNames[static_cast<size_t>(key)]; }

}  // namespace engine

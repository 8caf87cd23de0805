#pragma once
// Device input as the game reads it. A driver (the window's event loop, the automation script, a
// test) writes the raw state; Engine::Step calls BeginFrame once a frame, after the front end and
// the drivers have fed it, which turns the raw state into this frame's held/pressed/released answers.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace engine {

enum class Key {
    Up, Down, Left, Right, W, A, S, D, Space, C, P, Escape, Enter, Tab, Backspace, F1, F11, R, V, Q, E, H, L, O, Count
};
constexpr int kKeyCount = static_cast<int>(Key::Count);
// The phone's back key is the Escape key.
constexpr Key kBackKey = Key::Escape;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // reference-canvas pixels, origin bottom left
    Vector2 deltaPosition;  // movement since last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mousePosition();
    static float GetMouseAxisX();  // horizontal mouse movement this frame, in reference pixels / 10
    static int touchCount();
    static Touch GetTouch(int index);
    static Vector3 acceleration();
    static bool hasAccelerometer();
    // The application lost the focus (another window took it) since the last frame.
    static bool FocusLost();

    // --- Driver side ---
    static void SetKey(Key key, bool down);
    static void SetMouseButton(int button, bool down);
    static void SetMousePosition(const Vector2& position);
    static void AddMouseMotion(const Vector2& delta);
    static void SetTouches(std::vector<Touch> touches);
    static void SetAcceleration(const Vector3& value, bool fromDevice);
    static void LoseFocus();
    static void BeginFrame();
    // The key did its job elsewhere (a shortcut pressed a button with it): the game reads it as
    // up from now until it is released.
    static void Swallow(Key key);
    static void Reset();

    static std::optional<Key> KeyFromName(std::string_view name);  // "Up", "Space", "Back", ...
    static std::string_view NameOf(Key key);
};

}  // namespace engine

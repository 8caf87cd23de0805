#pragma once
// Finger swipes. A swipe is one stroke, press to release, that covers at least minDistance
// reference pixels within maxDurationSeconds of real time; shorter or slower strokes are drags,
// not swipes. Strokes come from the first touch or, without touches, from the left mouse button
// (a SwipeDetector in the scene reads them from Input each frame), or from Swipe::Inject
// (the automation scripts' `swipe DX DY`). Listeners get the stroke's movement, +y up.
#include <functional>

#include "platform/Component.h"
#include "platform/Math.h"

namespace engine {

struct SwipeSettings {
    float minDistance = 80.0f;         // reference-canvas pixels
    float maxDurationSeconds = 1.0f;   // unscaled: a gesture is real time, paused game or not
};

class Swipe {
public:
    using Listener = std::function<void(const Vector2& movement)>;
    // Listeners are called in the order they were added; the returned id removes one.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
    static int ListenerCount();

    static SwipeSettings& Settings();
    static bool IsSwipe(const Vector2& movement, float seconds);
    // A finished stroke: reported to the listeners at once when it counts as a swipe.
    static bool Report(const Vector2& movement, float seconds);
    // What a script's `swipe DX DY` does: a quick stroke of that movement.
    static bool Inject(const Vector2& movement) { return Report(movement, kInjectedSeconds); }
    static constexpr float kInjectedSeconds = 0.1f;

    static int SwipeCount();  // swipes reported since the last reset
    static void ResetForTests();
};

// Turns this frame's touches and mouse presses into strokes for Swipe::Report.
class SwipeDetector : public Component {
public:
    void OnUpdate() override;
    void OnDisable() override;

private:
    struct Stroke {
        bool open = false;
        Vector2 start;
        double startTime = 0;
    };
    Stroke touch, mouse;
    int fingerId = -1;
};

}  // namespace engine

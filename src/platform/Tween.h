#pragma once
// Tweening: a three-component value animated from a start to an end along an ease curve.
//
//   Tween::ValueTo(panel, {.from = {-2500, 0, 0}, .to = {}, .duration = 0.5f,
//                          .onUpdateMessage = "UpdateToValue",
//                          .onCompleteTarget = &panel, .onCompleteMessage = "CallBack_Show"});
//
// A running tween is a TweenRunner component on the object it runs on, so it lives and dies with
// that object: removing the component (scene.Destroy(runner), Tween::Stop) freezes the animation
// where it is and the completion is never sent. Tweens advance in scaled time in OnUpdate: at a
// time scale of 0 they hold, and one started while the scale is 0 stays at its start until time
// runs again. While their object is inactive they hold too, and go on when it is active again.
//
// Timing, exactly:
//   - the call applies the start value at once (so the frame of the call already shows it);
//   - it first moves in the OnUpdate pass of the first frame that starts it: the next Step when
//     added during the build or between frames, the same frame when added from a fixed step or
//     an OnStart, the next frame when added from an OnUpdate or later (routines, scheduled calls,
//     OnLateUpdate);
//   - each frame it moves, elapsed += Time::delta, then the value at that elapsed time is applied.
//     A one-shot tween ends on the frame elapsed reaches the duration (within a microsecond): it
//     applies the exact end value (Ease at t = 1: `to`, or `from` for Punch), removes itself, then
//     sends the completion.
//   - a duration of 0 or less makes a one-shot, whatever the loop kind, that ends on its first
//     frame with time running.
//
// Several tweens may run on one object at once; the game never cancels an earlier one. Each
// applies its value every frame, in the order the components were added, so the one started
// later wins (from the frame after its start on, when it was started mid-frame). When it ends,
// the earlier one shows again if it is still running. Scene::Clone copies running tweens along
// with their object, callbacks and completion target included.
//
// Index
//   EaseType, LoopType, Ease     the curves
//   ValueToArgs, TweenRunner     one running tween
//   Tween                        starting and stopping tweens
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace engine {

class SceneObject;

// --- Curves ---

enum class EaseType {
    Linear,
    Spring,  // overshoots, then settles at `to`
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInQuart,
    EaseOutQuart,
    EaseInOutQuart,
    EaseInQuint,
    EaseOutQuint,
    EaseInOutQuint,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseInCirc,
    EaseOutCirc,
    EaseInOutCirc,
    EaseInBounce,
    EaseOutBounce,
    EaseInOutBounce,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
    Punch,  // kicks towards `to` and swings back: starts and ends at `from`
};
inline constexpr int kEaseTypeCount = static_cast<int>(EaseType::Punch) + 1;

enum class LoopType {
    None,
    Loop,      // from -> to, then again from `from`; at each whole duration it shows `from`
    PingPong,  // from -> to -> from -> ...; at odd multiples of the duration it shows `to`
};

// The value at progress t (clamped to 0..1). t = 0 gives `from` and t = 1 gives `to` exactly
// (Punch gives `from` at both); in between, Back, Elastic, Spring and Punch leave the range.
float Ease(EaseType ease, float from, float to, float t);
Vector3 Ease(EaseType ease, const Vector3& from, const Vector3& to, float t);

// --- One running tween ---

// Every member has an initialiser so designated initialisers may leave any of them out.
struct ValueToArgs {
    Vector3 from{};
    Vector3 to{};
    float duration = 1.0f;  // seconds of scaled time
    EaseType ease = EaseType::Linear;
    LoopType loop = LoopType::None;
    // Called with the current value every frame the tween runs (also frames with time frozen).
    std::function<void(const Vector3&)> onUpdate{};
    // Sent with the current value (MessageArg{Vector3}) to the object the tween runs on, right
    // after onUpdate; empty sends nothing.
    std::string onUpdateMessage{};
    // Sent without argument when a one-shot tween ends. An unset or destroyed target, an empty
    // name or no receiver all complete silently. Looping tweens never complete.
    Handle<SceneObject> onCompleteTarget{};
    std::string onCompleteMessage{};
};

class TweenRunner : public Component {
public:
    enum class Kind { Value, Scale, ShakeRotation };

    TweenRunner(Kind what, ValueToArgs settings) : kind_(what), args(std::move(settings)) {}

    void OnUpdate() override;

    Kind kind() const { return kind_; }
    const ValueToArgs& Args() const { return args; }
    double Elapsed() const { return elapsed; }  // scaled seconds this tween has moved
    Vector3 Current() const { return current; }
    bool Finished() const { return finished; }

    void Describe(nlohmann::ordered_json& out) const override;

private:
    friend class Tween;
    Vector3 ValueAt(double seconds) const;
    void Apply(const Vector3& value);

    Kind kind_;
    ValueToArgs args;
    double elapsed = 0;
    Vector3 current;
    bool finished = false;
    // ShakeRotation: the rotation to shake about and return to, and the offsets' random stream.
    Quaternion restRotation;
    std::uint64_t rngState = 0;
};

// --- Starting and stopping ---

class Tween {
public:
    static Handle<TweenRunner> ValueTo(SceneObject& runsOn, const ValueToArgs& args);

    // Sets the local scale to fromScale at once and animates it back to the local scale the
    // object had before the call. A second ScaleFrom while one runs returns to the scale of that
    // moment, not to the first one's.
    static Handle<TweenRunner> ScaleFrom(SceneObject& object, const Vector3& fromScale, float duration,
                                         EaseType ease = EaseType::Linear);

    // Shakes the local rotation about its current value by up to amountDegrees on each local
    // axis (a fresh offset every frame, fading linearly to nothing over the duration), then puts
    // the rotation back exactly as it was. The offsets come from a stream seeded by the object's
    // path and the frame of the call, so the same run shakes the same way every time.
    static Handle<TweenRunner> ShakeRotation(SceneObject& object, const Vector3& amountDegrees, float duration);

    // Removes every tween of the object; each stops where it is, without completion.
    static void Stop(SceneObject& object);
    // Tweens running on the object (removed ones no longer count, even before the frame ends).
    static int Count(const SceneObject& object);
};

}  // namespace engine

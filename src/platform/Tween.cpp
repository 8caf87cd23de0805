/*
 * Computes eased values and plays them over time through components on scene objects. The Tween
 * functions add a TweenRunner, whose OnUpdate adds scaled time to elapsed, turns that into loop
 * progress in ValueAt, shapes it with Ease and hands the result to Apply. Apply calls the caller's
 * handlers, sets the local scale or tilts the local rotation, depending on the runner's kind. Ease
 * pins both ends, so the curve formulas see progress strictly between 0 and 1. A one-shot runner
 * marks itself finished and asks for its removal before its last Apply, then sends the completion.
 */
#include "platform/Tween.h"

#include <cmath>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace engine {

namespace {

// Sums of 1/60 s frames land a few ulps short of a whole duration; without slack a 0.5 s tween
// would sometimes take 31 frames.
constexpr double kEndSlack = 1e-6;

constexpr float kBackOvershoot = 1.70158f;  // about 10 % past the end
constexpr float kElasticPeriod = 0.3f;
constexpr float kPunchPeriod = 0.3f;

// Four parabolas that meet at height 1. As k equals d squared, the first reaches k / (d * d) = 1
// at t = 1 / d; each later one is centred on its own low point (0.75, 0.9375, 0.984375) and climbs
// back to 1 at its right edge.
float BounceOut(float t)
{
    constexpr float k = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return k * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

float BounceIn(float t) { return 1.0f - BounceOut(1.0f - t); }

// How far from `from` towards `to` the curve is at t, for 0 < t < 1.
float Progress(EaseType ease, float t)
{
    constexpr float twoPi = 2.0f * kPi;
    switch (ease) {
    case EaseType::Linear: return t;
    case EaseType::Spring: {
        // A damped sine whose frequency rises as it goes, scaled so it lands on 1 at t = 1.
        const float wave = std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t;
        return wave * (1.0f + 1.2f * (1.0f - t));
    }

    case EaseType::EaseInQuad: return t * t;
    case EaseType::EaseOutQuad: return -t * (t - 2.0f);
    // Doubling t gives each half of the way its own piece, the two meeting at 0.5: t = 0.25 gives
    // 0.125 and t = 0.75 gives 0.875.
    case EaseType::EaseInOutQuad: {
        t *= 2.0f;
        if (t < 1.0f) return 0.5f * t * t;
        t -= 1.0f;
        return -0.5f * (t * (t - 2.0f) - 1.0f);
    }

    case EaseType::EaseInCubic: return t * t * t;
    case EaseType::EaseOutCubic: {
        t -= 1.0f;
        return t * t * t + 1.0f;
    }
    case EaseType::EaseInOutCubic: {
        t *= 2.0f;
        if (t < 1.0f) return 0.5f * t * t * t;
        t -= 2.0f;
        return 0.5f * (t * t * t + 2.0f);
    }

    case EaseType::EaseInQuart: return t * t * t * t;
    case EaseType::EaseOutQuart: {
        t -= 1.0f;
        return -(t * t * t * t - 1.0f);
    }
    case EaseType::EaseInOutQuart: {
        t *= 2.0f;
        if (t < 1.0f) return 0.5f * t * t * t * t;
        t -= 2.0f;
        return -0.5f * (t * t * t * t - 2.0f);
    }

    case EaseType::EaseInQuint: return t * t * t * t * t;
    case EaseType::EaseOutQuint: {
        t -= 1.0f;
        return t * t * t * t * t + 1.0f;
    }
    case EaseType::EaseInOutQuint: {
        t *= 2.0f;
        if (t < 1.0f) return 0.5f * t * t * t * t * t;
        t -= 2.0f;
        return 0.5f * (t * t * t * t * t + 2.0f);
    }

    case EaseType::EaseInSine: return 1.0f - std::cos(t * kPi / 2.0f);
    case EaseType::EaseOutSine: return std::sin(t * kPi / 2.0f);
    case EaseType::EaseInOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);

    case EaseType::EaseInExpo: return std::exp2(10.0f * (t - 1.0f));
    case EaseType::EaseOutExpo: return 1.0f - std::exp2(-10.0f * t);
    case EaseType::EaseInOutExpo: {
        t *= 2.0f;
        if (t < 1.0f) return 0.5f * std::exp2(10.0f * (t - 1.0f));
        t -= 1.0f;
        return 0.5f * (2.0f - std::exp2(-10.0f * t));
    }

    case EaseType::EaseInCirc: return 1.0f - std::sqrt(1.0f - t * t);
    case EaseType::EaseOutCirc: {
        t -= 1.0f;
        return std::sqrt(1.0f - t * t);
    }
    case EaseType::EaseInOutCirc: {
        t *= 2.0f;
        if (t < 1.0f) return -0.5f * (std::sqrt(1.0f - t * t) - 1.0f);
        t -= 2.0f;
        return 0.5f * (std::sqrt(1.0f - t * t) + 1.0f);
    }

    case EaseType::EaseInBounce: return BounceIn(t);
    case EaseType::EaseOutBounce: return BounceOut(t);
    case EaseType::EaseInOutBounce:
        return t < 0.5f ? 0.5f * BounceIn(2.0f * t) : 0.5f * BounceOut(2.0f * t - 1.0f) + 0.5f;

    // Negative until t = s / (s + 1), about 0.63: the pull back before the move.
    case EaseType::EaseInBack: {
        constexpr float s = kBackOvershoot;
        return t * t * ((s + 1.0f) * t - s);
    }
    case EaseType::EaseOutBack: {
        constexpr float s = kBackOvershoot;
        t -= 1.0f;
        return t * t * ((s + 1.0f) * t + s) + 1.0f;
    }
    case EaseType::EaseInOutBack: {
        // Each half is drawn at half height, so s is raised to keep the overshoot near 10 %: about
        // 0.2 with this s, halved to 0.1.
        constexpr float s = kBackOvershoot * 1.525f;
        t *= 2.0f;
        if (t < 1.0f) return 0.5f * (t * t * ((s + 1.0f) * t - s));
        t -= 2.0f;
        return 0.5f * (t * t * ((s + 1.0f) * t + s) + 2.0f);
    }

    // The amplitude is the whole way, so the quarter-period phase puts the curve's ends on 0 and 1.
    case EaseType::EaseInElastic: {
        constexpr float p = kElasticPeriod;
        t -= 1.0f;
        return -(std::exp2(10.0f * t) * std::sin((t - p / 4.0f) * twoPi / p));
    }
    case EaseType::EaseOutElastic: {
        constexpr float p = kElasticPeriod;
        return std::exp2(-10.0f * t) * std::sin((t - p / 4.0f) * twoPi / p) + 1.0f;
    }
    case EaseType::EaseInOutElastic: {
        constexpr float p = kElasticPeriod * 1.5f;
        t = 2.0f * t - 1.0f;
        if (t < 0.0f) return -0.5f * (std::exp2(10.0f * t) * std::sin((t - p / 4.0f) * twoPi / p));
        return 0.5f * std::exp2(-10.0f * t) * std::sin((t - p / 4.0f) * twoPi / p) + 1.0f;
    }

    // A quarter period in, at t = 0.075, this is 2^-0.75, about 0.59; at t = 0.225 it is about
    // -0.21, on the far side of `from`.
    case EaseType::Punch: return std::exp2(-10.0f * t) * std::sin(t * twoPi / kPunchPeriod);
    }
    return t;
}

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
std::uint64_t NextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float RandomSigned(std::uint64_t& state)  // uniform in [-1, 1)
{
    // The top 24 bits fit a float exactly; divided by 2^23 they span 0 to just under 2, so 0 gives
    // -1 and 2^23 gives 0.
    return static_cast<float>(NextRandom(state) >> 40) / static_cast<float>(1u << 23) - 1.0f;
}

std::uint64_t HashText(const std::string& text)  // FNV-1a
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

const char* KindName(TweenRunner::Kind kind)
{
    switch (kind) {
    case TweenRunner::Kind::Value: return "value";
    case TweenRunner::Kind::Scale: return "scale";
    case TweenRunner::Kind::ShakeRotation: return "shakeRotation";
    }
    return "value";
}

}  // namespace

// --- Curves ---

float Ease(EaseType ease, float from, float to, float t)
{
    // Pinned ends: the formulas land only near them in floats, and an end value must be exact.
    if (!(t > 0.0f)) return from;
    // NaN has already returned `from`: the test above is negated, so it catches what t <= 0 would
    // miss.
    if (t >= 1.0f) return ease == EaseType::Punch ? from : to;
    return from + (to - from) * Progress(ease, t);
}

Vector3 Ease(EaseType ease, const Vector3& from, const Vector3& to, float t)
{
    return {Ease(ease, from.x, to.x, t), Ease(ease, from.y, to.y, t), Ease(ease, from.z, to.z, t)};
}

// --- One running tween ---

Vector3 TweenRunner::ValueAt(double seconds) const
{
    const double d = args.duration;
    // Handled apart because the divisions and fmod below need a positive duration.
    if (d <= 0) return Ease(args.ease, args.from, args.to, seconds > 0 ? 1.0f : 0.0f);
    double t = 0;
    switch (args.loop) {
    case LoopType::None: t = seconds / d; break;
    case LoopType::Loop: t = std::fmod(seconds, d) / d; break;
    case LoopType::PingPong: {
        // A full trip there and back lasts 2 * d. With d = 2, 3 s gives phase 3 and t = 2 - 1.5 =
        // 0.5, on the way back.
        const double phase = std::fmod(seconds, 2.0 * d);
        t = phase <= d ? phase / d : 2.0 - phase / d;
        break;
    }
    }
    return Ease(args.ease, args.from, args.to, static_cast<float>(t));
}

void TweenRunner::Apply(const Vector3& value)
{
    // Stored before the handlers run, so Current() already gives the new value inside them. For a
    // shake it is the fading amplitude, not the rotation.
    current = value;
    switch (kind_) {
    case Kind::Value:
        if (args.onUpdate) args.onUpdate(value);
        if (!args.onUpdateMessage.empty()) object().SendMessage(args.onUpdateMessage, MessageArg{value});
        break;
    case Kind::Scale: transform().localScale = value; break;
    case Kind::ShakeRotation:
        if (finished) {
            transform().localRotation = restRotation;  // exactly, not rest times a near-identity
            break;
        }
        {
            // Separate statements fix the order of the draws; as function arguments they could be
            // evaluated in any order and differ between compilers.
            const float x = value.x * RandomSigned(rngState);
            const float y = value.y * RandomSigned(rngState);
            const float z = value.z * RandomSigned(rngState);
            // Built from restRotation, not from the present rotation, so offsets do not add up
            // from frame to frame.
            transform().localRotation = restRotation * Quaternion::Euler(x, y, z);
        }
        break;
    }
}

void TweenRunner::OnUpdate()
{
    if (finished) return;
    elapsed += Time::delta;
    const bool oneShot = args.loop == LoopType::None || args.duration <= 0;
    // elapsed > 0 keeps a tween of zero duration waiting while time is frozen; without it, the
    // slack alone would end the tween at once.
    if (!(oneShot && elapsed > 0 && elapsed + kEndSlack >= args.duration)) {
        Apply(ValueAt(elapsed));
        return;
    }
    // Removed before the callbacks run, so a completion handler that counts or starts tweens on
    // this object sees this one gone.
    finished = true;
    scene().Destroy(*this);
    // Apply relies on finished being set above to restore a shaken rotation. Destroy must leave
    // this object usable until the function returns, as args is still read.
    Apply(Ease(args.ease, args.from, args.to, 1.0f));
    // Looked up only after the last Apply, whose handlers may have destroyed the target.
    if (SceneObject* target = args.onCompleteTarget.Get(); target && !args.onCompleteMessage.empty())
        target->SendMessage(args.onCompleteMessage);
}

void TweenRunner::Describe(nlohmann::ordered_json& out) const
{
    out["kind"] = KindName(kind_);
    out["elapsed"] = elapsed;
    out["duration"] = args.duration;
    out["value"] = {current.x, current.y, current.z};
}

// --- Starting and stopping ---

Handle<TweenRunner> Tween::ValueTo(SceneObject& runsOn, const ValueToArgs& args)
{
    if (runsOn.IsDestroyed()) return {};
    TweenRunner& runner = runsOn.AddComponent<TweenRunner>(TweenRunner::Kind::Value, args);
    // Taken before Apply, whose handlers run inside this call and may remove the runner.
    Handle<TweenRunner> handle(&runner);
    runner.Apply(args.from);
    return handle;
}

Handle<TweenRunner> Tween::ScaleFrom(SceneObject& object, const Vector3& fromScale, float duration, EaseType ease)
{
    if (object.IsDestroyed()) return {};
    ValueToArgs args;
    args.from = fromScale;
    // Read before Apply overwrites the scale; afterwards the end would equal fromScale and nothing
    // would move.
    args.to = object.transform.localScale;
    args.duration = duration;
    args.ease = ease;
    TweenRunner& runner = object.AddComponent<TweenRunner>(TweenRunner::Kind::Scale, std::move(args));
    runner.Apply(fromScale);
    return &runner;
}

Handle<TweenRunner> Tween::ShakeRotation(SceneObject& object, const Vector3& amountDegrees, float duration)
{
    if (object.IsDestroyed()) return {};
    ValueToArgs args;
    // The tweened value is the amplitude, not an angle: from 10 degrees over 1 s, each axis at
    // 0.25 s turns by a random amount within 7.5 degrees either way.
    args.from = amountDegrees;
    args.to = Vector3::Zero();
    args.duration = duration;
    // Two shakes started on one object in the same frame still get streams of their own.
    std::uint64_t seed = HashText(object.Path()) ^ (Time::frame * 0x9E3779B97F4A7C15ull) ^
                         static_cast<std::uint64_t>(Count(object));
    TweenRunner& runner = object.AddComponent<TweenRunner>(TweenRunner::Kind::ShakeRotation, std::move(args));
    runner.restRotation = object.transform.localRotation;
    runner.rngState = NextRandom(seed);
    return &runner;
}

void Tween::Stop(SceneObject& object)
{
    // finished stays false, so no completion is sent and a stopped shake keeps its last tilt
    // instead of returning to restRotation.
    for (TweenRunner* runner : object.GetComponents<TweenRunner>()) object.scene().Destroy(*runner);
}

int Tween::Count(const SceneObject& object) { return static_cast<int>(object.GetComponents<TweenRunner>().size()); }

}  // namespace engine

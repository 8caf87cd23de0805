// Tweens: the curves, then tweens running in a small headless scene stepped at exact frame lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Tween.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// --- Curves ---

// Every ease, by enum value, so a new ease is covered the day it is added.
class EaseCurveTest : public ::testing::TestWithParam<int> {};

// Eases missing from this list are expected to stay within 0..1, so a new ease that overshoots
// fails the range check below until it is added here.
bool LeavesRange(EaseType e)  // overshoots or undershoots 0..1 somewhere inside
{
    switch (e) {
    case EaseType::Spring:
    case EaseType::EaseInBack:
    case EaseType::EaseOutBack:
    case EaseType::EaseInOutBack:
    case EaseType::EaseInElastic:
    case EaseType::EaseOutElastic:
    case EaseType::EaseInOutElastic:
    case EaseType::Punch: return true;
    default: return false;
    }
}

// Punch leaves `from` and comes back to it, so its value at t = 1 is `from`, where the other eases
// give `to`. The ternaries on `punch` carry that difference through the whole test.
TEST_P(EaseCurveTest, EndsAreExactAndTheCurveReachesThem)
{
    const auto ease = static_cast<EaseType>(GetParam());
    const bool punch = ease == EaseType::Punch;
    EXPECT_EQ(Ease(ease, -2500.0f, 0.0f, 0.0f), -2500.0f);
    EXPECT_EQ(Ease(ease, -2500.0f, 0.0f, 1.0f), punch ? -2500.0f : 0.0f);
    // Neither 0.3 nor 0.7 is exact in a float, and from + (to - from) may round to a neighbour of
    // `to`. Exact equality asks for the end value itself, not one that was computed.
    EXPECT_EQ(Ease(ease, 0.3f, 0.7f, 1.0f), punch ? 0.3f : 0.7f);
    EXPECT_EQ(Ease(ease, 3.0f, 7.0f, -1.0f), 3.0f) << "t below 0 clamps";
    EXPECT_EQ(Ease(ease, 3.0f, 7.0f, 2.0f), punch ? 3.0f : 7.0f) << "t above 1 clamps";
    // NaN is neither below 0 nor above 1, so a clamp made of those two comparisons lets it
    // through. The expected answer is the start value.
    EXPECT_EQ(Ease(ease, 3.0f, 7.0f, std::nanf("")), 3.0f);

    // Pinned ends would hide a formula that jumps at them: the curve itself must arrive there.
    // (Circ meets its ends at an infinite slope, hence steps of a millionth.)
    EXPECT_NEAR(Ease(ease, 0.0f, 1.0f, 1e-6f), 0.0f, 0.005f);
    // With Circ, a step of 1e-6 from the steep end leaves about sqrt(2e-6) = 0.0014, inside the
    // 0.005 allowed. A step of 0.001 would leave about 0.045 and fail a correct curve.
    EXPECT_NEAR(Ease(ease, 0.0f, 1.0f, 1.0f - 1e-6f), punch ? 0.0f : 1.0f, 0.005f);

    // Both limits start at 0, so a curve that stays inside the range leaves lo at 0 and hi at 1 or
    // less.
    float lo = 0, hi = 0;
    for (int i = 1; i < 1000; ++i) {
        const float v = Ease(ease, 0.0f, 1.0f, static_cast<float>(i) / 1000.0f);
        ASSERT_TRUE(std::isfinite(v)) << "at t = " << i / 1000.0f;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Two booleans are compared, so this fails in both directions: a listed ease that stays
    // inside, and an unlisted one that leaves. The margin of 1e-4 absorbs rounding.
    EXPECT_EQ(lo < -1e-4f || hi > 1.0f + 1e-4f, LeavesRange(ease)) << "range [" << lo << ", " << hi << "]";

    // Each axis has to follow the scalar curve on its own. The y axis starts and ends at 2, so it
    // must read exactly 2 whatever the curve gives at 0.37.
    const Vector3 v = Ease(ease, Vector3{1, 2, 3}, Vector3{5, 2, -3}, 0.37f);
    EXPECT_EQ(v.x, Ease(ease, 1.0f, 5.0f, 0.37f));
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, Ease(ease, 3.0f, -3.0f, 0.37f));
}

// Range leaves out its upper end, so this runs 0 to kEaseTypeCount - 1. It relies on the enum
// values being contiguous from 0.
INSTANTIATE_TEST_SUITE_P(AllEases, EaseCurveTest, ::testing::Range(0, kEaseTypeCount));

struct EaseFamily {
    const char* name;
    EaseType in, out, inOut;
    float inAtHalf;     // worked out by hand from the curve's formula
    bool inOutIsInOut;  // the in-out curve is the in curve squeezed into each half
};

class EaseFamilyTest : public ::testing::TestWithParam<EaseFamily> {};

// The in curve is pinned by one value worked out by hand, and the other two are then tied to it by
// symmetry, so a wrong formula in one member shows as a disagreement within its family.
TEST_P(EaseFamilyTest, InOutAndInOutAgree)
{
    const EaseFamily f = GetParam();
    auto at = [](EaseType e, float t) { return Ease(e, 0.0f, 1.0f, t); };
    EXPECT_NEAR(at(f.in, 0.5f), f.inAtHalf, 1e-5f);
    EXPECT_NEAR(at(f.inOut, 0.5f), 0.5f, 1e-5f);
    for (float t : {0.1f, 0.25f, 0.4f, 0.5f, 0.65f, 0.8f, 0.95f}) {
        EXPECT_NEAR(at(f.out, t), 1.0f - at(f.in, 1.0f - t), 1e-5f) << "out mirrors in at t = " << t;
        EXPECT_NEAR(at(f.inOut, t), 1.0f - at(f.inOut, 1.0f - t), 1e-5f) << "in-out is symmetric at t = " << t;
        // Quad at t = 0.25 gives 0.5 * in(0.5) = 0.5 * 0.25 = 0.125. The second half needs no
        // check of its own, because the symmetry check above mirrors it from the first.
        if (f.inOutIsInOut && t < 0.5f) {
            EXPECT_NEAR(at(f.inOut, t), 0.5f * at(f.in, 2.0f * t), 1e-5f) << "t = " << t;
        }
    }
}

// The function at the end names each run after its family, so a failure reads Quad or Sine instead
// of an index. gtest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Families, EaseFamilyTest,
    ::testing::Values(
        EaseFamily{"Quad", EaseType::EaseInQuad, EaseType::EaseOutQuad, EaseType::EaseInOutQuad, 0.25f, true},
        EaseFamily{"Cubic", EaseType::EaseInCubic, EaseType::EaseOutCubic, EaseType::EaseInOutCubic, 0.125f, true},
        EaseFamily{"Quart", EaseType::EaseInQuart, EaseType::EaseOutQuart, EaseType::EaseInOutQuart, 0.0625f, true},
        EaseFamily{"Quint", EaseType::EaseInQuint, EaseType::EaseOutQuint, EaseType::EaseInOutQuint, 0.03125f, true},
        // 1 - cos(pi / 4)
        EaseFamily{"Sine", EaseType::EaseInSine, EaseType::EaseOutSine, EaseType::EaseInOutSine, 0.29289322f, true},
        // 2^-5
        EaseFamily{"Expo", EaseType::EaseInExpo, EaseType::EaseOutExpo, EaseType::EaseInOutExpo, 0.03125f, true},
        // 1 - sqrt(3) / 2
        EaseFamily{"Circ", EaseType::EaseInCirc, EaseType::EaseOutCirc, EaseType::EaseInOutCirc, 0.13397460f, true},
        // 1 - (7.5625 (0.5 - 1.5 / 2.75)^2 + 0.75)
        EaseFamily{"Bounce", EaseType::EaseInBounce, EaseType::EaseOutBounce, EaseType::EaseInOutBounce, 0.234375f,
                   true},
        // 0.25 (2.70158 * 0.5 - 1.70158); in-out uses a larger overshoot
        EaseFamily{"Back", EaseType::EaseInBack, EaseType::EaseOutBack, EaseType::EaseInOutBack, -0.08769750f,
                   false},
        // -2^-5 sin(-0.575 * 2 pi / 0.3) = -2^-5 sin(pi / 6); in-out uses a longer period
        EaseFamily{"Elastic", EaseType::EaseInElastic, EaseType::EaseOutElastic, EaseType::EaseInOutElastic,
                   -0.015625f, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(EaseShapes, SpringOvershootsAndPunchKicksAndSwingsBack)
{
    // The extremes are sampled in steps of a thousandth and compared with loose bounds, which
    // leaves room to tune the curves as long as their character stays.
    float springMax = 0, punchMax = 0, punchMin = 0;
    for (int i = 1; i < 1000; ++i) {
        const float t = static_cast<float>(i) / 1000.0f;
        springMax = std::max(springMax, Ease(EaseType::Spring, 0.0f, 1.0f, t));
        punchMax = std::max(punchMax, Ease(EaseType::Punch, 0.0f, 1.0f, t));
        punchMin = std::min(punchMin, Ease(EaseType::Punch, 0.0f, 1.0f, t));
    }
    EXPECT_GT(springMax, 1.05f);
    EXPECT_GT(punchMax, 0.5f) << "the kick goes most of the way towards `to`";
    EXPECT_LT(punchMax, 1.0f);
    EXPECT_LT(punchMin, -0.1f) << "and swings past `from` on the way back";
    EXPECT_GT(Ease(EaseType::Punch, 0.0f, 1.0f, 0.05f), 0.5f) << "early: a punch, not a slow swell";
}

// --- Tweens in a scene ---

// Records what the tween sends by name, as the game's panels receive it.
class Probe : public Behaviour {
public:
    // These names must match the strings MakePanel puts in onUpdateMessage and onCompleteMessage,
    // since the tween finds the handlers by name.
    Probe()
    {
        OnMessage("UpdateToValue", &Probe::UpdateToValue);
        OnMessage("Done", &Probe::Done);
    }
    void UpdateToValue(Vector3 v) { values.push_back(v); }
    // Counted, not flagged, so a completion that arrives twice is seen.
    void Done() { ++done; }

    // Holds the start value, applied by the ValueTo call itself, followed by one entry for each
    // frame in which the tween applied a value. The size checks in the tests count on this.
    std::vector<Vector3> values;
    int done = 0;
};

class TweenSceneTest : public EngineFixture {
protected:
    void Build(Builder builder) { Boot({std::move(builder)}); }
    // A quarter second is exact in binary, so elapsed times add up without error and the tests can
    // compare positions with EXPECT_EQ.
    void Step(int frames = 1, float seconds = 0.25f) { Frames(frames, seconds); }

    // An object with a Probe and the panel's default slide: -2500 to 0 in 0.5 s, completion "Done" on itself.
    SceneObject* MakePanel(Scene& s)
    {
        ValueToArgs args;
        panel = &s.CreateObject("Panel");
        probe = &panel->AddComponent<Probe>();
        args.from = {-2500, 0, 0};
        args.to = {0, 0, 0};
        args.duration = 0.5f;
        args.onUpdateMessage = "UpdateToValue";
        args.onCompleteTarget = panel;
        args.onCompleteMessage = "Done";
        // Nothing is started here. The caller may still change lastArgs, for instance its duration
        // or loop, before passing it to ValueTo.
        lastArgs = args;
        return panel;
    }
    // Gives NaN before the first update. NaN equals nothing, so an EXPECT_EQ on it fails cleanly
    // where back() on an empty vector would be undefined.
    float LastX() const { return probe->values.empty() ? NAN : probe->values.back().x; }

    // Both pointers are null until MakePanel runs inside a builder, so LastX must not be called
    // before that. They refer to objects of the scene and do not own them.
    SceneObject* panel = nullptr;
    Probe* probe = nullptr;
    ValueToArgs lastArgs;
};

TEST_F(TweenSceneTest, LinearSlideReachesMidpointThenEndsOnceAndRemovesItself)
{
    // Declared before Build because the callback holds a reference to it and goes on writing
    // during the later frames.
    std::vector<Vector3> callbackValues;
    Build([&](Scene& s) {
        MakePanel(s);
        lastArgs.onUpdate = [&](const Vector3& v) { callbackValues.push_back(v); };
        Tween::ValueTo(*panel, lastArgs);
    });
    ASSERT_EQ(probe->values.size(), 1u) << "the start value is applied by the call itself";
    EXPECT_EQ(LastX(), -2500.0f);
    EXPECT_EQ(Tween::Count(*panel), 1);

    Step();  // 0.25 s
    // Half of 0.5 s has passed: -2500 + 2500 * 0.5 = -1250.
    EXPECT_EQ(LastX(), -1250.0f);
    EXPECT_EQ(probe->done, 0);

    Step();  // 0.5 s
    EXPECT_EQ(probe->values.back(), Vector3(0, 0, 0));
    EXPECT_EQ(probe->done, 1);
    EXPECT_EQ(Tween::Count(*panel), 0);

    Step(4);
    EXPECT_EQ(probe->values.size(), 3u) << "nothing after the end";
    EXPECT_EQ(probe->done, 1);
    EXPECT_EQ(panel->Components().size(), 1u) << "the runner component is gone at the end of its last frame";
    // Asserted, not just expected, because the loop below indexes both vectors with the same
    // counter. The callback and the message must deliver the same three values: start, midpoint
    // and end.
    ASSERT_EQ(callbackValues.size(), probe->values.size());
    for (size_t i = 0; i < callbackValues.size(); ++i) EXPECT_EQ(callbackValues[i], probe->values[i]);
}

// Thirty frames of 1/60 s make 0.5 s, but the float sum need not be exactly 0.5. The tween must
// still end on frame 30 and not need a 31st.
TEST_F(TweenSceneTest, SixtyHertzFramesEndOnTheFrameTheDurationIsReached)
{
    Build([&](Scene& s) { Tween::ValueTo(*MakePanel(s), lastArgs); });
    Step(29, 1.0f / 60.0f);
    EXPECT_EQ(probe->done, 0);
    Step(1, 1.0f / 60.0f);
    EXPECT_EQ(probe->done, 1);
    EXPECT_EQ(LastX(), 0.0f);
}

struct ScaleCase {
    float timeScale;
    int frameAtMidpoint;  // first frame of 0.25 s showing -1250; -1: not within 10 frames
    int frameAtEnd;       // frame the completion arrives on; -1: not within 10 frames
};

// The parameter comes in through WithParamInterface because the fixture already brings gtest's
// Test base. TestWithParam would add a second one.
class TweenTimeScaleTest : public TweenSceneTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TweenTimeScaleTest, AdvancesInScaledTime)
{
    const auto [timeScale, midFrame, endFrame] = GetParam();
    Build([&](Scene& s) { Tween::ValueTo(*MakePanel(s), lastArgs); });
    // Set after Build, so the start value is already applied and the scale affects just the frames
    // that follow.
    Time::scale = timeScale;
    int sawMid = -1, sawEnd = -1;
    for (int frame = 1; frame <= 10; ++frame) {
        Step();
        if (sawMid < 0 && LastX() == -1250.0f) sawMid = frame;
        if (sawEnd < 0 && probe->done > 0) sawEnd = frame;
    }
    EXPECT_EQ(sawMid, midFrame);
    EXPECT_EQ(sawEnd, endFrame);
    EXPECT_EQ(probe->done, endFrame < 0 ? 0 : 1);
    // Eleven values are the one from the call plus one for each of the ten frames.
    if (endFrame < 0) {
        EXPECT_EQ(LastX(), -2500.0f) << "frozen at its start";
        EXPECT_EQ(probe->values.size(), 11u) << "a frozen tween still applies its value every frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, TweenTimeScaleTest,
                         ::testing::Values(ScaleCase{1.0f, 1, 2}, ScaleCase{0.5f, 2, 4}, ScaleCase{0.25f, 4, 8},
                                           ScaleCase{0.0f, -1, -1}));

// Six frames pass at scale 0, two before the call and four after. None of that time may be
// credited later: the first running frame has to show the midpoint, not the end.
TEST_F(TweenSceneTest, StartedWhileFrozenHoldsUntilTimeRuns)
{
    Build([&](Scene& s) { MakePanel(s); });
    Time::scale = 0;
    Step(2);
    Tween::ValueTo(*panel, lastArgs);
    Step(4);
    EXPECT_EQ(LastX(), -2500.0f);
    EXPECT_EQ(Tween::Count(*panel), 1);
    Time::scale = 1;
    Step();
    EXPECT_EQ(LastX(), -1250.0f);
    Step();
    EXPECT_EQ(LastX(), 0.0f);
    EXPECT_EQ(probe->done, 1);
}

// Starts the slide from inside its own OnUpdate on the first frame, as a behaviour reacting to input does.
class Starter : public Behaviour {
public:
    explicit Starter(ValueToArgs a) : args(std::move(a)) {}
    void OnUpdate() override
    {
        // The flag keeps this to one tween. Without it each frame would start another slide from
        // -2500.
        if (!started) Tween::ValueTo(object(), args);
        started = true;
    }
    ValueToArgs args;
    bool started = false;
};

// The runner is added while a frame is being processed. If it also advanced in that frame, the
// first value seen after it would be -1250 and the slide would look a frame short.
TEST_F(TweenSceneTest, StartedDuringAFrameFirstMovesOnTheNext)
{
    Build([&](Scene& s) {
        MakePanel(s);
        panel->AddComponent<Starter>(lastArgs);
    });
    Step();
    ASSERT_EQ(probe->values.size(), 1u);
    EXPECT_EQ(LastX(), -2500.0f);
    Step();
    EXPECT_EQ(LastX(), -1250.0f);
    Step();
    EXPECT_EQ(LastX(), 0.0f);
    EXPECT_EQ(probe->done, 1);
}

enum class RemoveBy { DestroyComponent, HandleFromCall, StopAll };

class TweenRemovalTest : public TweenSceneTest, public ::testing::WithParamInterface<RemoveBy> {};

// All three ways must have the same result: no lookup finds the tween straight after the call,
// before another frame runs, and neither a further value nor a completion arrives.
TEST_P(TweenRemovalTest, RemovedMidwayFreezesAndNeverCompletes)
{
    Handle<TweenRunner> handle;
    Build([&](Scene& s) { handle = Tween::ValueTo(*MakePanel(s), lastArgs); });
    Step();
    ASSERT_EQ(LastX(), -1250.0f);
    switch (GetParam()) {
    case RemoveBy::DestroyComponent: scene().Destroy(*panel->GetComponent<TweenRunner>()); break;
    case RemoveBy::HandleFromCall: scene().Destroy(*handle); break;
    case RemoveBy::StopAll: Tween::Stop(*panel); break;
    }
    EXPECT_EQ(Tween::Count(*panel), 0) << "gone at once for lookups";
    Step(4);
    // The start value and the one from the first frame, with nothing added by the four frames
    // after removal.
    EXPECT_EQ(probe->values.size(), 2u);
    EXPECT_EQ(LastX(), -1250.0f);
    EXPECT_EQ(probe->done, 0);
    EXPECT_FALSE(handle) << "the handle reads empty once the runner is removed";
}

INSTANTIATE_TEST_SUITE_P(Ways, TweenRemovalTest,
                         ::testing::Values(RemoveBy::DestroyComponent, RemoveBy::HandleFromCall, RemoveBy::StopAll));

struct LoopCase {
    LoopType loop;
    std::vector<float> xAfterFrame;  // 0 -> 4 over 1 s, frames of 0.25 s
    int completions;
};

class TweenLoopTest : public TweenSceneTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoopTest, WrapsAtWholeDurations)
{
    const LoopCase& c = GetParam();
    Build([&](Scene& s) {
        MakePanel(s);
        ValueToArgs args = lastArgs;
        args.from = {0, 0, 0};
        args.to = {4, 0, 0};
        args.duration = 1.0f;
        args.loop = c.loop;
        // The values are written to the object's position, and the loop below reads them there
        // after each frame.
        args.onUpdate = [this](const Vector3& v) { panel->transform.localPosition = v; };
        Tween::ValueTo(*panel, args);
    });
    for (size_t i = 0; i < c.xAfterFrame.size(); ++i) {
        Step();
        EXPECT_EQ(panel->transform.localPosition->x, c.xAfterFrame[i]) << "after frame " << i + 1;
    }
    EXPECT_EQ(probe->done, c.completions);
    // The plain tween has removed itself by the tenth frame, while the two looping kinds still run
    // and send no completion.
    EXPECT_EQ(Tween::Count(*panel), c.completions == 0 ? 1 : 0);
}

// One frame moves x by 4 * 0.25 = 1. Loop shows 0 on frame 4 because reaching the full duration
// already wraps, while PingPong shows 4 there, turns, and is back at 0 on frame 8.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TweenLoopTest,
    ::testing::Values(LoopCase{LoopType::None, {1, 2, 3, 4, 4, 4, 4, 4, 4, 4}, 1},
                      LoopCase{LoopType::Loop, {1, 2, 3, 0, 1, 2, 3, 0, 1, 2}, 0},
                      LoopCase{LoopType::PingPong, {1, 2, 3, 4, 3, 2, 1, 0, 1, 2}, 0}));

// A duration of 0 leaves no progress to divide out and no length to loop over. PingPong is chosen
// because a tween that honoured it here would not finish.
TEST_F(TweenSceneTest, ZeroDurationEndsOnTheFirstFrameWithTimeRunningWhateverTheLoop)
{
    Build([&](Scene& s) {
        MakePanel(s);
        lastArgs.duration = 0;
        lastArgs.loop = LoopType::PingPong;
        Tween::ValueTo(*panel, lastArgs);
    });
    Time::scale = 0;
    Step(3);
    EXPECT_EQ(LastX(), -2500.0f);
    EXPECT_EQ(probe->done, 0);
    Time::scale = 1;
    Step();
    EXPECT_EQ(LastX(), 0.0f);
    EXPECT_EQ(probe->done, 1);
    EXPECT_EQ(Tween::Count(*panel), 0);
}

TEST_F(TweenSceneTest, TheLaterTweenWinsWhileBothRunAndTheEarlierShowsAgainAfter)
{
    auto place = [this](const Vector3& v) { panel->transform.localPosition = v; };
    Build([&](Scene& s) {
        MakePanel(s);
        Tween::ValueTo(*panel, {.from = {0, 0, 0}, .to = {100, 0, 0}, .duration = 1.0f, .onUpdate = place});
    });
    Step();
    EXPECT_EQ(panel->transform.localPosition->x, 25.0f);
    // A slide-in started over a slide-out that is still running: the game cancels neither.
    Tween::ValueTo(*panel, {.from = {0, 0, 0}, .to = {-100, 0, 0}, .duration = 0.5f, .onUpdate = place});
    // The call applies its start value at once, replacing the 25 left by the first tween.
    EXPECT_EQ(panel->transform.localPosition->x, 0.0f);
    EXPECT_EQ(Tween::Count(*panel), 2);
    Step();
    EXPECT_EQ(panel->transform.localPosition->x, -50.0f);
    Step();
    EXPECT_EQ(panel->transform.localPosition->x, -100.0f);
    EXPECT_EQ(Tween::Count(*panel), 1);
    Step();
    EXPECT_EQ(panel->transform.localPosition->x, 100.0f) << "the earlier tween kept time and now ends";
    EXPECT_EQ(Tween::Count(*panel), 0);
}

enum class Target { Unset, Other, OtherDestroyed, EmptyName };

class TweenCompletionTest : public TweenSceneTest, public ::testing::WithParamInterface<Target> {};

// The tween runs on the panel while the target differs, so a completion sent to the wrong object
// shows up in the panel's own Probe.
TEST_P(TweenCompletionTest, GoesToItsTargetOnlyOrNowhereSilently)
{
    SceneObject* other = nullptr;
    Probe* otherProbe = nullptr;
    Build([&](Scene& s) {
        MakePanel(s);
        other = &s.CreateObject("Other");
        otherProbe = &other->AddComponent<Probe>();
        ValueToArgs args = lastArgs;
        args.onCompleteTarget = GetParam() == Target::Unset ? nullptr : other;
        if (GetParam() == Target::EmptyName) args.onCompleteMessage.clear();
        Tween::ValueTo(*panel, args);
    });
    // Destroyed before the first step, so the target is already gone when the completion falls due
    // on the second.
    if (GetParam() == Target::OtherDestroyed) scene().Destroy(*other);
    Step(3);
    EXPECT_EQ(probe->done, 0) << "never to the object it runs on unless that is the target";
    // After Destroy, otherProbe may point to a component that no longer exists, so it is not read
    // in that case.
    if (GetParam() != Target::OtherDestroyed) {
        EXPECT_EQ(otherProbe->done, GetParam() == Target::Other ? 1 : 0);
    }
    EXPECT_EQ(LastX(), 0.0f);
    EXPECT_EQ(Tween::Count(*panel), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, TweenCompletionTest,
                         ::testing::Values(Target::Unset, Target::Other, Target::OtherDestroyed, Target::EmptyName));

// Unlike a time scale of 0, which still applies the value in each frame, an inactive object gets
// no updates at all: the count stays at 2. The three inactive frames do not use up the duration
// either.
TEST_F(TweenSceneTest, HoldsWhileItsObjectIsInactiveAndGoesOnAfter)
{
    Build([&](Scene& s) { Tween::ValueTo(*MakePanel(s), lastArgs); });
    Step();
    panel->SetActive(false);
    Step(3);
    EXPECT_EQ(probe->values.size(), 2u);
    EXPECT_EQ(probe->done, 0);
    panel->SetActive(true);
    Step();
    EXPECT_EQ(LastX(), 0.0f);
    EXPECT_EQ(probe->done, 1);
}

// The end value is the scale the object had when the call was made. Halfway, x is (10 + 0.3) / 2 =
// 5.15 and y is (10 + 0.7) / 2 = 5.35. These allow for rounding, but the end must be exact.
TEST_F(TweenSceneTest, ScaleFromReturnsExactlyToTheOwnScale)
{
    SceneObject* star = nullptr;
    Build([&](Scene& s) {
        star = &s.CreateObject("Star");
        star->transform.localScale = {0.3f, 0.7f, 4.0f};
        Tween::ScaleFrom(*star, {10.0f, 10.0f, 4.0f}, 0.5f, EaseType::Linear);
    });
    EXPECT_EQ(star->transform.localScale, Vector3(10.0f, 10.0f, 4.0f)) << "set by the call";
    Step();
    EXPECT_NEAR(star->transform.localScale->x, 5.15f, 1e-5f);
    EXPECT_NEAR(star->transform.localScale->y, 5.35f, 1e-5f);
    EXPECT_EQ(star->transform.localScale->z, 4.0f);
    Step();
    EXPECT_EQ(star->transform.localScale, Vector3(0.3f, 0.7f, 4.0f));
    EXPECT_EQ(Tween::Count(*star), 0);
}

// Offsets of the local rotation from rest, per axis, in signed degrees.
Vector3 OffsetFrom(const Quaternion& rest, const Quaternion& now)
{
    // The inverse of rest removes the starting pose, leaving the rotation added since. DeltaAngle
    // then turns an angle such as 359 into -1, so a small negative offset is not mistaken for a
    // huge one.
    const Vector3 e = (rest.Inverse() * now).EulerAngles();
    return {Mathf::DeltaAngle(0, e.x), Mathf::DeltaAngle(0, e.y), Mathf::DeltaAngle(0, e.z)};
}

TEST_F(TweenSceneTest, ShakeRotationStaysWithinAFadingAmountAndReturnsExactly)
{
    const Quaternion rest = Quaternion::Euler(10, 20, 30);
    SceneObject* cam = nullptr;
    // Each call boots a new scene and points cam at its new camera, so two runs can be compared
    // from equal starting conditions.
    auto run = [&]() {
        std::vector<Quaternion> seen;
        Build([&](Scene& s) {
            cam = &s.CreateObject("Camera");
            cam->transform.localRotation = rest;
            Tween::ShakeRotation(*cam, {3, 5, 0}, 0.5f);
        });
        for (int frame = 1; frame <= 8; ++frame) {
            Step(1, 0.0625f);
            seen.push_back(cam->transform.localRotation);
        }
        return seen;
    };
    const std::vector<Quaternion> first = run();
    float biggest = 0;
    // The last of the eight frames is left out, because 8 * 0.0625 s is the full duration and that
    // frame must equal rest exactly.
    for (size_t i = 0; i + 1 < first.size(); ++i) {
        // After frame 2 the fade is 1 - 2/8 = 0.75, allowing up to 2.25 degrees on x and 3.75 on
        // y. The extra 0.001 covers the conversion from quaternion to angles.
        const float fade = 1.0f - static_cast<float>(i + 1) / 8.0f;
        const Vector3 off = OffsetFrom(rest, first[i]);
        EXPECT_LE(std::abs(off.x), 3 * fade + 1e-3f) << "frame " << i + 1;
        EXPECT_LE(std::abs(off.y), 5 * fade + 1e-3f) << "frame " << i + 1;
        EXPECT_NEAR(off.z, 0.0f, 1e-3f) << "no amount on z, no shake on z";
        // Kept because the upper bounds alone would also pass for a shake that does not move.
        biggest = std::max(biggest, off.Magnitude());
        if (i > 0) {
            EXPECT_NE(first[i], first[i - 1]) << "a fresh offset every frame";
        }
    }
    EXPECT_GT(biggest, 0.5f) << "it does shake";
    EXPECT_EQ(first.back(), rest);
    EXPECT_EQ(Tween::Count(*cam), 0);

    EXPECT_EQ(run(), first) << "the same scene shakes the same way";
}

TEST_F(TweenSceneTest, StoppedShakeStaysWhereItIs)
{
    const Quaternion rest = Quaternion::Euler(0, 90, 0);
    SceneObject* cam = nullptr;
    Build([&](Scene& s) {
        cam = &s.CreateObject("Camera");
        cam->transform.localRotation = rest;
        Tween::ShakeRotation(*cam, {3, 5, 0}, 0.5f);
    });
    Step(1, 0.0625f);
    const Quaternion shaken = cam->transform.localRotation;
    // Without this the last check would pass even if the first frame had not moved the camera.
    ASSERT_NE(shaken, rest);
    Tween::Stop(*cam);
    // Ten more frames add 0.625 s, well past the 0.5 s the shake would have lasted, so a late
    // return to rest would be noticed.
    Step(10, 0.0625f);
    EXPECT_EQ(cam->transform.localRotation, shaken);
}

}  // namespace

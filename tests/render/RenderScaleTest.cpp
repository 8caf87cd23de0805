// The adaptive scene scale against a modelled machine: a frame costs a fixed part plus a part that
// follows the scene's pixels (the scale squared); with vsync a frame takes whole refresh periods.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "render/RenderScale.h"

namespace {

constexpr double kTargetMs = 1000.0 / 60.0;

struct Machine {
    double fixedMs, pixelsMs;  // a frame at full size costs fixedMs + pixelsMs
    bool vsync;
    double FrameMs(float scale) const
    {
        const double work = fixedMs + pixelsMs * scale * scale;
        return vsync ? std::ceil(work / kTargetMs - 1e-9) * kTargetMs : work;
    }
};

struct ScaleCase {
    const char* name;
    Machine machine;
    float settlesAt;  // the largest scale whose frames fit the target
};

class RenderScaleSettles : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(RenderScaleSettles, AtTheLargestScaleThatKeepsTheTargetAndRarelyTriesAbove)
{
    const ScaleCase& c = GetParam();
    render::RenderScale control;
    control.SetAdaptive(kTargetMs);
    float scale = 1.0f;
    for (int frame = 0; frame < 3000; ++frame) scale = control.Update(c.machine.FrameMs(scale));
    // A long run after settling: most frames at the settled scale, none below it, few above (tries).
    std::map<float, int> frames;
    constexpr int kRun = 60 * 120;
    int missed = 0;
    for (int frame = 0; frame < kRun; ++frame) {
        ++frames[std::round(scale * 10) / 10];
        const double ms = c.machine.FrameMs(scale);
        if (ms > kTargetMs * 1.01) ++missed;
        scale = control.Update(ms);
    }
    const float settled = std::round(c.settlesAt * 10) / 10;
    EXPECT_GE(frames[settled], kRun * 9 / 10) << c.name;
    EXPECT_EQ(frames.begin()->first, settled) << c.name << ": dropped below the scale that fits";
    if (settled == 1.0f) EXPECT_EQ(missed, 0) << c.name;
    else if (c.machine.FrameMs(settled) <= kTargetMs) EXPECT_LT(missed, kRun / 20) << c.name << ": too many tries above";
}

INSTANTIATE_TEST_SUITE_P(
    Machines, RenderScaleSettles,
    ::testing::Values(ScaleCase{"fast machine stays at full size", {4, 6, false}, 1.0f},
                      ScaleCase{"fast machine under vsync stays at full size", {4, 6, true}, 1.0f},
                      ScaleCase{"slow machine", {6, 20, false}, 0.7f},           // 0.7: 15.8 ms, 0.8: 18.8 ms
                      ScaleCase{"slow machine under vsync", {6, 20, true}, 0.7f},  // misses show as 33 ms
                      ScaleCase{"too slow at any scale keeps the smallest", {30, 40, false}, 0.5f}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(RenderScale, ClimbsBackWhenTheLoadGoes)
{
    // Under vsync an idle frame looks like a frame on target: only the tries find the headroom.
    for (bool vsync : {false, true}) {
        render::RenderScale control;
        control.SetAdaptive(kTargetMs);
        const Machine loaded{20, 30, vsync}, idle{3, 5, vsync};
        float scale = 1.0f;
        for (int frame = 0; frame < 600; ++frame) scale = control.Update(loaded.FrameMs(scale));
        EXPECT_FLOAT_EQ(scale, 0.5f) << "vsync " << vsync;
        for (int frame = 0; frame < 1200; ++frame) scale = control.Update(idle.FrameMs(scale));
        EXPECT_FLOAT_EQ(scale, 1.0f) << "vsync " << vsync;
    }
}

TEST(RenderScale, AVsyncedDisplaySlowerThanTheTargetKeepsFullSizeOnceTheTargetIsARefresh)
{
    // A 50 Hz display under vsync: every frame takes 20 ms, whatever the scale.
    render::RenderScale control;
    control.SetAdaptive(kTargetMs);
    float scale = 1.0f;
    for (int frame = 0; frame < 600; ++frame) scale = control.Update(20.0);
    EXPECT_FLOAT_EQ(scale, 0.5f) << "against 60 a second every frame looks late";
    control.SetTarget(20.0);
    for (int frame = 0; frame < 3000; ++frame) scale = control.Update(20.0);
    EXPECT_FLOAT_EQ(scale, 1.0f) << "a frame a refresh is on target: the tries bring full size back";
}

TEST(RenderScale, StallsAndNonsenseFrameTimesChangeNothing)
{
    render::RenderScale control;
    control.SetAdaptive(kTargetMs);
    for (double ms : {1000.0, 300.0, 0.0, -5.0, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity()})
        for (int frame = 0; frame < 200; ++frame) EXPECT_FLOAT_EQ(control.Update(ms), 1.0f) << ms;
}

TEST(RenderScale, FixedScaleIsRoundedToALevelAndIgnoresFrameTimes)
{
    struct Fixed {
        float asked, drawn;
    };
    for (const Fixed f : {Fixed{1.0f, 1.0f}, Fixed{0.73f, 0.7f}, Fixed{0.5f, 0.5f}, Fixed{0.2f, 0.5f}, Fixed{3.0f, 1.0f},
                          Fixed{std::numeric_limits<float>::quiet_NaN(), 1.0f}}) {
        render::RenderScale control;
        control.SetFixed(f.asked);
        EXPECT_FALSE(control.adaptive());
        for (int frame = 0; frame < 300; ++frame) EXPECT_FLOAT_EQ(control.Update(100.0), f.drawn) << f.asked;
    }
}

}  // namespace

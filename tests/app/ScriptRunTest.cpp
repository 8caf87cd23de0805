// Running scripts: a wait on frozen game time gives up with a reason instead of running for ever.
#include <gtest/gtest.h>

#include "app/Script.h"
#include "platform/Time.h"

using engine::Time;

namespace {

// Frames as the engine would count them, without a scene: game time moves by scale * 1/64 s.
struct Clock {
    long frames = 0;
    long unfreezeAt = -1;  // the frame something unpauses the game; -1: nothing does
    void Step()
    {
        ++frames;
        if (frames == unfreezeAt) Time::scale = 1.0f;
        Time::unscaledNow += 1.0 / 64;
        Time::now += Time::scale / 64.0;
    }
};

}  // namespace

TEST(ScriptRun, AWaitOnFrozenGameTimeFailsAfterBoundedFramesUnlessSomethingUnfreezesIt)
{
    struct Case {
        long unfreezeAt;
        int exitCode;
        long maxFrames;
    };
    for (const Case& c : {Case{-1, 1, 4000}, Case{500, 0, 500 + 64}}) {
        Time::Reset();
        Time::scale = 0.0f;
        Clock clock;
        clock.unfreezeAt = c.unfreezeAt;
        std::string error;
        std::optional<Script> script = Script::Parse("wait 1\n", "t.txt", error);
        ASSERT_TRUE(script) << error;
        ScriptHost host;
        host.step = [&] { clock.Step(); };
        testing::internal::CaptureStderr();
        const int rc = script->Run(host);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, c.exitCode) << err;
        EXPECT_LE(clock.frames, c.maxFrames);
        if (c.exitCode) EXPECT_NE(err.find("t.txt:1: wait: game time is frozen (time scale 0)"), std::string::npos) << err;
    }
    Time::Reset();
}

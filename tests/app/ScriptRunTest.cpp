// Running scripts: a wait on frozen game time gives up with a reason instead of running for ever;
// the conditions a script steers a bus by.
#include <gtest/gtest.h>

#include "app/Script.h"
#include "platform/Math.h"
#include "support/EngineFixture.h"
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

// The conditions a script steers by: a heading compares on the turn nearest the value it is
// compared with (a bus facing south is 180 to "< 170" and -180 to "> -170", never flipping at
// the seam), positions by axis, and what components show in the dump.
class ScriptConditionTest : public EngineFixture {};

TEST_F(ScriptConditionTest, HeadingsReadOnTheNearestTurnPositionsByAxisAndDumpValues)
{
    Boot({[](engine::Scene& s) {
        engine::SceneObject& car = s.CreateObject("Car");
        car.transform.SetPositionAndRotation({3, 0.25f, -7}, engine::Quaternion::Euler(0, 179.5f, 0));
        s.CreateObject("Text").AddComponent<engine::Text>().text = "Doors closing...";
    }});
    struct Case {
        const char* line;
        int exitCode;
    };
    const Case cases[] = {
        {"expect heading Car > 170", 0},  {"expect heading Car < -170", 0}, {"expect heading Car > 179", 0},
        {"expect heading Car < 170", 1},  {"expect heading Car > -170", 1}, {"expect heading Car > 0", 0},
        {"expect position Car x == 3", 0}, {"expect position Car y > 0.2", 0}, {"expect position Car z < -6.9", 0},
        {"expect position Car z > 0", 1}, {"expect heading Nobody > 0", 1},
        {"expect value Text text == \"Doors closing...\"", 0}, {"expect value Text nothing == 1", 1},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<Script> script = Script::Parse(std::string(c.line) + "\n", "t.txt", error);
        ASSERT_TRUE(script) << c.line << ": " << error;
        ScriptHost host;
        host.step = [&] { Frames(1, 1.0f / 64); };
        testing::internal::CaptureStderr();
        const int rc = script->Run(host);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, c.exitCode) << c.line << ": " << err;
    }
}

// Animation parameters: values by name and kind, triggers that wait to be consumed, and a wrong
// kind that is refused with one error line instead of a second, silent parameter.
#include <gtest/gtest.h>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class AnimatorFixture : public EngineFixture {
protected:
    // Belongs to the scene that Boot builds; the tests only borrow it.
    Animator* animator = nullptr;
    void SetUp() override
    {
        Boot({[&](Scene& s) { animator = &s.CreateObject("Walker").AddComponent<Animator>(); }});
    }
};

TEST_F(AnimatorFixture, BoolsAndFloatsKeepTheirValuesByName)
{
    EXPECT_FALSE(animator->GetBool("IsWalk")) << "unknown reads as false";
    EXPECT_EQ(animator->GetFloat("Speed"), 0.0f) << "unknown reads as 0";
    animator->SetBool("IsWalk", true);
    animator->SetFloat("Speed", 1.5f);
    Frames(3);
    EXPECT_TRUE(animator->GetBool("IsWalk"));
    EXPECT_EQ(animator->GetFloat("Speed"), 1.5f);
    animator->SetBool("IsWalk", false);
    EXPECT_FALSE(animator->GetBool("IsWalk"));
    EXPECT_TRUE(animator->HasParameter("IsWalk"));
    // Setting "IsWalk" a second time changed the existing parameter, so there are two names and
    // not three.
    EXPECT_EQ(animator->parameterCount(), 2);
}

TEST_F(AnimatorFixture, TriggerStaysSetUntilConsumedOnce)
{
    animator->SetTrigger("Wave");
    // Ten frames pass without a consumer, which shows that a trigger does not expire by itself.
    Frames(10);
    EXPECT_TRUE(animator->GetTrigger("Wave"));
    EXPECT_TRUE(animator->ConsumeTrigger("Wave"));
    // The first consume cleared the trigger, so the second finds nothing although the name is
    // known.
    EXPECT_FALSE(animator->ConsumeTrigger("Wave"));
    animator->SetTrigger("Wave");
    animator->SetTrigger("Wave");
    EXPECT_TRUE(animator->ConsumeTrigger("Wave"));
    EXPECT_FALSE(animator->ConsumeTrigger("Wave")) << "two sets before a consume are one";
    animator->SetTrigger("Wave");
    animator->ResetTrigger("Wave");
    EXPECT_FALSE(animator->GetTrigger("Wave"));
    // A name that was never set behaves like a trigger that is not set.
    EXPECT_FALSE(animator->ConsumeTrigger("Nothing"));
}

TEST_F(AnimatorFixture, WrongKindIsRefusedWithOneErrorLine)
{
    Log::Capture capture;
    animator->SetBool("IsWalk", true);
    // The first call fixes the kind as bool. Two float calls and one trigger call then use the
    // wrong kind, yet the three together may log only one error.
    animator->SetFloat("IsWalk", 2.0f);
    animator->SetFloat("IsWalk", 3.0f);
    animator->SetTrigger("IsWalk");
    EXPECT_TRUE(animator->GetBool("IsWalk")) << "the bool is untouched";
    // A read of the wrong kind gives that kind's default, just as an unknown name does.
    EXPECT_EQ(animator->GetFloat("IsWalk"), 0.0f);
    EXPECT_FALSE(animator->GetTrigger("IsWalk"));
    EXPECT_EQ(animator->parameterCount(), 1);
    int errors = 0;
    // Only error lines with this wording count, so other captured output cannot disturb the
    // result.
    for (const LogLine& line : capture.Lines())
        if (line.level == LogLevel::Error && line.text.find("\"IsWalk\" is a bool parameter") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
}

TEST_F(AnimatorFixture, DumpListsParametersInNameOrder)
{
    // Set in the order b, a, c, so a dump in order of insertion would fail. ordered_json does not
    // sort its keys, which leaves the sorting to Describe. A waiting trigger is written as "set".
    animator->SetFloat("b", 0.5f);
    animator->SetBool("a", true);
    animator->SetTrigger("c");
    nlohmann::ordered_json out;
    animator->Describe(out);
    EXPECT_EQ(out["parameters"].dump(), R"({"a":true,"b":0.5,"c":"set"})");
}

}  // namespace

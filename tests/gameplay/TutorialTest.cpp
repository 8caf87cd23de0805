// The tutorial on a fixture of three instructions answered by direct events.
#include <gtest/gtest.h>

#include "gameplay/GameTutorial.h"
#include "support/GameFixture.h"

using engine::SceneObject;

namespace {
constexpr float kFrame = 0.25f;
}

class TutorialTest : public GameFixture {
protected:
    GameTutorial* tutorial = nullptr;
    SceneObject* bg = nullptr;
    std::vector<SceneObject*> steps;

    void SetUp() override
    {
        GameFixture::SetUp();
        Boot({[&](engine::Scene& s) {
            SceneObject& holder = s.CreateObject("Tutorial");
            tutorial = &holder.AddComponent<GameTutorial>();
            bg = &s.CreateObject("TutorialBG");
            bg->SetActive(false);
            tutorial->tutorialBG = bg;
            for (int i = 1; i <= 3; ++i) {
                steps.push_back(&s.CreateObject("Instruction" + std::to_string(i)));
                // Instructions and background start hidden, so whatever is up after the first
                // frame was shown by the tutorial itself.
                steps.back()->SetActive(false);
                tutorial->tutorialsInstructions.emplace_back(steps.back());
            }
        }});
        EngineFixture::Frames(1, kFrame);
    }
    // Which instruction is up (1-based), 0 for none; -1 if the background disagrees.
    int Shown() const
    {
        // A second active instruction turns the result into -1 and a third keeps it there, because
        // -1 also counts as true. The background check cannot turn that back into a valid number.
        int shown = 0;
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i]->activeSelf()) shown = shown ? -1 : static_cast<int>(i) + 1;
        if ((shown > 0) != bg->activeSelf()) return -1;
        return shown;
    }
    // Seconds of game time until instruction k is up; -1 if not within limit seconds.
    float SecondsUntilShown(int k, float limit)
    {
        // The frame runs before the check, so an instruction that is already up gives 0.25, not 0.
        // A limit of 5 allows 20 frames.
        for (int i = 1; i * kFrame <= limit; ++i) {
            EngineFixture::Frames(1, kFrame);
            if (Shown() == k) return static_cast<float>(i) * kFrame;
        }
        return -1;
    }
};

TEST_F(TutorialTest, AThreeStepRunShowsEachAfterThreeSecondsAndEndsHidden)
{
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(tutorial->enableTutorial);
    EXPECT_EQ(tutorial->counter, 1);
    tutorial->TutorialEvent(1);
    EXPECT_EQ(Shown(), 0);
    EXPECT_FLOAT_EQ(SecondsUntilShown(2, 5), 3.0f);
    tutorial->TutorialEvent(2);
    EXPECT_FLOAT_EQ(SecondsUntilShown(3, 5), 3.0f);
    tutorial->TutorialEvent(3);
    // Six seconds is twice the pause, enough to show that the run does not wrap round to the first
    // instruction. The counter ends at 4, one past the last.
    EXPECT_EQ(SecondsUntilShown(1, 6), -1.0f);
    EXPECT_EQ(Shown(), 0);
    EXPECT_FALSE(tutorial->enableTutorial);
    EXPECT_EQ(tutorial->counter, 4);
}

TEST_F(TutorialTest, OutOfTurnAndRepeatedEventsOnlyLog)
{
    engine::Log::Capture log;
    tutorial->TutorialEvent(2);
    EXPECT_TRUE(log.Contains("counter = 1"));
    EXPECT_TRUE(log.Contains("currentCounter = 2"));
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(tutorial->counter, 1);

    tutorial->TutorialEvent(1);
    tutorial->TutorialEvent(1);  // the pause: nothing is awaited
    EXPECT_EQ(tutorial->counter, 2);
    EXPECT_FLOAT_EQ(SecondsUntilShown(2, 5), 3.0f);
    tutorial->TutorialEvent(1);  // instruction 2 is up now: an old event is out of turn
    EXPECT_EQ(Shown(), 2);
    // The accepted event is logged too: one accepted, one repeated in the pause and one late make
    // three.
    EXPECT_EQ(log.Count("currentCounter = 1"), 3);
}

TEST_F(TutorialTest, AnAcceptedEventSetsNormalSpeedButAFrozenGameHoldsThePause)
{
    engine::Time::scale = 0;
    tutorial->TutorialEvent(1);
    EXPECT_EQ(engine::Time::scale, 1.0f);
    EXPECT_FLOAT_EQ(SecondsUntilShown(2, 5), 3.0f);
    tutorial->TutorialEvent(2);
    engine::Time::scale = 0;
    // Forty frames pass at scale 0 and add nothing to the pause. After the thaw the full three
    // seconds are still to come, which the last check measures.
    EXPECT_EQ(SecondsUntilShown(3, 10), -1.0f);
    engine::Time::scale = 1;
    EXPECT_FLOAT_EQ(SecondsUntilShown(3, 5), 3.0f);
}

/*
 * Checks how strokes become swipe messages: a reported movement is held against distance and time
 * limits, listeners receive the movement, and a detector component builds that movement from touch
 * or mouse input. Settings, listeners and input are shared static state, so the fixture clears
 * them between tests. The detector tests set the input first and then run a frame, so each Frames
 * call plays one step of the stroke.
 */
#include <gtest/gtest.h>

#include "platform/Input.h"
#include "platform/Swipe.h"
#include "support/EngineFixture.h"

using namespace engine;

class SwipeTest : public EngineFixture {
protected:
    void SetUp() override { Swipe::ResetForTests(); }
    void TearDown() override
    {
        EngineFixture::TearDown();
        Swipe::ResetForTests();
        Input::Reset();
    }
    std::vector<Vector2> seen;
    void Listen()
    {
        // The lambda keeps this, so the listener must not outlive the fixture; the reset in
        // TearDown drops it.
        Swipe::AddListener([this](const Vector2& m) { seen.push_back(m); });
    }
};

struct StrokeCase {
    Vector2 movement;
    float seconds;
    bool swipe;
};
class SwipeThresholdTest : public SwipeTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(SwipeThresholdTest, NeedsTheMinimumDistanceWithinTheMaximumTime)
{
    const auto c = GetParam();
    Swipe::Settings().minDistance = 100;
    Swipe::Settings().maxDurationSeconds = 0.5f;
    Listen();
    EXPECT_EQ(Swipe::Report(c.movement, c.seconds), c.swipe);
    EXPECT_EQ(seen.size(), c.swipe ? 1u : 0u);
}

// Both limits are inclusive: 100 in 0.5 s passes, 99 fails however quick, and 300 fails when it
// takes 0.75 s.
INSTANTIATE_TEST_SUITE_P(Strokes, SwipeThresholdTest,
                         ::testing::Values(StrokeCase{{100, 0}, 0.5f, true}, StrokeCase{{99, 0}, 0.1f, false},
                                           StrokeCase{{60, 80}, 0.25f, true},  // 100 along the diagonal
                                           StrokeCase{{0, -300}, 0.5f, true}, StrokeCase{{300, 0}, 0.75f, false}));

TEST_F(SwipeTest, AListenerRemovedDuringADispatchIsNotCalled)
{
    int second = 0, first = 0;
    int secondId = 0;
    // Captures secondId by reference, as the id is not known until the second AddListener returns.
    Swipe::AddListener([&](const Vector2&) {
        ++first;
        Swipe::RemoveListener(secondId);
    });
    secondId = Swipe::AddListener([&](const Vector2&) { ++second; });
    Swipe::Inject({-300, 0});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(Swipe::ListenerCount(), 1);
}

TEST_F(SwipeTest, DetectorTurnsAQuickTouchStrokeIntoOneSwipeAndASlowOneIntoNone)
{
    Boot({[](Scene& s) { s.CreateObject("Input").AddComponent<SwipeDetector>(); }});
    Listen();
    const float frame = 0.125f;
    Input::SetTouches({Touch{1, {600, 300}, {}, TouchPhase::Began}});
    Frames(1, frame);
    Input::SetTouches({Touch{1, {450, 310}, {-150, 10}, TouchPhase::Moved}});
    Frames(1, frame);
    Input::SetTouches({Touch{1, {300, 320}, {-150, 10}, TouchPhase::Ended}});
    Frames(1, frame);
    Input::SetTouches({});
    Frames(1, frame);
    ASSERT_EQ(seen.size(), 1u);
    // Sum of both moves, also end minus start: 300 - 600 = -300 and 320 - 300 = 20.
    EXPECT_EQ(seen[0], (Vector2{-300, 20}));

    // The same stroke held for 1.25 s is a drag.
    Input::SetTouches({Touch{2, {600, 300}, {}, TouchPhase::Began}});
    Frames(1, frame);
    Input::SetTouches({Touch{2, {600, 300}, {}, TouchPhase::Stationary}});
    // With the Began frame this makes ten frames of 0.125 s, the 1.25 s above.
    Frames(9, frame);
    Input::SetTouches({Touch{2, {300, 320}, {}, TouchPhase::Ended}});
    Frames(1, frame);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SwipeTest, DetectorReadsTheMouseWithoutTouches)
{
    Boot({[](Scene& s) { s.CreateObject("Input").AddComponent<SwipeDetector>(); }});
    Listen();
    Input::SetMousePosition({300, 300});
    Input::SetMouseButton(0, true);
    Frames(1, 0.125f);
    // Position and release change in the same frame, so the movement must include the release
    // position: 500 - 300 = 200.
    Input::SetMousePosition({300, 500});
    Input::SetMouseButton(0, false);
    Frames(1, 0.125f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Vector2{0, 200}));
}

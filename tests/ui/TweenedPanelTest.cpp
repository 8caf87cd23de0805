/*
 * Drives sliding, turning and growing UI panels, standalone tweens and a constant-rate mover
 * through simulated frames, and checks where their transforms end up. Each test boots a scene
 * whose builder stores raw component pointers, then steps time with Frames and reads those
 * pointers back. Panel tests act through the manager's Show, while the standalone components run
 * by themselves once frames pass. Settings therefore have to be in place before the Show or the
 * frames that use them.
 */
#include <gtest/gtest.h>

#include "platform/Tween.h"
#include "support/GameFixture.h"
#include "ui/BasicTransformation.h"
#include "ui/BasicTween.h"
#include "ui/UIManager.h"
#include "ui/UIScreen.h"
#include "ui/t_BasicAlgo.h"

using namespace engine;

namespace {

// Receives a tween's completion message, counting the calls.
class Receiver : public Behaviour {
public:
    // The string has to equal the callBackMessageName set in BootTween, since the message is
    // matched to the method by this name.
    Receiver() { OnMessage("Arrived", &Receiver::Arrived); }
    void Arrived() { ++arrivals; }
    int arrivals = 0;
};

}  // namespace

// Two sliding panels under one manager, both hidden at start; frames of 0.125 s (exact in binary).
class TweenedPanelTest : public GameFixture {
protected:
    UIScreen* first = nullptr;
    UIScreen* second = nullptr;
    static constexpr float kFrame = 0.125f;

    // Only the second panel can be made to freeze time; the first is always built with false. One
    // frame runs with both panels still hidden, so every test's first Show comes after the scene
    // has already ticked.
    void BootPanels(bool secondFreezes)
    {
        Boot({[this, secondFreezes](Scene& s) {
            AddGameManager(s);
            SceneObject& canvas = s.CreateObject("Canvas");
            auto& m = canvas.AddComponent<UIManager>();
            first = &AddPanel(s, canvas, "First", SCREEN_NAME::SELECTION_MENU, false);
            second = &AddPanel(s, canvas, "Second", SCREEN_NAME::LEVEL_SELECTION, secondFreezes);
            m.UI_LIST = {first, second};
        }});
        Frames(1, kFrame);
    }
    static UIScreen& AddPanel(Scene& s, SceneObject& parent, const std::string& name, SCREEN_NAME id, bool freeze)
    {
        SceneObject& o = s.CreateObject(name, &parent);
        auto& screen = o.AddComponent<UIScreen>();
        screen.Name = id;
        screen.isTimeScaleSetZero = freeze;
        // None of its fields are set here, so the panels run on the component's defaults: from
        // -2500 to 0 in half a second, then on to the right.
        o.AddComponent<t_BasicAlgo>();
        o.SetActive(false);
        return screen;
    }
    UIManager& ui() { return *GameManager::UI.Get(); }
    static float X(UIScreen* s) { return s->object().transform.localPosition->x; }
};

TEST_F(TweenedPanelTest, DefaultsSlideInFromTheLeftAndOutToTheRightAtConstantSpeed)
{
    BootPanels(false);
    ui().Show(SCREEN_NAME::SELECTION_MENU);
    EXPECT_FLOAT_EQ(X(first), -2500);
    // Four frames make up the 0.5 s slide, so each covers a quarter of 2500: -2500 + 625 = -1875,
    // and so on to 0.
    const float expectedIn[] = {-1875, -1250, -625, 0};
    for (float x : expectedIn) {
        Frames(1, kFrame);
        EXPECT_FLOAT_EQ(X(first), x);
    }
    ui().Show(SCREEN_NAME::LEVEL_SELECTION);
    const float expectedOut[] = {625, 1250, 1875};
    for (float x : expectedOut) {
        Frames(1, kFrame);
        EXPECT_FLOAT_EQ(X(first), x);
        EXPECT_TRUE(first->object().activeSelf()) << "a panel stays up while it slides out";
    }
    // The fourth frame ends the slide-out, and only then is the first panel deactivated. The
    // second slid in during the same four frames, so it is already at 0.
    Frames(1, kFrame);
    EXPECT_FALSE(first->object().activeSelf());
    EXPECT_FLOAT_EQ(X(second), 0);
}

TEST_F(TweenedPanelTest, AFreezingPanelStopsTimeOnlyOnceItHasSlidIn)
{
    BootPanels(true);
    ui().Show(SCREEN_NAME::LEVEL_SELECTION);
    // The slide takes four frames, so during the first three the scale must still be 1. The fourth
    // completes it and sets the scale to 0.
    for (int i = 0; i < 3; ++i) {
        Frames(1, kFrame);
        EXPECT_EQ(Time::scale, 1.0f) << "frame " << i;
    }
    Frames(1, kFrame);
    EXPECT_FLOAT_EQ(X(second), 0);
    EXPECT_EQ(Time::scale, 0.0f);
}

TEST_F(TweenedPanelTest, ShownAgainWhileSlidingOutItSlidesBackInAndStays)
{
    BootPanels(false);
    ui().Show(SCREEN_NAME::SELECTION_MENU);
    Frames(4, kFrame);
    ui().Show(SCREEN_NAME::LEVEL_SELECTION);
    // Two of four frames leave the first panel halfway out, still active, when it is shown again.
    Frames(2, kFrame);
    ui().Show(SCREEN_NAME::SELECTION_MENU);
    EXPECT_FLOAT_EQ(X(first), -2500) << "a new slide-in starts from fromValue";
    // Four frames finish the new slide-in. The other four run past the moment the interrupted
    // slide-out would have ended, so a leftover completion that hid the panel would be caught.
    Frames(8, kFrame);
    EXPECT_TRUE(first->object().activeSelf());
    EXPECT_FLOAT_EQ(X(first), 0);
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::SELECTION_MENU);
}

TEST_F(TweenedPanelTest, ShowingTheCurrentTweenedScreenAgainLeavesItUp)
{
    BootPanels(false);
    ui().Show(SCREEN_NAME::SELECTION_MENU);
    Frames(4, kFrame);
    ui().Show(SCREEN_NAME::SELECTION_MENU);
    Frames(8, kFrame);
    EXPECT_TRUE(first->object().activeSelf());
    EXPECT_FLOAT_EQ(X(first), 0);
}

TEST_F(TweenedPanelTest, RotateAndScalePanelsDriveTheirRect)
{
    // The panels are still hidden after booting, so the type and end values can be replaced before
    // Show starts the tween.
    BootPanels(false);
    auto* turn = first->object().GetComponent<t_BasicAlgo>();
    turn->tweenType = t_TYPE::ROTATE;
    turn->fromValue = {0, 0, 90};
    turn->toValue = {0, 0, 0};
    auto* grow = second->object().GetComponent<t_BasicAlgo>();
    grow->tweenType = t_TYPE::SCALE;
    grow->fromValue = {0, 0, 0};
    grow->toValue = {1, 1, 1};
    ui().Show(SCREEN_NAME::SELECTION_MENU);
    // Two of four frames is the midpoint: 90 degrees down to 0 reads 45, and below, a scale from 0
    // to 1 reads 0.5.
    Frames(2, kFrame);
    EXPECT_NEAR(first->object().transform.localEulerAngles().z, 45, 1e-3);
    // The default slide would have moved the panel, so a zero position shows that rotating
    // replaces the slide and does not add to it.
    EXPECT_EQ(first->object().transform.localPosition, Vector3::Zero());
    ui().Show(SCREEN_NAME::LEVEL_SELECTION);
    Frames(2, kFrame);
    EXPECT_FLOAT_EQ(second->object().transform.localScale->x, 0.5f);
}

// --- BasicTween and BasicTransformation ---

class BasicTweenTest : public GameFixture {
protected:
    BasicTween* tween = nullptr;
    Receiver* receiver = nullptr;
    void BootTween(const std::function<void(BasicTween&)>& tune)
    {
        Boot({[&](Scene& s) {
            SceneObject& target = s.CreateObject("Target");
            receiver = &target.AddComponent<Receiver>();
            SceneObject& parent = s.CreateObject("Parent");
            // The offset keeps the two spaces apart: local x = 10 is world x = 110, so a tween run
            // in the wrong space misses its expected value.
            parent.transform.localPosition = {100, 0, 0};
            SceneObject& o = s.CreateObject("Mover", &parent);
            tween = &o.AddComponent<BasicTween>();
            tween->startOnAwake = true;
            tween->fromValue = {0, 0, 0};
            tween->toValue = {10, 0, 0};
            tween->tweeningTime = 1.0f;
            tween->callBackMessageName = "Arrived";
            tween->callBackTargetObject = &target;
            // Runs last, so a test's settings override the defaults above, including the callback
            // target.
            tune(*tween);
        }});
    }
    // Looks up the current tween on each call, so it follows the new object after a test boots a
    // second time.
    Transform& t() { return tween->transform(); }
};

TEST_F(BasicTweenTest, MovesInWorldOrLocalSpaceAndSendsItsMessageOnce)
{
    BootTween([](BasicTween&) {});
    // 1.5 s of frames for a 1 s tween; a message repeated after arrival would raise the count
    // above 1.
    Frames(6, 0.25f);
    EXPECT_FLOAT_EQ(t().position().x, 10) << "world space by default";
    EXPECT_EQ(receiver->arrivals, 1);

    BootTween([](BasicTween& b) { b.isLocal = true; });
    Frames(6, 0.25f);
    EXPECT_FLOAT_EQ(t().localPosition->x, 10);
    EXPECT_FLOAT_EQ(t().position().x, 110);
}

TEST_F(BasicTweenTest, CutShortByDestroyAutomaticallyItFreezesAndNeverCompletes)
{
    BootTween([](BasicTween& b) {
        b.destroyAutomatically = true;
        b.destructionTime = 0.5f;
    });
    // 2 s would be ample for the 1 s tween, but it is cut off at about 0.5 s. The checks ask only
    // that it moved and stopped short of 10, not for an exact resting place.
    Frames(8, 0.25f);
    const float frozenAt = t().position().x;
    EXPECT_GT(frozenAt, 0);
    EXPECT_LT(frozenAt, 10);
    EXPECT_EQ(Tween::Count(tween->object()), 0);
    EXPECT_EQ(receiver->arrivals, 0);
    EXPECT_FALSE(tween->object().IsDestroyed()) << "only the running tween goes";
}

TEST_F(BasicTweenTest, WithoutATargetItCompletesSilently)
{
    // The receiver stays in the scene, so its zero count shows that the message reached nobody.
    BootTween([](BasicTween& b) { b.callBackTargetObject.Reset(); });
    Frames(6, 0.25f);
    EXPECT_FLOAT_EQ(t().position().x, 10);
    EXPECT_EQ(receiver->arrivals, 0);
}

TEST_F(BasicTweenTest, RotatesAndScales)
{
    BootTween([](BasicTween& b) {
        b.tweenType = TWEEN_TYPE::ROTATE;
        b.toValue = {0, 90, 0};
    });
    Frames(6, 0.25f);
    EXPECT_NEAR(t().eulerAngles().y, 90, 1e-3);
    BootTween([](BasicTween& b) {
        b.tweenType = TWEEN_TYPE::SCALE;
        b.fromValue = {1, 1, 1};
        b.toValue = {2, 2, 2};
    });
    Frames(6, 0.25f);
    EXPECT_FLOAT_EQ(t().localScale->y, 2);
}

// One row of the table below. Position is compared on z only, the axis that FORWARD moves along,
// and yaw is in degrees.
struct TransformationCase {
    TRANSFORMATION_TYPE type;
    float speed;
    float timeScale;
    Vector3 expectedPosition;
    float expectedYaw;
};
class BasicTransformationTest : public GameFixture, public ::testing::WithParamInterface<TransformationCase> {};

TEST_P(BasicTransformationTest, MovesAtItsRateInScaledTime)
{
    const auto c = GetParam();
    BasicTransformation* mover = nullptr;
    Boot({[&](Scene& s) {
        SceneObject& o = s.CreateObject("Mover");
        mover = &o.AddComponent<BasicTransformation>();
        mover->type = c.type;
        // Turning about UP shows up as yaw, while moving FORWARD shows up as z, which are the two
        // values checked.
        mover->direction = c.type == TRANSFORMATION_TYPE::ROTATION ? DIRECTION::UP : DIRECTION::FORWARD;
        mover->speed = c.speed;
    }});
    Time::scale = c.timeScale;
    // The frames add up to exactly 1 s, so at scale 1 the expected value equals the speed: 2 units
    // or 30 degrees. At scale 0 nothing moves.
    Frames(4, 0.25f);
    const Transform& t = mover->transform();
    EXPECT_NEAR(t.position().z, c.expectedPosition.z, 1e-4);
    EXPECT_NEAR(t.eulerAngles().y, c.expectedYaw, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, BasicTransformationTest,
                         ::testing::Values(TransformationCase{TRANSFORMATION_TYPE::TRANSLATION, 2, 1, {0, 0, 2}, 0},
                                           TransformationCase{TRANSFORMATION_TYPE::TRANSLATION, 0, 1, {0, 0, 0}, 0},
                                           TransformationCase{TRANSFORMATION_TYPE::TRANSLATION, 2, 0, {0, 0, 0}, 0},
                                           TransformationCase{TRANSFORMATION_TYPE::ROTATION, 30, 1, {0, 0, 0}, 30},
                                           TransformationCase{TRANSFORMATION_TYPE::ROTATION, 30, 0, {0, 0, 0}, 0}));

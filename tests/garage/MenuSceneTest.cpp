// The real menu scene, booted at its build index with preferences in memory: locks, stars,
// overlays and the showcase's models as stored progress makes them.
#include <gtest/gtest.h>

#include <optional>

#include "core/AppConstants.h"
#include "garage/CarSelection.h"
#include "garage/LevelSelection.h"
#include "garage/SelectionMenu.h"
#include "garage/SelectionVehicle.h"
#include "garage/TouchRotation.h"
#include "platform/AdsSecondary.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "platform/Swipe.h"
#include "scenes/BuildList.h"
#include "support/DrawWatcher.h"
#include "support/GameFixture.h"
#include "ui/UIManager.h"

using namespace engine;

// Boots the menu with chosen stored progress and drives it by widget path. The helpers build on
// one another: OpenLevels goes through OpenShowcase, which needs the main menu to be up.
class MenuSceneTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        AdsSecondary::ResetForTests();
        Swipe::ResetForTests();
        CarSelection::carNumber = 0;
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        AdsSecondary::ResetForTests();
        Swipe::ResetForTests();
    }
    // storedBeforeStart runs after the store opens and before the first-run defaults get written.
    void BootMenu(const std::function<void()>& storedBeforeStart = {})
    {
        BootList(MainBuildList(), kMenuSceneIndex);
        // A player who has answered the consent dialog (tested on its own): it does not cover the menu.
        Preferences::SetInt(AppConstants::GDPR, 1);
        // Runs after the consent key is set, so a caller can override that too. Keys that a test
        // sets after BootMenu returns replace the first-run defaults instead.
        if (storedBeforeStart) storedBeforeStart();
        Frames(1, kFrame);
    }
    void Click(const std::string& path)
    {
        SceneObject* o = scene().Find(path);
        // The three checks tell apart a wrong path, an object without a button and a button that
        // is covered, disabled or out of view. A failure leaves only this helper, so the calling
        // test runs on.
        ASSERT_NE(o, nullptr) << path;
        ASSERT_NE(o->GetComponent<Button>(), nullptr) << path;
        ASSERT_TRUE(PressAndRelease(path)) << path << " is not clickable";
        // One frame lets the press take effect but does not finish a slide; call Settle before
        // relying on where the new screen's widgets are.
        Frames(1, kFrame);
    }
    // Five frames of 0.125 s make 0.625 s.
    void Settle() { Frames(5, kFrame); }  // past any 0.5 s slide
    static std::string Level(int n) { return "Canvas/LevelSelection/Strip/" + std::to_string(n); }
    SCREEN_NAME Screen() { return GameManager::UI->CurrentScreen; }
    void OpenShowcase()
    {
        Click("Canvas/MainMenu/PlayButton");
        Settle();
    }
    void OpenLevels()
    {
        OpenShowcase();
        Click("Canvas/SelectionMenu/PlayButton");
        Settle();
        ASSERT_EQ(Screen(), SCREEN_NAME::LEVEL_SELECTION);
    }
    static constexpr float kFrame = 0.125f;
};

TEST_F(MenuSceneTest, LevelButtonsShowBestStarsTheMarkAndTheLock)
{
    BootMenu();
    // Stored after the defaults and before the strip opens, because the strip reads progress when
    // it is shown. A LEVEL of 3 opens levels 1 to 3.
    Preferences::SetInt(AppConstants::LEVEL, 3);
    Preferences::SetInt(prefs::Keyed(AppConstants::LEVEL_STARS, 1), 3);
    Preferences::SetInt(prefs::Keyed(AppConstants::LEVEL_STARS, 2), 2);
    OpenLevels();
    struct Row {
        int level;
        bool lock, mark;
        int stars;
    };
    // The columns are level, lock, mark and stars. Level 1 earns the mark with three stars, level
    // 2 misses it with two, level 3 is open but has no result, and level 4 is the first locked
    // one.
    const Row rows[] = {{1, false, true, 3}, {2, false, false, 2}, {3, false, false, 0}, {4, true, false, 0},
                        {10, true, false, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        EXPECT_EQ(Active(Level(r.level) + "/Lock"), r.lock);
        EXPECT_EQ(Active(Level(r.level) + "/ThreeStarMark"), r.mark);
        // With two stars stored, Star1 and Star2 must be up and Star3 down.
        for (int s = 1; s <= 3; ++s) EXPECT_EQ(Active(Level(r.level) + "/Stars/Star" + std::to_string(s)), s <= r.stars);
        EXPECT_EQ(scene().Find(Level(r.level))->GetComponent<Image>()->sprite, r.lock ? "level_locked" : "level_open");
    }
    // Level 3 is two pages on: off the strip's window it cannot be pressed until brought in.
    EXPECT_FALSE(PressAndRelease(Level(3)));
    for (int page = 0; page < 2; ++page) {
        Click("Canvas/LevelSelection/NextButton");
        Settle();
    }
    // After two pages the window has moved on, so now level 1 is the one that cannot be pressed.
    EXPECT_FALSE(PressAndRelease(Level(1)));
    Click(Level(3));
    EXPECT_EQ(Screen(), SCREEN_NAME::LOADING);
    EXPECT_EQ(GameManager::Instance().currentLevel, 3);
}

TEST_F(MenuSceneTest, StarsRefreshEachTimeTheStripIsShown)
{
    BootMenu();
    OpenLevels();
    EXPECT_TRUE(Active(Level(2) + "/Lock"));
    // A mission won elsewhere: level 1 with three stars opens level 2.
    Preferences::SetInt(AppConstants::LEVEL, 2);
    Preferences::SetInt(prefs::Keyed(AppConstants::LEVEL_STARS, 1), 3);
    Click("Canvas/LevelSelection/BackButton");
    Settle();
    Click("Canvas/SelectionMenu/PlayButton");
    // There is no Settle after Play, so the new stars must be there on the first frame of the
    // slide, not once it has ended.
    EXPECT_TRUE(Active(Level(1) + "/Stars/Star3"));
    EXPECT_TRUE(Active(Level(1) + "/ThreeStarMark"));
    EXPECT_FALSE(Active(Level(2) + "/Lock"));
    EXPECT_FALSE(Active(Level(2) + "/Stars/Star1"));
}

TEST_F(MenuSceneTest, WithoutAStoredLevelEveryLevelIsLockedAndOnlyClicks)
{
    // An older store: the first-run marker is there, "LEVEL" is not.
    BootMenu([] { Preferences::SetInt(AppConstants::IS_FIRST_TIME, 1); });
    // With the marker present the defaults are not written, so LEVEL stays absent. That locks even
    // level 1, which a fresh install leaves open.
    OpenLevels();
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(Active(Level(n) + "/Lock")) << n;
    const int clicks = Clicks();
    // A locked level is still a working button: the press is taken and counted as a click, but the
    // screen stays.
    Click(Level(1));
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(Screen(), SCREEN_NAME::LEVEL_SELECTION);
}

// One state of stored progress and the overlay it should give. The locked array counts from 0, so
// locked[2] belongs to Bus3.
struct ShowcaseCase {
    const char* name;
    std::vector<std::string> available;  // keys set to 1 after the first-run defaults
    bool locked[4];                      // overlay at models 1..4; Play refuses exactly these
};
class ShowcaseLockTest : public MenuSceneTest, public ::testing::WithParamInterface<ShowcaseCase> {};

TEST_P(ShowcaseLockTest, OverlayAndPlayFollowTheStoredVehicles)
{
    const auto& c = GetParam();
    BootMenu();
    for (const auto& key : c.available) Preferences::SetInt(key, 1);
    // Each round starts on the main menu with the first model and must end that way too, since the
    // next one counts its Next presses from there.
    for (int model = 0; model < 4; ++model) {
        SCOPED_TRACE("model " + std::to_string(model + 1));
        OpenShowcase();
        for (int i = 0; i < model; ++i) Click("Canvas/SelectionMenu/NextButton");
        EXPECT_TRUE(Active("Showcase/Bus" + std::to_string(model + 1)));
        EXPECT_EQ(Active("Canvas/SelectionMenu/Lock"), c.locked[model]);
        Click("Canvas/SelectionMenu/PlayButton");
        // A refused Play leaves the showcase and its bus up, so a single Back returns to the main
        // menu. An accepted one stores the vehicle, counted from 1, and hides the bus, so the way
        // back has one more step.
        if (c.locked[model]) {
            EXPECT_EQ(Screen(), SCREEN_NAME::SELECTION_MENU);
            EXPECT_TRUE(Active("Showcase/Bus" + std::to_string(model + 1)));
            Click("Canvas/SelectionMenu/BackButton");
        } else {
            EXPECT_EQ(Screen(), SCREEN_NAME::LEVEL_SELECTION);
            EXPECT_EQ(GameManager::Instance().selectedVehicle, model + 1);
            EXPECT_FALSE(Active("Showcase/Bus" + std::to_string(model + 1)));
            Click("Canvas/LevelSelection/BackButton");
            Settle();
            // The showcase comes back on the model it left, with the same overlay.
            EXPECT_TRUE(Active("Showcase/Bus" + std::to_string(model + 1)));
            EXPECT_EQ(Active("Canvas/SelectionMenu/Lock"), c.locked[model]);
            Click("Canvas/SelectionMenu/BackButton");
        }
        Settle();
        // Back to the first model for the next round.
        OpenShowcase();
        // Takes back this round's Next presses one for one; otherwise the next round could start
        // from a later model.
        for (int i = 0; i < model; ++i) Click("Canvas/SelectionMenu/PreviousButton");
        Click("Canvas/SelectionMenu/BackButton");
        Settle();
    }
}

// Despite the key names, a stored 1 means the bus is available: IS_LOCKED_CAR3 at 1 removes the
// lock from the third model. The lambda turns each case's name into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Progress, ShowcaseLockTest,
    ::testing::Values(ShowcaseCase{"FreshInstall", {}, {false, false, true, true}},
                      ShowcaseCase{"AfterLevel4", {AppConstants::IS_LOCKED_CAR3}, {false, false, false, true}},
                      ShowcaseCase{"AfterLevel7", {AppConstants::IS_LOCKED_CAR3, AppConstants::IS_LOCKED_CAR4},
                                   {false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuSceneTest, ArrowsAtTheEndsDoNothingNotEvenTheClick)
{
    BootMenu();
    OpenShowcase();
    int clicks = Clicks();
    // Click still succeeds here because the arrow stays pressable at the end of the row. It is the
    // action behind it that does nothing, unlike the level pager, whose button is disabled on the
    // last page.
    Click("Canvas/SelectionMenu/PreviousButton");
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_EQ(CarSelection::carNumber, 0);
    // Three presses go from index 0 to index 3, the last of the four models.
    for (int i = 0; i < 3; ++i) Click("Canvas/SelectionMenu/NextButton");
    EXPECT_EQ(Clicks(), clicks + 3);
    EXPECT_EQ(CarSelection::carNumber, 3) << "navigation moves the shared car number too";
    clicks = Clicks();
    Click("Canvas/SelectionMenu/NextButton");
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_TRUE(Active("Showcase/Bus4"));
    EXPECT_EQ(scene().Find("Canvas/SelectionMenu")->GetComponent<SelectionMenu>()->vehicleIndex, 3);
}

TEST_F(MenuSceneTest, GridKeepsItsOwnRule)
{
    BootMenu();
    // The grid ignores the keys of cars 2 and 3 and reads those of 4 to 6.
    Preferences::SetInt(AppConstants::IS_LOCKED_CAR2, 0);
    Preferences::SetInt(AppConstants::IS_LOCKED_CAR4, 1);
    OpenShowcase();
    Click("Canvas/SelectionMenu/GridButton");
    EXPECT_EQ(Screen(), SCREEN_NAME::CAR_SELECTION);
    // The grid counts cars from 1 while the showcase counts from 0, so the shared number is 1 here
    // although the first bus was up.
    EXPECT_EQ(CarSelection::carNumber, 1);
    // Car 2 stays open although its key is 0, car 4 is opened by its 1, and cars 5 and 6 stay
    // locked because nothing opened them.
    const bool locked[6] = {false, false, false, false, true, true};
    for (int car = 1; car <= 6; ++car) {
        Click("Canvas/CarSelection/Cars/Car" + std::to_string(car));
        EXPECT_EQ(Active("Canvas/CarSelection/Lock"), locked[car - 1]) << car;
        EXPECT_EQ(scene().Find("Canvas/CarSelection/CarInfo")->GetComponent<Image>()->sprite,
                  "car_info_" + std::to_string(car));
        // Checks all six marks after each press, so a mark left on the car chosen before would be
        // caught.
        for (int other = 1; other <= 6; ++other)
            EXPECT_EQ(Active("Canvas/CarSelection/Cars/Car" + std::to_string(other) + "/Selected"), other == car);
    }
    // The loop ended on car 6, which is locked.
    const int clicks = Clicks();
    Click("Canvas/CarSelection/SelectButton");
    EXPECT_EQ(Clicks(), clicks) << "a locked car's Select does nothing at all";
    EXPECT_EQ(Screen(), SCREEN_NAME::CAR_SELECTION);
    Click("Canvas/CarSelection/Cars/Car2");
    // In this mode Select goes straight to loading and sets the play status, with no level chosen
    // in between.
    GameManager::Instance().GameMode = GAME_MODE::FREE_RIDE;
    Click("Canvas/CarSelection/SelectButton");
    EXPECT_EQ(Screen(), SCREEN_NAME::LOADING);
    EXPECT_EQ(GameManager::Instance().selectedVehicle, 2);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::GAME_PLAY);
}

TEST_F(MenuSceneTest, GridAndShowcaseButtonsClickWhereTheyShould)
{
    BootMenu();
    OpenShowcase();
    Click("Canvas/SelectionMenu/GridButton");
    int clicks = Clicks();
    Click("Canvas/CarSelection/Cars/Car2");
    EXPECT_EQ(Clicks(), clicks) << "a car button only changes the looks";
    Click("Canvas/CarSelection/InfoButton");
    EXPECT_EQ(Clicks(), clicks) << "Info goes back to the showcase without a click";
    EXPECT_EQ(Screen(), SCREEN_NAME::SELECTION_MENU);
    Click("Canvas/SelectionMenu/GridButton");
    // Read again after the grid is reopened, so that only Back's own click is measured.
    clicks = Clicks();
    Click("Canvas/CarSelection/BackButton");
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(Screen(), SCREEN_NAME::MAIN_MENU);
    // The showcase's Back and Menu put time back to normal whatever froze it.
    OpenShowcase();
    ASSERT_TRUE(AdsSecondary::IsShowing()) << "the showcase shows the ad it cached";
    Click("SecondaryAd/CloseButton");  // it covers the menu: no finger reaches Back through it
    // Freezing comes after the ad is closed, so the change of scale checked below can only come
    // from Back.
    Time::scale = 0;
    Click("Canvas/SelectionMenu/BackButton");
    EXPECT_EQ(Time::scale, 1.0f);
    EXPECT_FALSE(Active("Showcase/Bus1"));
}

TEST_F(MenuSceneTest, ShowcaseCachesAnInterstitialOnceAndTheGridShowsIt)
{
    BootMenu();
    OpenShowcase();
    // Three separate counts: requests to cache an ad, requests to show one, and ads really shown.
    // The first visit asks for both but shows nothing.
    EXPECT_EQ(AdsSecondary::CacheRequestCount(), 1);
    EXPECT_EQ(AdsSecondary::ShowRequestCount(), 1);
    EXPECT_EQ(AdsSecondary::ShowCount(), 0) << "nothing is cached yet when the showcase first asks";
    Click("Canvas/SelectionMenu/BackButton");
    Settle();
    OpenShowcase();
    EXPECT_EQ(AdsSecondary::CacheRequestCount(), 1) << "once per scene load";
    Click("Canvas/SelectionMenu/GridButton");
    Frames(8, kFrame);  // the cache is ready a second after it was asked for
    ASSERT_TRUE(AdsSecondary::HasInterstitial());
    Click("Canvas/CarSelection/BackButton");
    EXPECT_EQ(Screen(), SCREEN_NAME::MAIN_MENU);
    EXPECT_TRUE(AdsSecondary::IsShowing());
    EXPECT_TRUE(Active("SecondaryAd"));
    // Just over three seconds (25 x 0.125 s) with no press on the close button.
    Frames(25, kFrame);
    EXPECT_FALSE(AdsSecondary::IsShowing()) << "the overlay closes itself";
}

TEST_F(MenuSceneTest, TheOpenSettingsPanelTakesTheClicksOverTheMainMenu)
{
    BootMenu();
    Settle();  // the main menu slid in
    // The centre is taken after the slide has ended; during it the button would still be on its
    // way and the point would be wrong afterwards.
    const Vector2 overPlay = scene().Find("Canvas/MainMenu/PlayButton")->GetComponent<UiRect>()->CanvasRect().Center();
    EXPECT_EQ(PointerEvents::WidgetAt(scene(), overPlay)->object().name, "PlayButton");
    Click("Canvas/MainMenu/SettingsButton");
    // WidgetAt looks for something that can take a press, and the panel has nothing of that kind
    // at this point. TopmostAt below also finds plain graphics, which is how the panel's cover
    // shows up.
    EXPECT_EQ(PointerEvents::WidgetAt(scene(), overPlay), nullptr);
    // Every corner of the window is under the panel's wash, the corner buttons' too.
    for (const char* button : {"PlayButton", "RateUsButton", "ExitButton", "TopBar/PrivacyButton"}) {
        const Vector2 at = scene().Find(std::string("Canvas/MainMenu/") + button)->GetComponent<UiRect>()->CanvasRect().Center();
        SceneObject* top = PointerEvents::TopmostAt(scene(), at);
        ASSERT_NE(top, nullptr) << button;
        EXPECT_TRUE(top->Path().starts_with("Canvas/Settings")) << button << " under " << top->Path();
    }
    PointerEvents& pointer = Engine::Instance()->pointers();
    // The pointer is driven directly because Click would fail on a press that nobody takes. Both
    // halves must be refused, or Play could still react to one of them.
    EXPECT_FALSE(pointer.Press(scene(), kMousePointer, overPlay));
    EXPECT_FALSE(pointer.Release(scene(), kMousePointer, overPlay));
    EXPECT_EQ(Screen(), SCREEN_NAME::MAIN_MENU);
    EXPECT_TRUE(Active("Canvas/Settings"));
}

TEST_F(MenuSceneTest, TheDoorSwitchStoresTheChoiceAndShowsItAgainNextTime)
{
    BootMenu();
    Settle();
    Click("Canvas/MainMenu/SettingsButton");
    auto* toggle = scene().Find("Canvas/Settings/DoorControlToggle")->GetComponent<Toggle>();
    EXPECT_FALSE(toggle->isOn()) << "off unless chosen";
    EXPECT_FALSE(prefs::GetBool(AppConstants::DOOR_CONTROL));
    // Click asks for a Button, so the toggle has to answer to that type as well.
    Click("Canvas/Settings/DoorControlToggle");
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(prefs::GetBool(AppConstants::DOOR_CONTROL));

    // Booting again starts with an empty store, so the choice made above is gone and has to be
    // written back before the menu's first frame.
    BootMenu([] { prefs::SetBool(AppConstants::DOOR_CONTROL, true); });  // a fresh menu reads it back
    Settle();
    Click("Canvas/MainMenu/SettingsButton");
    // The old pointer belonged to the scene that the second boot replaced, so the toggle must be
    // looked up again.
    toggle = scene().Find("Canvas/Settings/DoorControlToggle")->GetComponent<Toggle>();
    EXPECT_TRUE(toggle->isOn());
    Click("Canvas/Settings/DoorControlToggle");
    EXPECT_FALSE(prefs::GetBool(AppConstants::DOOR_CONTROL));
}

TEST_F(MenuSceneTest, ALevelButtonPressedTwiceStillLoadsTheLevel)
{
    BootMenu();
    OpenLevels();
    Click(Level(1));
    // Two frames here and one in each Click keep the second press inside the 0.5 s slide: it lands
    // after 0.375 s.
    Frames(2, kFrame);
    Click(Level(1));  // the strip is still sliding out, its buttons still up
    EXPECT_EQ(Screen(), SCREEN_NAME::LOADING);
    // Allows up to 40 frames, or five seconds, for the loading screen to finish; a result above 0
    // means the gameplay scene became active in time.
    const int frames = FramesUntil([] { return SceneManager::GetActiveScene().buildIndex == kGameplaySceneIndex; },
                                   kFrame, 40);
    EXPECT_GT(frames, 0) << "the loading screen never switched";
    EXPECT_EQ(GameManager::Instance().currentLevel, 1);
}

TEST_F(MenuSceneTest, ALevelLoadShowsTheFullBarOnTheLastFrameBeforeTheSwitch)
{
    BootMenu();
    OpenLevels();
    Click(Level(1));
    ASSERT_EQ(Screen(), SCREEN_NAME::LOADING);
    struct Seen {
        std::string label;
        float fill;
    };
    // Gives a reading only while the menu scene is active and the loading label is visible. Frames
    // drawn before the screen appears or after the switch are left out, so the last reading is the
    // last frame of the menu.
    const auto look = [](Scene& s) -> std::optional<Seen> {
        SceneObject* label = s.Find("Canvas/Loading/Percentage");
        SceneObject* bar = s.Find("Canvas/Loading/Bar");
        if (s.buildIndex() != kMenuSceneIndex || !label || !bar || !label->activeInHierarchy()) return std::nullopt;
        return Seen{label->GetComponent<Text>()->text, bar->GetComponent<Image>()->fillAmount()};
    };
    // The same look is taken at two moments: drawn while the front end draws a frame, between when
    // the test gets control after it. A bar filled too late would miss the first and one reset too
    // early the second.
    std::vector<Seen> drawn, between;
    DrawWatcher watcher;
    watcher.draw = [&](Scene& s) {
        if (auto seen = look(s)) drawn.push_back(*seen);
    };
    engine->SetFrontEnd(&watcher);
    const int frames = FramesUntil(
        [&] {
            // The condition also does the recording, and it records before testing for the switch.
            if (auto seen = look(scene())) between.push_back(*seen);
            return SceneManager::GetActiveScene().buildIndex == kGameplaySceneIndex;
        },
        kFrame, 60);
    // The watcher is a local object, so it is unhooked before any assertion below can leave the
    // test and destroy it while the engine still points to it.
    engine->SetFrontEnd(nullptr);
    ASSERT_GT(frames, 0) << "the loading screen never switched";
    ASSERT_FALSE(drawn.empty());
    ASSERT_FALSE(between.empty());
    // Drawn on the last frame of the menu, and still up when a script or screenshot looks after it.
    EXPECT_EQ(drawn.back().label, "100 %");
    EXPECT_FLOAT_EQ(drawn.back().fill, 1.0f);
    EXPECT_EQ(between.back().label, "100 %");
    EXPECT_FLOAT_EQ(between.back().fill, 1.0f);
    for (const Seen& s : drawn) EXPECT_NE(s.label, "110 %") << "the label never runs past the full bar";
}

TEST_F(MenuSceneTest, SwipesReachTheStripOnlyWhileItIsUp)
{
    BootMenu();
    EXPECT_EQ(Swipe::ListenerCount(), 0);
    OpenLevels();
    // The strip starts listening when it is shown and stops when it is left, which is what keeps
    // swipes on other screens from turning its pages.
    EXPECT_EQ(Swipe::ListenerCount(), 1);
    auto* levels = scene().Find("Canvas/LevelSelection")->GetComponent<LevelSelection>();
    // A swipe to the left turns one page forward. The strip is not ready while it slides and is
    // ready again once it has settled.
    Swipe::Inject({-300, 0});
    EXPECT_FALSE(levels->isReady);
    Settle();
    EXPECT_TRUE(levels->isReady);
    EXPECT_EQ(levels->swipeNumber, 1);
    Click("Canvas/LevelSelection/BackButton");
    Settle();
    EXPECT_EQ(Swipe::ListenerCount(), 0);
    // With a listener this swipe to the right would turn back to page 0; the number staying at 1
    // shows that nothing heard it.
    Swipe::Inject({300, 0});
    EXPECT_EQ(levels->swipeNumber, 1);
}

TEST_F(MenuSceneTest, ShowModelsTurnAndComeBackToTheirPlace)
{
    BootMenu();
    OpenShowcase();
    SceneObject* bus = scene().Find("Showcase/Bus1");
    ASSERT_NE(bus, nullptr);
    SceneObject* body = scene().Find("Showcase/Bus1/Body");
    const Vector3 home = bus->GetComponent<SelectionVehicle>()->initPosition;
    // Both angles are local, so the body's 10 degrees do not include the 20 of the turntable it
    // stands on.
    const float busYaw = bus->transform.localEulerAngles().y;
    const float bodyYaw = body->transform.localEulerAngles().y;
    Frames(8, kFrame);  // one second: the turntable 20 degrees, the idle body 10 more on top
    EXPECT_NEAR(Mathf::DeltaAngle(busYaw, bus->transform.localEulerAngles().y), 20, 0.01f);
    EXPECT_NEAR(Mathf::DeltaAngle(bodyYaw, body->transform.localEulerAngles().y), 10, 0.01f);
    // Moved away on purpose: leaving the bus with Next and coming back must restore the position
    // it stored at the start.
    bus->transform.SetPosition({5, 0, 5});
    Click("Canvas/SelectionMenu/NextButton");
    Click("Canvas/SelectionMenu/PreviousButton");
    EXPECT_EQ(bus->transform.position(), home);
}

// One frame of turning: the model's speed, the mouse movement in that frame and the angle expected
// from it over 0.25 s.
struct DragCase {
    float speed;
    float mouseDx;     // reference pixels this frame; the axis reads a tenth
    float degreesPerFrame;
};
class TouchRotationTest : public GameFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(TouchRotationTest, IdlesAtTenDegreesAndTurnsAgainstADrag)
{
    const auto c = GetParam();
    TouchRotation* turner = nullptr;
    Boot({[&](Scene& s) {
        turner = &s.CreateObject("Model").AddComponent<TouchRotation>();
        turner->speed = c.speed;
    }});
    // The first frame lets the component start, so the angle read next is a baseline with no drag
    // in it.
    Frames(1, 0.25f);
    const float before = turner->transform().localEulerAngles().y;
    Input::AddMouseMotion({c.mouseDx, 0});  // read by the next frame
    Frames(1, 0.25f);
    // DeltaAngle takes the short way round, so a turn from 0 to 355 degrees reads as -5, not 355.
    const float turned = Mathf::DeltaAngle(before, turner->transform().localEulerAngles().y);
    EXPECT_NEAR(turned, c.degreesPerFrame, 1e-3);
}

// Without a drag the speed does not matter: 10 degrees a second x 0.25 s is 2.5 for both 10 and
// 50. A drag replaces the idle turn: 20 pixels read as 2, and 10 x 2 x 0.25 gives 5 the other way.
// Dragging -40 at speed 2 gives 2 x 4 x 0.25 = 2.
INSTANTIATE_TEST_SUITE_P(Drags, TouchRotationTest,
                         ::testing::Values(DragCase{10, 0, 2.5f}, DragCase{50, 0, 2.5f}, DragCase{10, 20, -5.0f},
                                           DragCase{2, -40, 2.0f}));

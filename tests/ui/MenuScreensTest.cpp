/*
 * Drives the menu screens and the loading screen in small scenes built in code, with no shipped
 * content. A scene builder makes the objects and stores raw pointers to them in the fixture, so
 * these are usable only once the scene has been built, and a reload points them at the new
 * objects. The tests then call the button handlers directly, step frames where something has to
 * happen over time, and read the result from GameManager, UIManager, Preferences, Audio and
 * Application. Clicks are compared as differences from a count taken just before the press.
 */
#include <gtest/gtest.h>

#include "core/AppConstants.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "platform/Ui.h"
#include "support/DrawWatcher.h"
#include "support/GameFixture.h"
#include "ui/LoadingScreen.h"
#include "ui/MainMenu.h"
#include "ui/ModeSelection.h"
#include "ui/SettingsMenu.h"
#include "ui/UIManager.h"
#include "ui/UITopBar.h"

using namespace engine;

// A small menu: main menu (with the top bar and a consent panel), mode selection, a stand-in
// vehicle screen and the settings panel, at build index 1 so the manager shows the main menu.
class MenuScreensTest : public GameFixture {
protected:
    MainMenu* menu = nullptr;
    ModeSelection* mode = nullptr;
    UITopBar* topBar = nullptr;
    SettingsMenu* settings = nullptr;
    SceneObject* consent = nullptr;

    // The base set-up goes first, then the build settings are replaced by fixed values so that the
    // store tests can spell out whole links. The publisher name contains a space on purpose: it
    // shows that the search link is escaped.
    void SetUp() override
    {
        GameFixture::SetUp();
        BuildSettings custom;
        custom.storeApplicationId = "com.example.bus";
        custom.publisherName = "Example Games";
        custom.privacyPolicyUrl = "https://example.com/privacy";
        BuildSettings::SetForTests(custom);
    }
    // Undoes SetUp in reverse order, so the custom settings do not leak into the next test.
    void TearDown() override
    {
        BuildSettings::ResetForTests();
        GameFixture::TearDown();
    }

    // Starts in the bare scene 0, runs beforeStart, and only then loads the menu as scene 1.
    // Values that the menu reads when it comes up, such as the consent flag or the star total,
    // must therefore be written in beforeStart; written later they miss the first read. The two
    // frames let the load happen and the new scene run.
    void BootMenu(const std::function<void()>& beforeStart = {})
    {
        Boot({[](Scene& s) { AddGameManager(s); },
              [this](Scene& s) {
                  AddGameManager(s);
                  SceneObject& canvas = s.CreateObject("Canvas");
                  auto& m = canvas.AddComponent<UIManager>();
                  SceneObject& main = s.CreateObject("MainMenu", &canvas);
                  menu = &main.AddComponent<MainMenu>();
                  menu->Name = SCREEN_NAME::MAIN_MENU;
                  SceneObject& bar = s.CreateObject("TopBar", &main);
                  topBar = &bar.AddComponent<UITopBar>();
                  topBar->stars = &s.CreateObject("Stars", &bar).AddComponent<Text>();
                  // The listed panels start hidden, so a panel seen active later was shown by the
                  // manager.
                  main.SetActive(false);
                  SceneObject& modeObject = s.CreateObject("ModeSelection", &canvas);
                  mode = &modeObject.AddComponent<ModeSelection>();
                  mode->Name = SCREEN_NAME::MODE_SELECTION;
                  modeObject.SetActive(false);
                  SceneObject& vehicles = s.CreateObject("Vehicles", &canvas);
                  auto& vehicleScreen = vehicles.AddComponent<UIScreen>();
                  vehicleScreen.Name = SCREEN_NAME::SELECTION_MENU;
                  vehicles.SetActive(false);
                  SceneObject& loading = s.CreateObject("Loading", &canvas);
                  auto& loadingScreen = loading.AddComponent<UIScreen>();
                  loadingScreen.Name = SCREEN_NAME::LOADING;
                  loading.SetActive(false);
                  SceneObject& levels = s.CreateObject("Levels", &canvas);
                  auto& levelScreen = levels.AddComponent<UIScreen>();
                  levelScreen.Name = SCREEN_NAME::LEVEL_SELECTION;
                  levels.SetActive(false);
                  // The settings panel is left out of this list: the main menu reaches it through
                  // settingsObject, so opening it does not change CurrentScreen.
                  m.UI_LIST = {menu, mode, &vehicleScreen, &loadingScreen, &levelScreen};

                  SceneObject& panel = s.CreateObject("Settings", &canvas);
                  settings = &panel.AddComponent<SettingsMenu>();
                  // Array slot i holds the mark for choice i + 1, as the choices count from 1;
                  // Mark() undoes the same shift.
                  for (int i = 0; i < 3; ++i) {
                      SceneObject& c = s.CreateObject("Scheme" + std::to_string(i + 1), &panel);
                      c.SetActive(false);
                      settings->ControlIndicater[static_cast<size_t>(i)] = &c;
                      SceneObject& d = s.CreateObject("Mode" + std::to_string(i + 1), &panel);
                      d.SetActive(false);
                      settings->ModeIndicater[static_cast<size_t>(i)] = &d;
                  }
                  settings->Sound = &s.CreateObject("Sound", &panel).AddComponent<Toggle>();
                  settings->Music = &s.CreateObject("Music", &panel).AddComponent<Toggle>();
                  panel.SetActive(false);
                  menu->settingsObject = &panel;

                  // Unlike the other panels this one is left active, so it is hidden only if the
                  // main menu hides it.
                  consent = &s.CreateObject("Consent", &canvas);
                  menu->gdprscene = consent;
              }},
             0);
        if (beforeStart) beforeStart();
        SceneManager::Load(1);
        Frames(2);
    }
    UIManager& ui() { return *GameManager::UI.Get(); }
    GameManager& gm() { return GameManager::Instance(); }
    // Tells whether the mark of choice n is lit. n must be 1 to 3: choice 3 reads slot 2, and 0
    // would wrap round to a huge index.
    bool Mark(const std::array<Handle<SceneObject>, 3>& marks, int n) { return marks[static_cast<size_t>(n - 1)]->activeSelf(); }
};

TEST_F(MenuScreensTest, MainMenuHandlersSetTheModeAndSwitchAfterTheClick)
{
    BootMenu();
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::MAIN_MENU);
    int clicks = Clicks();
    // This handler leaves the main menu for the vehicle screen, yet OnPlayButton can follow at
    // once, because handlers are called directly and need no visible button.
    menu->OnFreeRideButton();
    EXPECT_EQ(gm().GameMode, GAME_MODE::FREE_RIDE);
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::SELECTION_MENU);
    // The increment is kept, so the next check expects one click more again: a handler that
    // clicked twice, or not at all, fails here.
    EXPECT_EQ(Clicks(), ++clicks);
    menu->OnPlayButton();
    EXPECT_EQ(gm().GameMode, GAME_MODE::LEVELS);
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::SELECTION_MENU);
    EXPECT_EQ(Clicks(), ++clicks);
}

TEST_F(MenuScreensTest, StorePagesComeFromTheBuildSettingsAndExitQuits)
{
    BootMenu();
    menu->OnRateUsButton();
    menu->OnMoreGamesbutton();
    // Counted after the two store buttons, so their clicks do not blur the check on the privacy
    // link.
    const int clicks = Clicks();
    topBar->privacy();
    EXPECT_EQ(Clicks(), clicks) << "the privacy link does not click";
    // The whole list is compared, so the order of the calls matters and a link opened twice would
    // fail. The space in the publisher name comes out as %20.
    EXPECT_EQ(Application::OpenedUrls(),
              (std::vector<std::string>{"market://details?id=com.example.bus", "market://search?q=pub:Example%20Games",
                                        "https://example.com/privacy"}));
    // Checked before the press, so that the flag seen afterwards can only come from OnExitButton.
    EXPECT_FALSE(Application::QuitRequested());
    menu->OnExitButton();
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(MenuScreensTest, SettingsButtonTogglesThePanelInPlace)
{
    BootMenu();
    menu->OnSettingsButton();
    EXPECT_TRUE(settings->object().activeSelf());
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::MAIN_MENU);
    menu->OnSettingsButton();
    EXPECT_FALSE(settings->object().activeSelf());
}

struct ConsentCase {
    int stored;  // -1: absent
    bool panelStays;
};
class ConsentPanelTest : public MenuScreensTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(ConsentPanelTest, HiddenOnTheFirstFrameOnlyAfterConsent)
{
    const auto c = GetParam();
    BootMenu([&] {
        // For -1 nothing is written, which leaves the key absent instead of storing a negative
        // number.
        if (c.stored >= 0) Preferences::SetInt("GDPR", c.stored);
    });
    EXPECT_EQ(consent->activeSelf(), c.panelStays);
}

// Only the value 1 counts as consent. The case 2 is there to catch a test for "not zero", which
// would wrongly hide the panel.
INSTANTIATE_TEST_SUITE_P(Stored, ConsentPanelTest,
                         ::testing::Values(ConsentCase{-1, true}, ConsentCase{0, true}, ConsentCase{1, false},
                                           ConsentCase{2, true}));

TEST_F(MenuScreensTest, ModeSelectionCountsItsVisitsAndRoutesByMode)
{
    BootMenu();
    // The counter runs through seven values, 0 to 6: the first visit makes it 1, the sixth 6, the
    // seventh wraps to 0 and the eighth starts again at 1.
    const int expected[] = {1, 2, 3, 4, 5, 6, 0, 1};
    for (int visit : expected) {
        ui().Show(SCREEN_NAME::MODE_SELECTION);
        ASSERT_EQ(gm().interstitialAdCounter, visit);
        // Leaving the screen between rounds makes the next Show a new visit.
        ui().Show(SCREEN_NAME::MAIN_MENU);
    }
    ui().Show(SCREEN_NAME::MODE_SELECTION);
    mode->OnMissionButton();
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::LEVEL_SELECTION);
    EXPECT_EQ(gm().GameMode, GAME_MODE::LEVELS);
    ui().Show(SCREEN_NAME::MODE_SELECTION);
    mode->OnBackButton();
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::SELECTION_MENU);
    ui().Show(SCREEN_NAME::MODE_SELECTION);
    const int clicks = Clicks();
    // The loading panel of this scene is a plain UIScreen, so showing it starts no scene load and
    // the test stays in the menu.
    mode->OnFreeRideButton();
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::LOADING);
    EXPECT_EQ(gm().GameMode, GAME_MODE::FREE_RIDE);
    EXPECT_EQ(Clicks(), clicks + 1);
}

TEST_F(MenuScreensTest, TopBarReadsTheStarTotalWhenEnabledOnly)
{
    // Stored before the menu scene loads, so the bar finds 17 when it is first enabled.
    BootMenu([] { Preferences::SetInt(AppConstants::TOTAL_STARS, 17); });
    EXPECT_EQ(topBar->stars->text, "17");
    Preferences::SetInt(AppConstants::TOTAL_STARS, 20);
    Frames(2);
    EXPECT_EQ(topBar->stars->text, "17") << "no refresh while it stays up";
    // The bar is a child of the main menu panel, so hiding and showing that panel enables the bar
    // again, and it then reads the 20.
    ui().Show(SCREEN_NAME::MODE_SELECTION);
    ui().Show(SCREEN_NAME::MAIN_MENU);
    EXPECT_EQ(topBar->stars->text, "20");
}

TEST_F(MenuScreensTest, SoundSwitchFlipsOnEveryPressMusicTwiceLeavesAudioPlaying)
{
    BootMenu();
    menu->OnSettingsButton();
    // Sound is on at the start, so the first press turns it off. Three presses show that the
    // switch goes on flipping and does not act just once.
    const bool expectedSound[] = {false, true, false};
    for (bool on : expectedSound) {
        settings->OnSoundIndicatorButton();
        EXPECT_EQ(gm().isSound, on);
        EXPECT_EQ(settings->Sound->isOn(), on);
    }
    // The sound is still off from the loop above, yet the second press resumes the audio: pausing
    // belongs to the music switch alone.
    settings->OnMusicIndicatorButton();
    EXPECT_TRUE(Audio::IsPaused());
    EXPECT_FALSE(settings->Music->isOn());
    settings->OnMusicIndicatorButton();
    EXPECT_FALSE(Audio::IsPaused());
    EXPECT_TRUE(settings->Music->isOn());
}

TEST_F(MenuScreensTest, SoundOffSilencesTheEffectsButNotTheMusic)
{
    BootMenu();
    menu->OnSettingsButton();
    AudioSource& effect = scene().CreateObject("Horn").AddComponent<AudioSource>();
    effect.clip = "horn";
    AudioSource& music = scene().CreateObject("Tune").AddComponent<AudioSource>();
    music.clip = "tune";
    // This flag exempts the source from the sound switch; without it the tune would fall silent
    // like the horn.
    music.music = true;
    struct Press {
        bool soundOn;
        int clicksHeard;  // the switch's own click, played before it acts
    };
    // The click is played under the old state. The first press starts with sound on, so its click
    // is heard before the sound goes off; the second starts with sound off, so it is silent
    // although it turns the sound on; the third repeats the first.
    for (const Press p : {Press{false, 1}, Press{true, 0}, Press{false, 1}}) {
        SCOPED_TRACE(p.soundOn ? "sound on" : "sound off");
        const int clicks = Clicks(), horns = Audio::PlayCount("horn"), tunes = Audio::PlayCount("tune");
        settings->OnSoundIndicatorButton();
        EXPECT_EQ(Clicks() - clicks, p.clicksHeard);
        // Both sources play after the switch has acted, so they meet the new state, while the
        // click above met the old one.
        effect.Play();
        music.Play();
        EXPECT_EQ(Audio::PlayCount("horn") - horns, p.soundOn ? 1 : 0);
        EXPECT_EQ(Audio::PlayCount("tune") - tunes, 1) << "the music has its own switch";
        EXPECT_FALSE(Audio::IsPaused());
    }
    // The last press of the table left the sound off, which this check relies on.
    const int clicks = Clicks();
    gm().PlayButtonSound();
    EXPECT_EQ(Clicks(), clicks) << "no button clicks while the sound is off";
}

TEST_F(MenuScreensTest, ChoicesMarkOneButtonAndReachGameManager)
{
    BootMenu();
    menu->OnSettingsButton();
    // The panel needs a frame after it opens; then choice 1 is marked in both rows.
    Frames(1);
    EXPECT_TRUE(Mark(settings->ControlIndicater, 1));
    EXPECT_TRUE(Mark(settings->ModeIndicater, 1));
    const int clicks = Clicks();
    // Different numbers for the two rows, 3 and 2, so a handler that wrote to the wrong row or
    // field would show.
    settings->OnControlsIndicatorButton(3);
    settings->OnModeIndicatorButton(2);
    EXPECT_EQ(Clicks(), clicks + 2);
    EXPECT_EQ(gm().controlsType, 3);
    EXPECT_EQ(gm().mode, 2);
    EXPECT_FALSE(Mark(settings->ControlIndicater, 1));
    EXPECT_TRUE(Mark(settings->ControlIndicater, 3));
    EXPECT_TRUE(Mark(settings->ModeIndicater, 2));
    EXPECT_FALSE(Mark(settings->ModeIndicater, 1));
    // Outside 1..3 touches no mark but is still stored.
    settings->OnControlsIndicatorButton(7);
    EXPECT_EQ(gm().controlsType, 7);
    EXPECT_TRUE(Mark(settings->ControlIndicater, 3));
    // Back only asks the manager for the main menu, and the panel is not one of its screens, so it
    // stays up. OnMenuButton is the one that hides it.
    settings->OnBackButton();
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::MAIN_MENU);
    EXPECT_TRUE(settings->object().activeSelf()) << "back leaves the panel as it is";
    settings->OnMenuButton();
    EXPECT_FALSE(settings->object().activeSelf());
}

TEST_F(MenuScreensTest, AfterASceneReloadThePanelMarksSchemeOneButKeepsTheChoice)
{
    BootMenu();
    menu->OnSettingsButton();
    Frames(1);
    settings->OnControlsIndicatorButton(3);
    // The builder runs again and points menu and settings at new objects. The choice is kept in
    // GameManager and survives, while the new panel marks 1 without looking at it.
    SceneManager::Load(1);
    Frames(2);
    menu->OnSettingsButton();
    Frames(1);
    EXPECT_TRUE(Mark(settings->ControlIndicater, 1));
    EXPECT_FALSE(Mark(settings->ControlIndicater, 3));
    EXPECT_EQ(gm().controlsType, 3);
}

// --- Loading screen ---

struct ProgressCase {
    float progress;
    const char* label;
    float fill;
};
class LoadingLabelTest : public ::testing::TestWithParam<ProgressCase> {};

// Both values are the progress plus 0.1, but only the bar is capped: at 1.0 the label reads 110 %
// while the fill stays 1.0. At 0.225 the sum is 0.325, which the bar keeps and the label shows as
// 32, not 33.
TEST_P(LoadingLabelTest, RunsATenthAheadOfTheLoad)
{
    const auto c = GetParam();
    EXPECT_EQ(LoadingScreen::PercentageText(c.progress), c.label);
    EXPECT_FLOAT_EQ(LoadingScreen::BarFill(c.progress), c.fill);
}

INSTANTIATE_TEST_SUITE_P(Progress, LoadingLabelTest,
                         ::testing::Values(ProgressCase{0.0f, "10 %", 0.1f}, ProgressCase{0.5f, "60 %", 0.6f},
                                           ProgressCase{0.9f, "100 %", 1.0f}, ProgressCase{1.0f, "110 %", 1.0f},
                                           ProgressCase{0.225f, "32 %", 0.325f}));

class LoadingScreenTest : public GameFixture {
protected:
    LoadingScreen* loading = nullptr;
    // Starts in the loading scene itself, index 1, with a bare scene 2 as the place to go. The bar
    // at 0.25 and the label "-" are markers: as long as they are unchanged, the screen has not
    // written any progress.
    void BootLoading(const std::string& sceneName)
    {
        Boot({[](Scene& s) { AddGameManager(s); },
              [this, sceneName](Scene& s) {
                  AddGameManager(s);
                  SceneObject& canvas = s.CreateObject("Canvas");
                  auto& m = canvas.AddComponent<UIManager>();
                  SceneObject& panel = s.CreateObject("Loading", &canvas);
                  loading = &panel.AddComponent<LoadingScreen>();
                  loading->Name = SCREEN_NAME::LOADING;
                  loading->sceneName = sceneName;
                  auto& bar = s.CreateObject("Bar", &panel).AddComponent<Image>();
                  bar.SetFillAmount(0.25f);
                  loading->loadingBar = &bar;
                  auto& label = s.CreateObject("Percentage", &panel).AddComponent<Text>();
                  label.text = "-";
                  loading->loadingPercentageText = &label;
                  panel.SetActive(false);
                  m.UI_LIST = {loading};
              },
              [](Scene& s) { AddGameManager(s); }},
             1);
        Frames(1);
    }
};

TEST_F(LoadingScreenTest, WaitsTwoSecondsOfGameTimeThenLoadsWithTheStatusSet)
{
    BootLoading("Scene2");
    GameManager::UI->Show(SCREEN_NAME::LOADING);
    // The status is set as soon as the screen is shown, before the wait or the load.
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::GAME_PLAY);
    Time::scale = 0;
    Frames(20);
    EXPECT_EQ(loading->loadingPercentageText->text, "-") << "frozen time never starts the load";
    Time::scale = 1;
    // Frames of 0.25 s: the wait ends on the 8th frame after time runs again, the load then takes
    // nine more and holds the tenth, and the last label drawn before the switch is the full bar.
    std::vector<std::string> labels;
    std::vector<float> fills;
    DrawWatcher watcher;
    // Samples what is on the screen at each draw, as the last label is gone once the scene has
    // switched. Draws without a live, visible loading screen are skipped.
    watcher.draw = [&](Scene&) {
        if (loading && loading->IsAlive() && loading->object().activeSelf()) {
            labels.push_back(loading->loadingPercentageText->text);
            fills.push_back(loading->loadingBar->fillAmount());
        }
    };
    engine->SetFrontEnd(&watcher);
    const int frames = FramesUntil([] { return SceneManager::GetActiveScene().buildIndex == 2; }, 0.25f, 40);
    // The watcher is a local variable, so the engine must let go of it before the test ends.
    engine->SetFrontEnd(nullptr);
    loading = nullptr;
    // Eight frames of 0.25 s make the two seconds, and ten more belong to the load: 8 + 10 = 18.
    EXPECT_EQ(frames, 18);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "-");
    EXPECT_EQ(labels.back(), "100 %");
    EXPECT_FLOAT_EQ(fills.back(), 1.0f);
    // Half progress was drawn on the way, so the label moves with the load and does not jump to
    // the end.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "60 %"), labels.end());
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::GAME_PLAY);
}

TEST_F(LoadingScreenTest, AnUnknownSceneLeavesTheScreenAsItWas)
{
    BootLoading("NoSuchScene");
    GameManager::UI->Show(SCREEN_NAME::LOADING);
    // Capture starts before the frames in which the load is tried, so finding the scene name in
    // the log proves that the attempt was made and the wait did run out.
    Log::Capture log;
    Frames(20);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    EXPECT_EQ(loading->loadingPercentageText->text, "-");
    EXPECT_FLOAT_EQ(loading->loadingBar->fillAmount(), 0.25f);
    EXPECT_TRUE(log.Contains("NoSuchScene"));
}

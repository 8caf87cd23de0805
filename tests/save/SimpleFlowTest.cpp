// The simple menu flow's behaviours on small fixture scenes: how each scene of the flow starts, the
// picker's paging, the level grid's locks and clicks, the loading bars, the back key and the main
// menu's handlers. The real scenes are driven by the scenario scripts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/BuildSettings.h"
#include "platform/DataFolder.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Ui.h"
#include "save/FlowScene.h"
#include "save/GMF_LevelSelection.h"
#include "save/GMF_LoadSaved.h"
#include "save/GMF_MainMenu.h"
#include "save/GMF_PlayerSelection.h"
#include "save/GMF_SaveData.h"
#include "save/GMF_SplashScreen.h"
#include "save/Loading.h"
#include "support/DataFolderFixture.h"
#include "support/GameFixture.h"

using engine::Log;
using engine::Scene;
using engine::SceneObject;

namespace {

// Counted in the log to tell a reset forced by an edited file from an ordinary load, which must
// not print it.
constexpr const char* kResetLine = "Save file modification detected, Resetting your progress !";
using Builder = std::function<void(Scene&)>;

// Joins the booted game with a save folder that belongs to one test, so scene start-up code can
// read and write progress for real. Tests follow one order: write the save file if one is needed,
// call BootFlow, run a frame so the scene starts, then look at its components.
class FlowFixture : public GameFixture {
public:
    // Public because the scene builders below are free functions and cannot use what only a
    // fixture member may reach.
    static void AddGame(Scene& s) { AddGameManager(s); }

protected:
    TempDataFolder folder;

    void SetUp() override
    {
        GameFixture::SetUp();
        folder.Make();
        // The progress record is static and outlives a test, so it goes back to a new game's
        // values here; otherwise the last test's level would leak into this one.
        GMF_SaveData::Instance = GMF_SaveData();
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        // The back key test presses its key and never lets go, so the static input state has to be
        // cleared before the next test.
        engine::Input::Reset();
    }

    // The flow's five scene names; the scene under test is built by its builder, the others hold
    // only the game-state object.
    void BootFlow(Scenes first, const Builder& build)
    {
        // Scenes are listed in enum order, so a scene's value is also its place in the list and
        // the cast of first picks the right starting entry. This needs the enum to run from 0 to
        // GamePlay without gaps. The builder itself is copied, but whatever it captured by
        // reference must live as long as scenes can be built.
        std::vector<engine::SceneEntry> list;
        for (int i = 0; i <= static_cast<int>(Scenes::GamePlay); ++i) {
            const auto value = static_cast<Scenes>(i);
            list.push_back({std::string(ToString(value)),
                            value == first ? build : Builder([](Scene& s) { AddGameManager(s); })});
        }
        BootList(std::move(list), static_cast<int>(first));
    }
    std::string SceneName() { return scene().name(); }

    // Goes through SaveProgress so the file carries a valid digest, then puts the record in memory
    // back to defaults. After that the level exists only on disk, and a test that sees it knows
    // the file was loaded.
    static void SaveWithLevel(int level)
    {
        GMF_SaveData::Instance = GMF_SaveData(false, level, 0);
        ASSERT_TRUE(GMF_LoadSaved::SaveProgress());
        GMF_SaveData::Instance = GMF_SaveData();
    }
};

engine::Button& AddButton(Scene& s, const std::string& name, SceneObject* parent = nullptr)
{
    return s.CreateObject(name, parent).AddComponent<engine::Button>();
}

// Returns the bar and hands the screen back through the out parameter. The screen starts inactive,
// so a test that finds it shown knows the loader switched it on.
engine::Slider& AddLoadingScreen(Scene& s, engine::Handle<SceneObject>& screen)
{
    SceneObject& o = s.CreateObject("LoadingScreen");
    auto& bar = s.CreateObject("Bar", &o).AddComponent<engine::Slider>();
    o.SetActive(false);
    screen = &o;
    return bar;
}

// --- Picker fixture: n entries whose bars read 0.1 * (entry + 1), 0.2 * ..., 0.3 * ..., 0.4 * ... ---

struct PickerParts {
    // Empty until a picker scene has been built. The background load test relies on that to know
    // whether it has a picker to press.
    engine::Handle<GMF_PlayerSelection> picker;
};

// The entry count is copied into the builder but parts is held by reference, because the builder
// runs later and fills it then. The caller's parts must outlive the scene's construction.
Builder PickerScene(int entries, PickerParts& parts)
{
    return [entries, &parts](Scene& s) {
        FlowFixture::AddGame(s);
        SceneObject& canvas = s.CreateObject("Canvas");
        auto& picker = canvas.AddComponent<GMF_PlayerSelection>();
        picker.nextScene = Scenes::LevelSelection;
        picker.previousScene = Scenes::MainMenu;
        for (int i = 0; i < entries; ++i) {
            // Factor for one entry's four values, which all differ, so a bar wired to the wrong
            // attribute fails the test. Index 0 gets 0.1, 0.2, 0.05 and 0.15; index 2 has k = 3
            // and gets 0.3, 0.6, 0.15 and 0.45. Five entries is the limit before the largest value
            // would pass a full bar.
            const float k = static_cast<float>(i + 1);
            picker.playerAttributeObj.push_back({nullptr, 0.1f * k, 0.2f * k, 0.05f * k, 0.15f * k});
        }
        picker.leftNavButton = &AddButton(s, "Left", &canvas);
        // Nothing lies left of index 0, so the scene starts with this button hidden. The paging
        // case whose first press is a refused 'L' expects to find it still hidden.
        picker.leftNavButton->object().SetActive(false);
        picker.rightNavButton = &AddButton(s, "Right", &canvas);
        // Half full is a torque reading that none of the one to four entries used here has (0.1 to
        // 0.4), so an untouched torque bar cannot be mistaken for a filled one.
        for (auto* bar : {&picker.torque, &picker.acceleration, &picker.handling, &picker.offRoad}) {
            *bar = &s.CreateObject("Bar", &canvas).AddComponent<engine::Image>();
            (*bar)->SetFillAmount(0.5f);  // as the scene gives them
        }
        picker.loadingSlider = &AddLoadingScreen(s, picker.loadingScreen);
        parts.picker = &picker;
    };
}

// Keeps the order of the lines, so the paging test can compare both which messages were logged and
// their sequence. Warnings and errors are dropped and do not affect that comparison.
std::vector<std::string> InfoLines(const Log::Capture& log)
{
    std::vector<std::string> out;
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Info) out.push_back(line.text);
    return out;
}

// --- Level grid fixture: ten buttons "1".."10" under "Levels" ---

struct GridSetup {
    // Tests set these fields with designated initialisers, which must follow the declaration
    // order; moving a field breaks those calls. The defaults describe an unlocked grid with a
    // single playable level.
    bool locked = false;
    int playableLevels = 1;
    bool useNextButton = false;
};

// Copies the setup but keeps a reference to the handle, which is filled when the scene is built.
// The handle must outlive that moment, and is only worth reading after it.
Builder GridScene(GridSetup setup, engine::Handle<GMF_LevelSelection>& out)
{
    return [setup, &out](Scene& s) {
        FlowFixture::AddGame(s);
        SceneObject& canvas = s.CreateObject("Canvas");
        auto& click = canvas.AddComponent<engine::AudioSource>();
        click.clip = "level-click";
        auto& grid = canvas.AddComponent<GMF_LevelSelection>();
        grid.nextScene = Scenes::GamePlay;
        grid.previousScene = Scenes::PlayerSelection;
        grid.locked = setup.locked;
        grid.playableLevels = setup.playableLevels;
        grid.useNextButton = setup.useNextButton;
        grid.buttonClick = &click;
        SceneObject& levels = s.CreateObject("Levels", &canvas);
        // Each button is named after its level number, which is what LevelButton uses to build the
        // path it searches for.
        for (int i = 1; i <= 10; ++i) AddButton(s, std::to_string(i), &levels);
        grid.levelsObject = &levels;
        grid.nextButton = &AddButton(s, "Next", &canvas).object();
        grid.loadingSlider = &AddLoadingScreen(s, grid.loadingScreen);
        out = &grid;
    };
}

// Gives null when the path or the button is not there. The tests use the result unchecked, so they
// call it only once a frame has run on a grid scene and only for levels 1 to 10.
engine::Button* LevelButton(Scene& s, int level)
{
    SceneObject* o = s.Find("Canvas/Levels/" + std::to_string(level));
    return o ? o->GetComponent<engine::Button>() : nullptr;
}

}  // namespace

// --- Scene start-up ---

struct StartCase {
    const char* name;
    Scenes scene;
};
class FlowStartUpTest : public FlowFixture, public ::testing::WithParamInterface<StartCase> {};

// A scene of the flow never inherits a frozen or silenced game, nor progress changed only in memory.
TEST_P(FlowStartUpTest, UnfreezesUnmutesAndReloadsTheSaveFile)
{
    // Three different levels keep the sources apart: 3 is in the file, 9 is put in memory further
    // down, and 1 is a new game's value. Only a real reload at scene start can give 3.
    SaveWithLevel(3);
    engine::Handle<GMF_LevelSelection> grid;
    PickerParts parts;
    const Builder build = [&](Scene& s) {
        switch (GetParam().scene) {
        case Scenes::SplashScreen: {
            FlowFixture::AddGame(s);
            auto& splash = s.CreateObject("Splash").AddComponent<GMF_SplashScreen>();
            splash.nextScene = Scenes::MainMenu;
            // Far longer than the single frame this test runs, so the splash is still the current
            // scene when the checks are made.
            splash.waitTime = 5;
            break;
        }
        case Scenes::MainMenu:
            FlowFixture::AddGame(s);
            s.CreateObject("Menu").AddComponent<GMF_MainMenu>();
            break;
        case Scenes::PlayerSelection: PickerScene(3, parts)(s); break;
        default: GridScene({}, grid)(s); break;
        }
    };
    BootFlow(GetParam().scene, build);
    // The state is spoiled after booting but before the first frame, so whatever repairs it has to
    // be the scene's own start and not the boot.
    engine::Time::scale = 0;
    engine::Audio::SetPaused(true);
    GMF_SaveData::Instance.Level = 9;  // changed and never saved
    Frames(1);
    EXPECT_EQ(engine::Time::scale, 1.0f);
    EXPECT_FALSE(engine::Audio::IsPaused());
    EXPECT_EQ(GMF_SaveData::Instance.Level, 3);
    EXPECT_EQ(SceneName(), ToString(GetParam().scene));
}

INSTANTIATE_TEST_SUITE_P(Scenes, FlowStartUpTest,
                         ::testing::Values(StartCase{"Splash", Scenes::SplashScreen}, StartCase{"MainMenu", Scenes::MainMenu},
                                           StartCase{"Picker", Scenes::PlayerSelection},
                                           StartCase{"Grid", Scenes::LevelSelection}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Splash screen ---

namespace {
Builder SplashScene()
{
    return [](Scene& s) {
        FlowFixture::AddGame(s);
        auto& splash = s.CreateObject("Splash").AddComponent<GMF_SplashScreen>();
        splash.nextScene = Scenes::MainMenu;
        splash.waitTime = 1.0f;
    };
}
}  // namespace

// Booting alone must not touch the save file; the first frame, in which the splash starts, creates
// it.
TEST_F(FlowFixture, SplashCreatesTheSaveFileWhileItWaitsThenMovesOn)
{
    Log::Capture log;
    BootFlow(Scenes::SplashScreen, SplashScene());
    EXPECT_FALSE(engine::DataFolder::Exists(GMF_LoadSaved::kFileName));
    Frames(1, 0.25f);
    EXPECT_TRUE(engine::DataFolder::Exists(GMF_LoadSaved::kFileName));
    EXPECT_EQ(log.Count("New Game Creation Successful --> " + (folder.root / "SavedData.json").string()), 1);
    // Quarter seconds add up exactly in binary, so rounding cannot shift the result. After four
    // frames in all the splash must still be showing, and after six the menu must have taken over,
    // which leaves room between the end of the wait and the switch.
    Frames(3, 0.25f);
    EXPECT_EQ(SceneName(), "SplashScreen") << "a second of game time has not passed";
    Frames(2, 0.25f);
    EXPECT_EQ(SceneName(), "MainMenu");
}

TEST_F(FlowFixture, AnEditedSaveFileAtTheSplashResetsAndTheFlowGoesOn)
{
    SaveWithLevel(6);
    std::string text = *engine::DataFolder::Read(GMF_LoadSaved::kFileName);
    // Relies on the writer's spacing and on a one-digit level. The searched text is exactly 10
    // characters long, the count replaced below, and the new text has the same length, so the rest
    // of the file is unchanged.
    const size_t at = text.find("\"Level\": 6");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 10, "\"Level\": 9");  // more levels than were earned, digest left alone
    ASSERT_TRUE(engine::DataFolder::Write(GMF_LoadSaved::kFileName, text));

    Log::Capture log;
    BootFlow(Scenes::SplashScreen, SplashScene());
    Frames(1, 0.25f);
    EXPECT_EQ(log.Count(kResetLine), 1);
    EXPECT_EQ(GMF_SaveData::Instance.Level, 1);
    // Loads a second time from a clean record. The total of reset lines has to stay at one, which
    // shows that the first load left a file whose digest matches.
    GMF_SaveData::Instance = GMF_SaveData();
    GMF_LoadSaved::LoadProgress();
    EXPECT_EQ(GMF_SaveData::Instance.Level, 1) << "the file was rewritten with a new game";
    EXPECT_EQ(log.Count(kResetLine), 1) << "and the rewritten file is sound";
    EXPECT_GE(FramesUntil([&] { return SceneName() == "MainMenu"; }, 0.25f, 8), 1);
}

// --- Vehicle picker: paging ---

struct Step {
    // One press and the complete state expected after it. Steps build on each other, so a step's
    // index is the starting point of the next one.
    char press;  // 'L' or 'R'
    int index;   // shown afterwards
    bool leftShown;
    bool rightShown;
    std::vector<std::string> logged;  // empty: the press did nothing
};
struct PagingCase {
    const char* name;
    int entries;
    std::vector<Step> steps;
};
class PickerPagingTest : public FlowFixture, public ::testing::WithParamInterface<PagingCase> {};

// Calls the paging methods directly and checks straight after each call, with no frame in between,
// so paging has to take effect inside the call itself.
TEST_P(PickerPagingTest, StepsShowHideAndFill)
{
    PickerParts parts;
    BootFlow(Scenes::PlayerSelection, PickerScene(GetParam().entries, parts));
    Frames(1);
    GMF_PlayerSelection& picker = *parts.picker;
    // Carries the last torque that was really filled in. It changes only when a press shows an
    // existing entry, so after a refused press the bar is compared with its earlier value. In the
    // three-entry case it runs 0.5, 0.2, 0.3, 0.3, 0.2, 0.1.
    float expectedTorque = 0.5f;  // what the scene gave the bars
    int n = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(++n) + " " + step.press);
        Log::Capture log;
        step.press == 'L' ? picker.LeftNav() : picker.RightNav();
        EXPECT_EQ(picker.ShownIndex(), step.index);
        EXPECT_EQ(picker.leftNavButton->object().activeSelf(), step.leftShown);
        EXPECT_EQ(picker.rightNavButton->object().activeSelf(), step.rightShown);
        EXPECT_EQ(InfoLines(log), step.logged);
        // A press fills the bars only if it logged something and landed on an entry that exists.
        // With one entry, 'R' logs and moves to index 1, but 1 is not below 1, so the bars must
        // still read 0.5.
        const bool filled = !step.logged.empty() && step.index < GetParam().entries;
        if (filled) expectedTorque = picker.playerAttributeObj[static_cast<size_t>(step.index)].torqueV;
        EXPECT_FLOAT_EQ(picker.torque->fillAmount(), expectedTorque);
        if (filled) {
            const auto& a = picker.playerAttributeObj[static_cast<size_t>(step.index)];
            EXPECT_FLOAT_EQ(picker.acceleration->fillAmount(), a.accelerationV);
            EXPECT_FLOAT_EQ(picker.handling->fillAmount(), a.handlingV);
            EXPECT_FLOAT_EQ(picker.offRoad->fillAmount(), a.offRoadV);
        }
    }
}

// The right button is expected hidden exactly when the index is the last entry: 2 of three, or 1
// of two. With four entries the last is 3, which paging does not reach, and with one entry index 1
// is already beyond the last, so in both cases it stays visible.
INSTANTIATE_TEST_SUITE_P(
    Lists, PickerPagingTest,
    ::testing::Values(
        PagingCase{"Three", 3,
                   {{'L', 0, false, true, {}},
                    {'R', 1, true, true, {"right", "Nav1"}},
                    {'R', 2, true, false, {"right", "Nav2"}},
                    {'R', 2, true, false, {}},
                    {'L', 1, true, true, {"left", "Nav1"}},
                    {'L', 0, false, true, {"left", "Nav0"}}}},
        PagingCase{"Two", 2, {{'R', 1, true, false, {"right", "Nav1"}}, {'L', 0, false, true, {"left", "Nav0"}}}},
        // Paging stops at index 2 whatever the length: the right button stays up there, doing nothing.
        PagingCase{"Four", 4,
                   {{'R', 1, true, true, {"right", "Nav1"}},
                    {'R', 2, true, true, {"right", "Nav2"}},
                    {'R', 2, true, true, {}}}},
        // One entry: paging right finds no entry to show and leaves the bars as they are.
        PagingCase{"One", 1, {{'R', 1, true, true, {"right", "Nav1"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Loading bars ---

struct BarCase {
    float progress;
    float shown;
};
class LoadingBarRuleTest : public ::testing::TestWithParam<BarCase> {};

// Drives the bar rule with a hand-made load and slider, so no scene or real loading time is
// involved.
TEST_P(LoadingBarRuleTest, FullFromNinetyPercent)
{
    engine::LoadOperation load;
    load.progress = GetParam().progress;
    engine::Slider bar;
    flow::FollowLoad(&bar, &load);
    EXPECT_FLOAT_EQ(bar.value(), GetParam().shown);
    flow::FollowLoad(&bar, nullptr);  // no load held: the bar stays
    EXPECT_FLOAT_EQ(bar.value(), GetParam().shown);
}

// 0.89 and 0.9 sit on either side of the threshold and show that 0.9 itself already counts as
// full.
INSTANTIATE_TEST_SUITE_P(Progress, LoadingBarRuleTest,
                         ::testing::Values(BarCase{0.0f, 0.0f}, BarCase{0.5f, 0.5f}, BarCase{0.89f, 0.89f},
                                           BarCase{0.9f, 1.0f}, BarCase{0.95f, 1.0f}, BarCase{1.0f, 1.0f}));

namespace {
// Notes the bar after every frame's updates, up to the frame of the switch itself.
class BarRecorder : public engine::Behaviour {
public:
    engine::Handle<engine::Slider> bar;
    // Points at a vector owned by the test, which must outlive the scene. Only the bar is checked
    // before use, so this has to be set whenever the bar is.
    std::vector<float>* shown = nullptr;
    void OnLateUpdate() override
    {
        if (engine::Slider* b = bar.Get()) shown->push_back(b->value());
    }
};
}  // namespace

// The scene named in from only decides where the loader is placed. The loading component has no
// scene of its own in the flow, so its case borrows the main menu's slot.
struct LoadCase {
    const char* name;
    Scenes from;
    const char* reaches;
};
class BackgroundLoadTest : public FlowFixture, public ::testing::WithParamInterface<LoadCase> {};

// Each loader shows its loading screen, and its bar follows the load to full before the switch.
TEST_P(BackgroundLoadTest, ShowsTheScreenAndFillsTheBarUntilTheSwitch)
{
    PickerParts parts;
    engine::Handle<GMF_LevelSelection> grid;
    engine::Handle<engine::Slider> bar;
    engine::Handle<SceneObject> screen;
    std::vector<float> shown;
    const Builder build = [&](Scene& s) {
        if (GetParam().from == Scenes::PlayerSelection) {
            PickerScene(3, parts)(s);
            bar = parts.picker->loadingSlider;
            screen = parts.picker->loadingScreen;
        } else if (GetParam().from == Scenes::LevelSelection) {
            // The default setup allows only level 1, so more levels are made playable to let the
            // click on button 2 go through.
            GridScene({.playableLevels = 10}, grid)(s);
            bar = grid->loadingSlider;
            screen = grid->loadingScreen;
        } else {
            FlowFixture::AddGame(s);
            SceneObject& o = s.CreateObject("Loading");
            bar = &s.CreateObject("Bar", &o).AddComponent<engine::Slider>();
            o.AddComponent<Loading>().loadingSlider = bar;
            screen = &o;
        }
        auto& recorder = s.CreateObject("Recorder").AddComponent<BarRecorder>();
        recorder.bar = bar;
        recorder.shown = &shown;
    };
    BootFlow(GetParam().from, build);
    Frames(1);
    // Only the builder that ran has filled its handle, so at most one of these two presses
    // happens. The loading component needs neither, as it starts its load by itself.
    if (parts.picker) parts.picker->NextButton();
    if (grid) LevelButton(scene(), 2)->Click();
    EXPECT_TRUE(screen->activeInHierarchy());

    // Drops the readings taken before the load was requested, so the checks below cover the load
    // alone.
    shown.clear();
    for (int i = 0; i < 30 && SceneName() == ToString(GetParam().from); ++i) Frames(1, 1.0f / 64);
    EXPECT_EQ(SceneName(), GetParam().reaches);
    // Stops the test here if too little was recorded, because back() on an empty vector is
    // undefined. Several readings are also needed for the rising order below to mean anything.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_FLOAT_EQ(shown.back(), 1.0f);
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i], shown[i - 1]);
        EXPECT_FALSE(shown[i] >= 0.9f && shown[i] < 1.0f) << "from 0.9 the bar shows full, got " << shown[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, BackgroundLoadTest,
    ::testing::Values(LoadCase{"PickerNext", Scenes::PlayerSelection, "LevelSelection"},
                      LoadCase{"GridLevel", Scenes::LevelSelection, "GamePlay"},
                      LoadCase{"LoadingScreen", Scenes::MainMenu, "GamePlay"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Level grid ---

struct LockCase {
    // The expected count is playableLevels when unlocked, and the smaller of saveLevel and
    // playableLevels when locked, never more than the ten buttons that exist. Locked with save 5
    // and playable 3 gives 3; locked with 40 and 40 gives 10.
    const char* name;
    bool locked;
    int saveLevel;
    int playableLevels;
    int enabled;  // buttons "1".."enabled" interactable, the rest not
};
class LevelLockTest : public FlowFixture, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LevelLockTest, EnablesThePlayableAndUnlockedLevels)
{
    const LockCase c = GetParam();
    // The file has to be written before booting, because the scene reloads progress from it when
    // it starts.
    SaveWithLevel(c.saveLevel);
    engine::Handle<GMF_LevelSelection> grid;
    BootFlow(Scenes::LevelSelection, GridScene({.locked = c.locked, .playableLevels = c.playableLevels}, grid));
    Frames(1);
    for (int level = 1; level <= 10; ++level)
        EXPECT_EQ(LevelButton(scene(), level)->interactable, level <= c.enabled) << "button " << level;
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelLockTest,
                         ::testing::Values(LockCase{"Defaults", false, 1, 1, 1},
                                           LockCase{"LockedNewSave", true, 1, 10, 1},
                                           LockCase{"LockedSaveAbovePlayable", true, 5, 3, 3},
                                           LockCase{"LockedPlayableAboveSave", true, 5, 10, 5},
                                           LockCase{"UnlockedIgnoresTheSave", false, 5, 3, 3},
                                           LockCase{"UnlockedAll", false, 1, 10, 10},
                                           LockCase{"SaveBeyondTheGrid", true, 40, 40, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
// Records, at the moment a clip starts, what the game had chosen by then.
class OrderProbe : public engine::AudioBackend {
public:
    struct Play {
        std::string clip;
        int currentLevel;
        bool loadingShown;
    };
    std::vector<Play> plays;
    engine::Handle<SceneObject> loadingScreen;
    // Takes its snapshot inside the call that starts the sound, so it shows what the click handler
    // had already done by then. The returned numbers start at 1 and are unique for one probe.
    int Play(const std::string& clip, float, float, bool) override
    {
        SceneObject* screen = loadingScreen.Get();
        plays.push_back({clip, GameManager::Instance().currentLevel, screen && screen->activeSelf()});
        return static_cast<int>(plays.size());
    }
    void Stop(int) override {}
    void SetPaused(bool) override {}
};
}  // namespace

TEST_F(FlowFixture, ALevelClickPlaysThatLevelThenTheClick)
{
    engine::Handle<GMF_LevelSelection> grid;
    BootFlow(Scenes::LevelSelection, GridScene({.playableLevels = 10}, grid));
    Frames(1);
    GameManager& gm = GameManager::Instance();
    // Sets a mode other than the one expected after the click, and the next line confirms the
    // status is not yet GAME_PLAY, so both later checks can only pass if the click changed them.
    gm.GameMode = GAME_MODE::FREE_RIDE;
    ASSERT_EQ(gm.gameStatus, GAME_STATUS::BEGIN);

    OrderProbe probe;
    probe.loadingScreen = grid->loadingScreen;
    engine::Audio::SetBackend(&probe);
    EXPECT_TRUE(LevelButton(scene(), 4)->Click());
    // The probe lives on this function's stack, so it is detached before the first ASSERT, which
    // could return early and leave the audio code with a dangling pointer.
    engine::Audio::SetBackend(nullptr);

    ASSERT_EQ(probe.plays.size(), 1u);
    EXPECT_EQ(probe.plays[0].clip, "level-click");
    EXPECT_EQ(probe.plays[0].currentLevel, 4) << "the level is chosen before the click sounds";
    EXPECT_TRUE(probe.plays[0].loadingShown);
    EXPECT_EQ(gm.currentLevel, 4);
    // The gameplay scene starts a mission only in GAME_PLAY.
    EXPECT_EQ(gm.gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_EQ(gm.GameMode, GAME_MODE::LEVELS);
    EXPECT_GE(FramesUntil([&] { return SceneName() == "GamePlay"; }, 1.0f / 64, 30), 1);
    // The instance is fetched again because each scene of the flow builds its own game-state
    // object; the chosen level has to survive that change.
    EXPECT_EQ(GameManager::Instance().currentLevel, 4);
}

TEST_F(FlowFixture, WithTheNextButtonAClickOnlySelects)
{
    engine::Handle<GMF_LevelSelection> grid;
    BootFlow(Scenes::LevelSelection, GridScene({.playableLevels = 3, .useNextButton = true}, grid));
    GameManager::Instance().currentLevel = 7;
    Frames(1);
    SceneObject& next = *grid->nextButton;
    EXPECT_TRUE(next.activeSelf());

    // Called directly rather than through a button, since the button of a level beyond the
    // playable three would not be interactable. The level is still recorded as 5, but the next
    // button is disabled, and choosing level 2 enables it again.
    grid->PlayLevel(5);  // beyond the playable levels
    EXPECT_EQ(GameManager::Instance().currentLevel, 5);
    EXPECT_FALSE(next.GetComponent<engine::Button>()->interactable);
    grid->PlayLevel(2);
    EXPECT_TRUE(next.GetComponent<engine::Button>()->interactable);
    Frames(20, 1.0f / 64);
    EXPECT_EQ(SceneName(), "LevelSelection") << "a selection loads nothing";
    EXPECT_FALSE(grid->loadingScreen->activeSelf());

    grid->Next();
    EXPECT_GE(FramesUntil([&] { return SceneName() == "GamePlay"; }, 1.0f / 64, 30), 1);
    EXPECT_EQ(GameManager::Instance().currentLevel, 2);
}

// No level is clicked here. The 7 set before the scene starts must come through both the grid's
// start-up and the load, so neither may reset it.
TEST_F(FlowFixture, WithoutTheNextButtonItIsHiddenAndNextLoadsWithTheLevelKept)
{
    engine::Handle<GMF_LevelSelection> grid;
    BootFlow(Scenes::LevelSelection, GridScene({.playableLevels = 10}, grid));
    GameManager::Instance().currentLevel = 7;
    Frames(1);
    EXPECT_FALSE(grid->nextButton->activeSelf());
    grid->Next();
    EXPECT_GE(FramesUntil([&] { return SceneName() == "GamePlay"; }, 1.0f / 64, 30), 1);
    EXPECT_EQ(GameManager::Instance().currentLevel, 7);
}

// --- Back key and the main menu ---

struct BackCase {
    const char* name;
    engine::RuntimePlatform platform;
    Scenes in;
    const char* endsIn;
    // Checked only for the main menu cases; the other scenes have no dialog.
    bool exitDialog;
};
class BackKeyTest : public FlowFixture, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKeyTest, ActsOnlyOnThePhone)
{
    const BackCase c = GetParam();
    engine::Handle<SceneObject> dialog;
    PickerParts parts;
    engine::Handle<GMF_LevelSelection> grid;
    const Builder build = [&](Scene& s) {
        if (c.in == Scenes::MainMenu) {
            FlowFixture::AddGame(s);
            auto& menu = s.CreateObject("Menu").AddComponent<GMF_MainMenu>();
            SceneObject& box = s.CreateObject("ExitDialog");
            box.SetActive(false);
            // Stores the same object in the menu and in the test's own handle, so the test can
            // check the dialog without going through the menu.
            menu.exitDialogBox = dialog = &box;
        } else if (c.in == Scenes::PlayerSelection) {
            PickerScene(3, parts)(s);
        } else {
            GridScene({}, grid)(s);
        }
    };
    BootFlow(c.in, build);
    engine::Application::SetPlatform(c.platform);
    Frames(1);
    engine::Input::SetKey(engine::kBackKey, true);
    // Ten is an even number, so a dialog toggled on every held frame would end up closed and fail
    // the phone case. From the picker or the grid the key leads to one of BootFlow's bare scenes,
    // where no component is left to step back further.
    Frames(10, 1.0f / 64);  // held for many frames
    EXPECT_EQ(SceneName(), c.endsIn);
    if (c.in == Scenes::MainMenu) {
        EXPECT_EQ(dialog->activeSelf(), c.exitDialog);
        EXPECT_FALSE(engine::Application::QuitRequested()) << "the dialog asks first";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, BackKeyTest,
    ::testing::Values(BackCase{"PhoneMenu", engine::RuntimePlatform::Android, Scenes::MainMenu, "MainMenu", true},
                      BackCase{"DesktopMenu", engine::RuntimePlatform::Desktop, Scenes::MainMenu, "MainMenu", false},
                      BackCase{"PhonePicker", engine::RuntimePlatform::Android, Scenes::PlayerSelection, "MainMenu", false},
                      BackCase{"DesktopPicker", engine::RuntimePlatform::Desktop, Scenes::PlayerSelection,
                               "PlayerSelection", false},
                      BackCase{"PhoneGrid", engine::RuntimePlatform::Android, Scenes::LevelSelection, "PlayerSelection",
                               false},
                      BackCase{"DesktopGrid", engine::RuntimePlatform::Desktop, Scenes::LevelSelection,
                               "LevelSelection", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls every handler in one run of the menu, so the order matters: the handler that must do
// nothing comes first, while the URL list and quit flag are still untouched, and Play comes last
// because it leaves the scene.
TEST_F(FlowFixture, MainMenuHandlers)
{
    engine::Handle<GMF_MainMenu> menu;
    BootFlow(Scenes::MainMenu, [&](Scene& s) {
        FlowFixture::AddGame(s);
        auto& m = s.CreateObject("Menu").AddComponent<GMF_MainMenu>();
        m.nextScene = Scenes::PlayerSelection;
        m.applicationId = "com.example.rated";
        for (auto* panel : {&m.helpScreen, &m.exitDialogBox}) {
            SceneObject& o = s.CreateObject("Panel");
            o.SetActive(false);
            *panel = &o;
        }
        menu = &m;
    });
    Frames(1);

    {
        Log::Capture log;
        // Compared as a difference, because the running total may already include earlier sounds.
        const int plays = engine::Audio::TotalPlays();
        menu->MoreGames();
        Frames(2);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_TRUE(engine::Application::OpenedUrls().empty());
        EXPECT_FALSE(engine::Application::QuitRequested());
        EXPECT_EQ(engine::Audio::TotalPlays(), plays);
        EXPECT_FALSE(menu->helpScreen->activeSelf());
        EXPECT_FALSE(menu->exitDialogBox->activeSelf());
        EXPECT_EQ(SceneName(), "MainMenu");
    }

    menu->RateUs();
    // Must hold before the first element is read on the next line; it also shows that one press
    // opens one page.
    ASSERT_EQ(engine::Application::OpenedUrls().size(), 1u);
    EXPECT_EQ(engine::Application::OpenedUrls()[0], engine::BuildSettings::Get().storeWebDetailsUrl + "com.example.rated");

    menu->HelpScreen();
    EXPECT_TRUE(menu->helpScreen->activeSelf());

    // Quitting is only a recorded request, so the scene keeps running and Play can still be tested
    // afterwards.
    menu->Exit();
    EXPECT_TRUE(engine::Application::QuitRequested());

    menu->Play();
    // A single frame is enough here, unlike the picker and the grid, whose background loads need
    // several frames behind a loading screen.
    Frames(1);
    EXPECT_EQ(SceneName(), "PlayerSelection");
}

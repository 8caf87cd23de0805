/*
 * Checks how UIManager switches between panels and what the shared screen buttons do to time, game
 * status and the loaded scene. Three scenes are built in code: an empty one, a menu and a gameplay
 * scene. Their builders fill in the panel pointers, the tests call Show or a button handler, and
 * the panels' active flags, Time::scale and GameManager then tell what happened.
 */
#include <gtest/gtest.h>

#include "platform/SceneManager.h"
#include "support/GameFixture.h"
#include "ui/FrameScreens.h"
#include "ui/UIManager.h"
#include "ui/UIScreen.h"

using namespace engine;

namespace {

// A plain screen that also counts how often it is enabled. The base handler still runs, so the
// panel behaves as a real one does.
class CountingScreen : public UIScreen {
public:
    int enables = 0;
    void OnEnable() override
    {
        UIScreen::OnEnable();
        ++enables;
    }
};

// A pointer stays null until the scene holding its panel has been built: after a start in scene 2,
// menu is null until scene 1 loads.
struct Panels {
    CountingScreen* menu = nullptr;
    CountingScreen* hud = nullptr;
    CountingScreen* pause = nullptr;
    CountingScreen* duplicate = nullptr;
};

// freeze says whether showing the panel stops game time. Panels start hidden unless asked
// otherwise, so Show has something to change.
CountingScreen& AddPanel(Scene& s, SceneObject& parent, const std::string& name, SCREEN_NAME id, bool freeze,
                         bool active = false)
{
    SceneObject& o = s.CreateObject(name, &parent);
    auto& screen = o.AddComponent<CountingScreen>();
    screen.Name = id;
    screen.isTimeScaleSetZero = freeze;
    o.SetActive(active);
    return screen;
}

}  // namespace

class ScreenManagerTest : public GameFixture {
protected:
    Panels panels;
    // scene 0: empty; scene 1: a menu with a manager; scene 2: gameplay panels without MAIN_MENU.
    void BootScenes(int first)
    {
        Boot({[](Scene& s) { AddGameManager(s); },
              [this](Scene& s) {
                  AddGameManager(s);
                  SceneObject& canvas = s.CreateObject("Canvas");
                  auto& m = canvas.AddComponent<UIManager>();
                  panels.menu = &AddPanel(s, canvas, "MainMenu", SCREEN_NAME::MAIN_MENU, false);
                  m.UI_LIST = {panels.menu};
              },
              [this](Scene& s) {
                  AddGameManager(s);
                  SceneObject& canvas = s.CreateObject("Canvas");
                  auto& m = canvas.AddComponent<UIManager>();
                  panels.hud = &AddPanel(s, canvas, "Hud", SCREEN_NAME::GAME_PLAY, false);
                  panels.pause = &AddPanel(s, canvas, "Pause", SCREEN_NAME::PAUSE, true);
                  panels.duplicate = &AddPanel(s, canvas, "Pause2", SCREEN_NAME::PAUSE, false);
                  // Two panels share the name PAUSE, and the order decides which is used. Only the
                  // first freezes time, so Time::scale also gives away a wrong pick.
                  m.UI_LIST = {panels.hud, panels.pause, panels.duplicate};
              }},
             first);
    }
    UIManager& ui() { return *GameManager::UI.Get(); }
};

TEST_F(ScreenManagerTest, MenuSceneShowsTheMainMenuByItselfOthersDoNot)
{
    BootScenes(1);
    Frames(1);
    EXPECT_TRUE(panels.menu->object().activeSelf());
    SceneManager::Load(2);
    Frames(2);
    EXPECT_FALSE(panels.hud->object().activeSelf());
    // This scene has no such panel: MAIN_MENU is what the manager holds before anything is shown.
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::MAIN_MENU);
}

TEST_F(ScreenManagerTest, FirstShowWithoutAMainMenuPanelHidesNothing)
{
    BootScenes(2);
    Frames(1);
    // The manager takes MAIN_MENU as the screen being left, though no panel has that name here,
    // and must cope with finding nothing to hide.
    ui().Show(SCREEN_NAME::GAME_PLAY);
    EXPECT_TRUE(panels.hud->object().activeSelf());
    EXPECT_EQ(ui().LastScreen, SCREEN_NAME::MAIN_MENU);
    EXPECT_EQ(ui().CurrentScreen, SCREEN_NAME::GAME_PLAY);
}

TEST_F(ScreenManagerTest, PauseThenResumeRestoresTheHudAndTime)
{
    BootScenes(2);
    Frames(1);
    ui().Show(SCREEN_NAME::GAME_PLAY);
    ui().Show(SCREEN_NAME::PAUSE);
    EXPECT_FALSE(panels.hud->object().activeSelf());
    EXPECT_TRUE(panels.pause->object().activeSelf());
    EXPECT_FALSE(panels.duplicate->object().activeSelf()) << "only the first panel of a name is used";
    EXPECT_EQ(Time::scale, 0.0f);
    const int clicks = Clicks();
    panels.pause->OnResumeButton();
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(Time::scale, 1.0f);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_FALSE(panels.pause->object().activeSelf());
    EXPECT_TRUE(panels.hud->object().activeSelf());
    // Enabled once by the first Show and once by the resume, so the panel really was switched off
    // between.
    EXPECT_EQ(panels.hud->enables, 2);
}

TEST_F(ScreenManagerTest, ShowingTheCurrentFreezingScreenAgainFreezesAgain)
{
    BootScenes(2);
    Frames(1);
    ui().Show(SCREEN_NAME::PAUSE);
    // Time is set running by hand while the pause panel is still up. The second Show must enable
    // the panel again, not return early because it is already current.
    Time::scale = 1;
    ui().Show(SCREEN_NAME::PAUSE);
    EXPECT_EQ(Time::scale, 0.0f);
    EXPECT_EQ(panels.pause->enables, 2);
}

TEST_F(ScreenManagerTest, MenuAndRestartButtonsLoadRelativeScenes)
{
    BootScenes(2);
    // A level other than the first, to show that a restart keeps it.
    GameManager::Instance().currentLevel = 5;
    Frames(1);
    ui().Show(SCREEN_NAME::PAUSE);
    // Restart loads the running index, 2, again; the menu button below goes one back, to 1. Both
    // leave from a frozen pause screen, so both must set time running again.
    panels.pause->OnRestartButton();
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 2);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_EQ(GameManager::Instance().currentLevel, 5);
    EXPECT_EQ(Time::scale, 1.0f);
    ui().Show(SCREEN_NAME::PAUSE);
    panels.pause->OnMenuButton();
    // The second frame gives the menu scene's manager time to show its main menu.
    Frames(2);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::BEGIN);
    EXPECT_EQ(Time::scale, 1.0f);
    EXPECT_TRUE(panels.menu->object().activeSelf());
}

TEST_F(ScreenManagerTest, GetUIFindsTheFirstPanelOrNone)
{
    BootScenes(2);
    // No frame is needed first: the lookup goes by the list, which the builder has already filled,
    // and hidden panels are found too.
    EXPECT_EQ(ui().GetUI(SCREEN_NAME::PAUSE), panels.pause);
    EXPECT_EQ(ui().GetUI(SCREEN_NAME::LEVEL_SELECTION), nullptr);
}

// The simple menu flow in a real window, at several window shapes: each scene's buttons are drawn
// where they take clicks, and clicks alone lead from the start to a chosen level.
#include <gtest/gtest.h>

#include <string>

#include "core/GameManager.h"
#include "platform/Application.h"
#include "platform/Ui.h"
#include "render/WindowFixture.h"
#include "save/GMF_SaveData.h"
#include "scenes/SimpleFlow.h"
#include "support/DataFolderFixture.h"

namespace {

struct Shape {
    const char* name;
    int width;
    int height;
};

class SimpleFlowWindowTest : public WindowFixture, public ::testing::WithParamInterface<Shape> {
protected:
    TempDataFolder folder;

    void SetUp() override
    {
        OpenWindow(GetParam().width, GetParam().height);
        if (!window) return;
        folder.Make();
        GameManager::ResetClassFieldsForTests();
        GMF_SaveData::Instance = GMF_SaveData();
        Boot(SimpleBuildList(), static_cast<int>(Scenes::SplashScreen));
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        GameManager::ResetClassFieldsForTests();
        engine::Application::ResetForTests();  // back to the desktop platform
    }
    bool FramesUntilScene(const std::string& name, int limit = 400)
    {
        for (int i = 0; i < limit && eng->ActiveScene().name() != name; ++i) Frames(1);
        return eng->ActiveScene().name() == name;
    }
    // Clicks the button at path where it is drawn, after checking its face shows its colour there.
    void ClickDrawn(const std::string& path)
    {
        SCOPED_TRACE(path);
        engine::SceneObject* o = eng->ActiveScene().Find(path);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->activeInHierarchy());
        const engine::Rect r = o->GetComponent<engine::UiRect>()->CanvasRect();
        const engine::Image* face = o->GetComponent<engine::Image>();
        ASSERT_NE(face, nullptr);
        // The pointer away first: under a real X server it may rest on the button in its hover look.
        PushMouse(SDL_MOUSEMOTION, {2, 2});
        Frames(1);
        // Off the caption and the icon: near the left end, at mid height.
        EXPECT_TRUE(Near(PixelAtCanvas({r.x + r.width * 0.08f, r.y + r.height * 0.5f}), face->color, 20));
        ClickCanvas(r.Center());
    }
};

}  // namespace

TEST_P(SimpleFlowWindowTest, ClicksLeadFromTheSplashToTheChosenLevel)
{
    ASSERT_TRUE(FramesUntilScene("MainMenu"));
    Frames(2);
    ClickDrawn("Canvas/MainMenu/PlayButton");
    ASSERT_TRUE(FramesUntilScene("PlayerSelection", 5));
    Frames(2);
    ClickDrawn("Canvas/RightNavButton");
    Frames(1);  // the turntable follows the picker's index on its next frame
    EXPECT_TRUE(eng->ActiveScene().Find("Showcase/Bus2")->activeSelf());
    ClickDrawn("Canvas/NextButton");
    ASSERT_TRUE(FramesUntilScene("LevelSelection", 30));
    Frames(2);
    ClickDrawn("Canvas/Levels/4");
    EXPECT_EQ(GameManager::Instance().currentLevel, 4);
    ASSERT_TRUE(FramesUntilScene("GamePlay", 30));
    Frames(2);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_TRUE(eng->ActiveScene().Find("Levels/Level4")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Shapes, SimpleFlowWindowTest,
                         ::testing::Values(Shape{"Reference", 1280, 720}, Shape{"Wide", 1920, 800},
                                           Shape{"FourByThree", 1024, 768}),
                         [](const auto& info) { return std::string(info.param.name); });

// On the phone build the back key, pressed on the keyboard, brings up the exit dialog over the menu;
// its No button, where it is drawn, takes it down again.
TEST_P(SimpleFlowWindowTest, PhoneBackKeyShowsTheExitDialogAndNoClosesIt)
{
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    ASSERT_TRUE(FramesUntilScene("MainMenu"));
    Frames(2);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window->sdlWindow());
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    Frames(3);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    Frames(2);
    engine::SceneObject* dialog = eng->ActiveScene().Find("Canvas/ExitDialog");
    ASSERT_TRUE(dialog->activeInHierarchy());
    ClickDrawn("Canvas/ExitDialog/NoButton");
    EXPECT_FALSE(dialog->activeInHierarchy());
    EXPECT_FALSE(engine::Application::QuitRequested());
}

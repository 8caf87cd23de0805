#include "scenes/GameplayScreens.h"

#include "gameplay/Timer.h"
#include "platform/Scene.h"
#include "scenes/UiBuilder.h"
#include "ui/FrameScreens.h"
#include "ui/UIManager.h"

void BuildGameplayScreens(engine::Scene& scene)
{
    using namespace ui_build;
    SceneObject& canvas = MakeCanvas(scene);
    auto& manager = canvas.AddComponent<UIManager>();

    SceneObject& hud = MakeFill(canvas, "GamePlay");
    auto& hudScreen = hud.AddComponent<UIScreen>();
    hudScreen.Name = SCREEN_NAME::GAME_PLAY;
    auto& countdown = MakeText(hud, "Countdown", "00:00", {0, -20}, {220, 60}, 40, palette::kText, kTop);
    countdown.object().AddComponent<Timer>();
    hud.SetActive(false);

    SceneObject& pause = MakeFill(canvas, "Pause");
    auto& pauseScreen = pause.AddComponent<GamePause>();
    pauseScreen.Name = SCREEN_NAME::PAUSE;
    pauseScreen.isTimeScaleSetZero = true;
    MakeImage(pause, "Dim", {0, 0}, {1280, 720}, palette::kDim);
    MakeText(pause, "Title", "PAUSED", {0, 160}, {600, 90}, 64);
    MakeButton(pause, "ResumeButton", "Resume", {0, 40}, {320, 80}, palette::kGood, [&pauseScreen] { pauseScreen.OnResumeButton(); });
    MakeButton(pause, "RestartButton", "Restart", {0, -60}, {320, 80}, palette::kSecondary, [&pauseScreen] { pauseScreen.OnRestartButton(); });
    MakeButton(pause, "MenuButton", "Menu", {0, -160}, {320, 80}, palette::kDanger, [&pauseScreen] { pauseScreen.OnMenuButton(); });
    pause.SetActive(false);

    SceneObject& over = MakeFill(canvas, "GameOver");
    auto& overScreen = over.AddComponent<GameOver>();
    overScreen.Name = SCREEN_NAME::GAME_OVER;
    overScreen.isTimeScaleSetZero = true;
    MakeImage(over, "Dim", {0, 0}, {1280, 720}, palette::kDim);
    MakeText(over, "Title", "MISSION FAILED", {0, 160}, {800, 90}, 64, palette::kDanger);
    MakeButton(over, "RestartButton", "Restart", {0, 0}, {320, 80}, palette::kSecondary, [&overScreen] { overScreen.OnRestartButton(); });
    MakeButton(over, "MenuButton", "Menu", {0, -100}, {320, 80}, palette::kDanger, [&overScreen] { overScreen.OnMenuButton(); });
    over.SetActive(false);

    manager.UI_LIST = {&hudScreen, &pauseScreen, &overScreen};
}

#include "scenes/GameplayScreens.h"

#include <string>

#include "gameplay/GameOverReason.h"
#include "gameplay/GamePlayUI.h"
#include "gameplay/LevelComplete.h"
#include "gameplay/Player.h"
#include "gameplay/Timer.h"
#include "platform/AdMediation.h"
#include "platform/KeyShortcut.h"
#include "platform/Scene.h"
#include "scenes/DialogTable.h"
#include "scenes/HudReadouts.h"
#include "scenes/UiBuilder.h"
#include "ui/FrameScreens.h"
#include "ui/FreezeWhileShown.h"
#include "ui/UIManager.h"

// Index
//   --- HUD ---
//   --- Pause and game over ---
//   --- Level complete ---
//   BuildGameplayScreens

namespace {

using namespace ui_build;

// --- HUD ---

GamePlayUI& BuildHud(SceneObject& canvas)
{
    SceneObject& hud = MakeFill(canvas, "GamePlay");
    auto& screen = hud.AddComponent<GamePlayUI>();
    screen.Name = SCREEN_NAME::GAME_PLAY;
    hud.AddComponent<engine::AdFreeZone>();  // no ad while a mission is driven

    // Coin balance, top left.
    SceneObject& coins = MakeRect(hud, "Coins", {20, -20}, {240, 64}, kTopLeft);
    MakeImage(coins, "Background", {0, 0}, {240, 64}, palette::kPanel, kCenter, engine::Image::Shape::RoundedRectangle);
    MakeImage(coins, "Icon", {-86, 0}, {44, 44}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, "coin");
    screen.displayCash = &MakeText(coins, "CoinText", "0", {24, 0}, {160, 56}, 34, palette::kText, kCenter,
                                   engine::Text::Align::Left);

    // Countdown, top middle, in the strip over the far end of the road: the follow camera shows
    // the street up to about 88 px under the top edge.
    auto& clock = MakeImage(hud, "ClockBackground", {0, -10}, {220, 64}, palette::kPanel, kTop,
                            engine::Image::Shape::RoundedRectangle);
    auto& countdown = MakeText(hud, "Countdown", "00:00", {0, -12}, {200, 60}, 44, palette::kText, kTop);
    countdown.bold = true;
    countdown.object().AddComponent<Timer>();

    // Escape is the phone's back key: it pauses a drive, and so does putting the game aside.
    BindKey(MakeButton(hud, "PauseButton", "", {-20, -20}, {72, 72}, palette::kSecondary,
                       engine::Listener(screen, &GamePlayUI::OnPauseButton), kTopRight, "pause"),
            engine::kBackKey)
        .object()
        .GetComponent<engine::KeyShortcut>()
        ->pressOnFocusLoss = true;

    // Hurdle damage meter, under the coins: whole steps up to the hit that ends the mission.
    SceneObject& meter = MakeRect(hud, "damageSlider", {20, -100}, {240, 40}, kTopLeft);
    MakeMeterBacking(meter);
    MakeText(meter, "Label", "DAMAGE", {0, 12}, {240, 20}, 16, palette::kMuted);
    MakeImage(meter, "Track", {0, -8}, {240, 16}, palette::kDim, kCenter, engine::Image::Shape::RoundedRectangle);
    auto& slider = meter.AddComponent<engine::Slider>();
    slider.minValue = 0;
    slider.maxValue = static_cast<float>(Player::kHurdlesToFail);
    slider.wholeNumbers = true;

    // The steering-scheme, camera and bus-change buttons are the driving controls' (DriveControls).
    // Top left, under the meter: the bottom corners belong to the pedals and the wheel.
    engine::Button& refillButton = MakeButton(hud, "RefillButton", "", {20, -150}, {150, 60}, palette::kSecondary,
                                              engine::Listener(screen, &GamePlayUI::RefillTanker), kTopLeft);
    MakeImage(refillButton.object(), "Icon", {-46, 0}, {34, 34}, palette::kText, kCenter, engine::Image::Shape::Icon,
              "fuel");
    MakeText(refillButton.object(), "Text", "Refill", {18, 0}, {96, 50}, 24).bold = true;

    // Refill indicator: a bar and its percentage, hidden until a refill runs.
    SceneObject& refill = MakeRect(hud, "RefillIndicator", {0, 150}, {420, 70}, kBottom);
    MakeImage(refill, "Background", {0, 0}, {420, 70}, palette::kPanel, kCenter, engine::Image::Shape::RoundedRectangle);
    auto& bar = MakeImage(refill, "LoadingBar", {0, 8}, {380, 20}, palette::kGood);
    bar.fillMethod = engine::Image::FillMethod::Horizontal;
    bar.SetFillAmount(0);
    screen.loadingBar = &bar;
    screen.barProgress = &MakeText(refill, "BarProgress", "0 %", {0, -20}, {380, 26}, 22);
    screen.refillIndicator = &refill;
    refill.SetActive(false);

    // Danger flash: a red wash over the whole screen, drawn under the panels that follow.
    auto& danger = MakeWash(hud, "DangerSheet", engine::Color(0.85f, 0.1f, 0.1f, 0.35f));
    screen.dangerSheet = &danger.object();
    danger.object().SetActive(false);

    // The one-time instructions: shown on the first display of the HUD after the program starts.
    // Modal: game time stands still under them and a wash over the whole screen takes every press.
    SceneObject& instructions = MakeFill(hud, "Instructions");
    instructions.AddComponent<FreezeWhileShown>();
    const DialogParts howTo = FillDialog(
        instructions, {.card = {"Background", {0, 0}, {760, 360}},
                       .labels = {{"Title", "HOW TO PLAY", {0, 130}, {700, 60}, 40, palette::kPrimary, Weight::Bold},
                                  {"Body", "", {0, 20}, {700, 150}, 24}},
                       .buttons = {{"OkButton", "OK", {0, -120}, {220, 70}, palette::kGood,
                                    engine::Listener(instructions, &engine::SceneObject::SetActive, false),
                                    Shortcut::BackKey}}});
    engine::Text& body = *howTo.labels[1];
    screen.insObj = &instructions;
    instructions.SetActive(false);

    // The pick-up reminder: the bus reached the destination without its passengers.
    SceneObject& reminder = MakeRect(hud, "PickupReminder", {0, 0}, {680, 300});
    FillDialog(reminder, {.washName = "",
                          .card = {"Background", {0, 0}, {680, 300}},
                          .labels = {{"Message", "Pick up the passengers first!", {0, 50}, {620, 80}, 36,
                                      palette::kPrimary}},
                          .buttons = {{"CloseButton", "OK", {0, -90}, {220, 70}, palette::kGood,
                                       engine::Listener(screen, &GamePlayUI::HideRefillMessage), Shortcut::BackKey}}});
    screen.emptyTankMessage = &reminder;
    reminder.SetActive(false);

    BuildHudReadouts(hud, countdown, {&clock.object(), &countdown.object()}, body);
    hud.SetActive(false);
    return screen;
}

// --- Pause and game over ---

// A screen over the whole canvas that holds game time still while it shows.
template <class Screen>
Screen& MakeFrozenScreen(SceneObject& canvas, const std::string& name, SCREEN_NAME id)
{
    SceneObject& panel = MakeFill(canvas, name);
    auto& screen = panel.AddComponent<Screen>();
    screen.Name = id;
    screen.isTimeScaleSetZero = true;
    panel.SetActive(false);
    return screen;
}

GamePause& BuildPause(SceneObject& canvas)
{
    auto& screen = MakeFrozenScreen<GamePause>(canvas, "Pause", SCREEN_NAME::PAUSE);
    FillDialog(screen.object(),
               {.card = {"Background", {0, 0}, {640, 480}},
                .labels = {{"Title", "PAUSED", {0, 160}, {600, 90}, 64}},
                .buttons = {{"ResumeButton", "Resume", {0, 40}, {320, 80}, palette::kGood,
                             engine::Listener(screen, &GamePause::OnResumeButton), Shortcut::BackKey},
                            {"RestartButton", "Restart", {0, -60}, {320, 80}, palette::kSecondary,
                             engine::Listener(screen, &GamePause::OnRestartButton)},
                            {"MenuButton", "Menu", {0, -160}, {320, 80}, palette::kDanger,
                             engine::Listener(screen, &GamePause::OnMenuButton)}}});
    return screen;
}

GameOver& BuildGameOver(SceneObject& canvas)
{
    auto& screen = MakeFrozenScreen<GameOver>(canvas, "GameOver", SCREEN_NAME::GAME_OVER);
    SceneObject& over = screen.object();
    const DialogParts parts =
        FillDialog(over, {.card = {"Background", {0, 40}, {860, 420}},
                          .labels = {{"Title", "MISSION FAILED", {0, 160}, {800, 90}, 64, palette::kDanger},
                                     {"Reason", "", {0, 90}, {800, 50}, 34}},
                          .buttons = {{"RestartButton", "Restart", {0, 0}, {320, 80}, palette::kSecondary,
                                       engine::Listener(screen, &GameOver::OnRestartButton)},
                                      {"MenuButton", "Menu", {0, -100}, {320, 80}, palette::kDanger,
                                       engine::Listener(screen, &GameOver::OnMenuButton)}}});
    over.AddComponent<GameOverReason>().reason = parts.labels[1];
    return screen;
}

// --- Level complete ---

LevelComplete& BuildLevelComplete(SceneObject& canvas)
{
    SceneObject& panel = MakeFill(canvas, "LevelComplete");
    auto& screen = panel.AddComponent<LevelComplete>();
    screen.Name = SCREEN_NAME::LEVEL_COMPLETE;
    // Not frozen: the stars come in on waits and tweens of game time.
    screen.isTimeScaleSetZero = false;
    MakeWash(panel, "Dim", palette::kDim);

    SceneObject& dialogue = MakeRect(panel, "DialogueBG", {0, 0}, {760, 520});
    MakeImage(dialogue, "Background", {0, 0}, {760, 520}, palette::kCard, kCenter,
              engine::Image::Shape::RoundedRectangle);
    MakeText(dialogue, "Title", "LEVEL COMPLETE", {0, 210}, {700, 70}, 48, palette::kPrimary).bold = true;
    for (int i = 0; i < 3; ++i) {
        auto& star = MakeImage(dialogue, "Star" + std::to_string(i + 1), {-140.0f + 140.0f * static_cast<float>(i), 100},
                               {110, 110}, palette::kStar, kCenter, engine::Image::Shape::Icon, "star");
        star.object().SetActive(false);
        screen.stars.emplace_back(&star.object());
    }
    // The trophy: a gold cup on a round badge.
    auto& trophy = MakeImage(dialogue, "Trophy", {290, 100}, {96, 96}, palette::kPrimary, kCenter,
                             engine::Image::Shape::Circle);
    MakeImage(trophy.object(), "Icon", {0, 0}, {60, 60}, palette::kPanel, kCenter, engine::Image::Shape::Icon, "trophy");
    trophy.object().SetActive(false);
    screen.trophy = &trophy;
    MakeText(dialogue, "TimeLabel", "TIME TAKEN", {-150, 10}, {260, 30}, 22, palette::kMuted);
    screen.completionTime = &MakeText(dialogue, "CompletionTime", "00:00", {-150, -28}, {260, 50}, 40);
    // The reward is the same for every level and every result.
    MakeText(dialogue, "RewardLabel", "COINS EARNED", {150, 10}, {260, 30}, 22, palette::kMuted);
    MakeImage(dialogue, "RewardIcon", {92, -28}, {40, 40}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, "coin");
    MakeText(dialogue, "Reward", "+" + std::to_string(LevelComplete::kReward), {180, -28}, {120, 50}, 40,
             palette::kPrimary, kCenter, engine::Text::Align::Left)
        .bold = true;
    AddButtons(dialogue, {{"RestartButton", "Restart", {-230, -180}, {200, 76}, palette::kSecondary,
                           engine::Listener(screen, &LevelComplete::OnRestartButton)},
                          {"MenuButton", "Menu", {0, -180}, {200, 76}, palette::kDanger,
                           engine::Listener(screen, &LevelComplete::OnMenuButton)},
                          {"Next", "Next", {230, -180}, {200, 76}, palette::kGood,
                           engine::Listener(screen, &LevelComplete::OnNextButton)}});
    panel.SetActive(false);
    return screen;
}

}  // namespace

void BuildGameplayScreens(engine::Scene& scene)
{
    SceneObject& canvas = MakeCanvas(scene);
    auto& manager = canvas.AddComponent<UIManager>();
    GamePlayUI& hud = BuildHud(canvas);
    GamePause& pause = BuildPause(canvas);
    GameOver& over = BuildGameOver(canvas);
    LevelComplete& complete = BuildLevelComplete(canvas);
    manager.UI_LIST = {&hud, &pause, &over, &complete};

    // The vehicles are built before the screens: each one's hurdle meter is the HUD's.
    auto* meter = hud.transform().Find("damageSlider");
    engine::Slider* slider = meter ? meter->object().GetComponent<engine::Slider>() : nullptr;
    for (Player* player : scene.FindAll<Player>(true)) player->damageSlider = slider;
}

void RaiseHudPanels(engine::Scene& scene)
{
    for (const char* path : {"Canvas/GamePlay/Instructions", "Canvas/GamePlay/PickupReminder"})
        if (SceneObject* panel = scene.Find(path)) panel->transform.SetAsLastSibling();
}

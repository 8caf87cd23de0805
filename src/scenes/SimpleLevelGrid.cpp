// The simple flow's level grid scene: ten numbered level buttons, a back button, a next button
// (unused: a click plays the level) and a loading screen.
#include <string>

#include "platform/Audio.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "save/GMF_LevelSelection.h"
#include "scenes/BuildList.h"
#include "scenes/SimpleFlow.h"
#include "scenes/UiBuilder.h"

using namespace ui_build;
using simple_flow::Call;

void BuildSimpleLevelGridScene(engine::Scene& scene)
{
    AddGameManager(scene);
    engine::SceneObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>().background = Color::Hex(0x1b3a57);

    SceneObject& canvas = MakeCanvas(scene);
    MakeWash(canvas, "Background", Color::Hex(0x1b3a57));
    auto& click = canvas.AddComponent<engine::AudioSource>();
    click.clip = "click";
    // Created before the buttons, since Back and Next bind to it. It receives its settings here
    // and its objects further down, as each is built.
    auto& grid = canvas.AddComponent<GMF_LevelSelection>();
    grid.nextScene = Scenes::GamePlay;
    grid.previousScene = Scenes::PlayerSelection;
    grid.locked = false;
    // The same constant drives the button loop below, so the limit and the number of buttons stay
    // equal.
    grid.playableLevels = simple_flow::kPlayableLevels;
    grid.useNextButton = false;
    grid.buttonClick = &click;

    MakeText(canvas, "Title", "SELECT LEVEL", {0, -24}, {900, 80}, 52, palette::kPrimary, kTop).bold = true;
    engine::Button& back = MakeButton(canvas, "BackButton", "", {24, -24}, {84, 84}, palette::kSecondary,
                                      Call(grid, &GMF_LevelSelection::Back), kTopLeft, "back");
    simple_flow::AddClickSound(back);

    // Two rows of five, numbered left to right, top row first.
    constexpr int kColumns = 5;
    constexpr Vector2 kCell{190, 170};
    SceneObject& levels = MakeRect(canvas, "Levels", {0, -10}, {kCell.x * kColumns, kCell.y * 2});
    // The holder has room for two rows. An eleventh level would land in row 2 at y = (0.5 - 2) *
    // 170 = -255, below the holder's edge at -170, so raising kPlayableLevels needs a new layout.
    for (int i = 0; i < simple_flow::kPlayableLevels; ++i) {
        const int column = i % kColumns;
        const int row = i / kColumns;
        // Centres the cells on the holder: level 1 (i = 0) is at (-380, 85), and level 8 (i = 7,
        // column 2, row 1) at (0, -85).
        const Vector2 at{(static_cast<float>(column) - (kColumns - 1) / 2.0f) * kCell.x,
                         (0.5f - static_cast<float>(row)) * kCell.y};
        // Named by its level number, counted from 1, and given no listener here; the grid
        // component gets the buttons through levelsObject.
        engine::Button& b = MakeButton(levels, std::to_string(i + 1), std::to_string(i + 1), at, {150, 140},
                                       palette::kSecondary, nullptr);
        b.object().GetComponent<engine::Image>()->color = palette::kSecondary;
        // Relies on MakeButton calling its caption object "Text"; renaming it there breaks this
        // lookup.
        b.object().transform.Find("Text")->object().GetComponent<engine::Text>()->fontSize = 56;
    }
    grid.levelsObject = &levels;

    engine::Button& next = MakeButton(canvas, "NextButton", "Next", {-40, 40}, {300, 90}, palette::kGood,
                                      Call(grid, &GMF_LevelSelection::Next), kBottomRight);
    simple_flow::AddClickSound(next);
    next.interactable = false;  // nothing chosen yet
    grid.nextButton = &next.object();

    const auto loading = simple_flow::BuildLoadingScreen(canvas);
    grid.loadingScreen = loading.screen;
    grid.loadingSlider = loading.bar;
}

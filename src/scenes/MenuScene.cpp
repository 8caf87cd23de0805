#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "scenes/BuildList.h"
#include "scenes/UiBuilder.h"
#include "ui/UIManager.h"
#include "ui/UIScreen.h"

void BuildMenuScene(engine::Scene& scene)
{
    AddGameManager(scene);
    engine::SceneObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>();

    using namespace ui_build;
    SceneObject& canvas = MakeCanvas(scene);
    auto& manager = canvas.AddComponent<UIManager>();

    SceneObject& mainMenu = MakeFill(canvas, "MainMenu");
    auto& screen = mainMenu.AddComponent<UIScreen>();
    screen.Name = SCREEN_NAME::MAIN_MENU;
    MakeImage(mainMenu, "Background", {0, 0}, {1280, 720}, engine::Color::Hex(0x1b3a57));
    MakeText(mainMenu, "Title", "BUS DRIVE", {0, 220}, {900, 120}, 80, palette::kPrimary).bold = true;
    mainMenu.SetActive(false);
    manager.UI_LIST = {&screen};
}

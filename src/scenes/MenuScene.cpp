// The menu scene (build index 1): main menu, settings panel, vehicle showcase and grid, mode
// selection, level strip, loading screen and bus store, switched by one screen manager.
#include "garage/CashGoldManager.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/Swipe.h"
#include "scenes/BuildList.h"
#include "scenes/ConsentPanels.h"
#include "scenes/DoorControls.h"
#include "scenes/GameSounds.h"
#include "scenes/MenuScreens.h"
#include "scenes/StoreScreen.h"
#include "scenes/UiBuilder.h"
#include "ui/MainMenu.h"
#include "ui/UIManager.h"
#include "ui/UIScreen.h"

void BuildMenuScene(engine::Scene& scene)
{
    AddGameManager(scene);
    scene.CreateObject("CashGoldManager").AddComponent<CashGoldManager>();
    AddMenuMusic(scene);

    engine::SceneObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>().background = engine::Color::Hex(0x1b3a57);
    cam.transform.localPosition = {9.0f, 4.5f, -12.0f};
    // Aimed below the turntable's middle: the bus stands in the upper half of the screen, clear of
    // the showcase's card and Play button along the bottom.
    cam.transform.LookAt(engine::Vector3{0, -1.0f, 0});
    engine::SceneObject& light = scene.CreateObject("Environment");
    light.AddComponent<engine::Environment>().fogStart = 200;

    std::vector<engine::Handle<engine::SceneObject>> models = BuildShowcaseModels(scene);

    using namespace ui_build;
    SceneObject& canvas = MakeCanvas(scene);
    auto& manager = canvas.AddComponent<UIManager>();
    canvas.AddComponent<engine::SwipeDetector>();

    MainMenu& mainMenu = BuildMainMenuPanel(canvas);
    UIScreen& showcase = BuildShowcasePanel(canvas, std::move(models));
    UIScreen& grid = BuildCarGridPanel(canvas);
    UIScreen& mode = BuildModeSelectionPanel(canvas);
    UIScreen& levels = BuildLevelSelectionPanel(canvas);
    UIScreen& loading = BuildLoadingPanel(canvas);
    UIScreen& store = BuildStorePanel(canvas, showcase);
    manager.UI_LIST = {&mainMenu, &showcase, &grid, &mode, &levels, &loading, &store};

    // Built after the screens so they draw (and take clicks) above them.
    mainMenu.settingsObject = &BuildSettingsPanel(canvas);
    mainMenu.gdprscene = &BuildConsentPanels(canvas, *mainMenu.settingsObject.Get());
    BuildDoorControlSwitch(*mainMenu.settingsObject.Get());
}

// The gameplay scene (build index 2, "GamePlay"): the town, every level and every bus (all
// inactive until the game controller picks one of each), the follow camera, the free-ride point
// and the frame screens.
#include <string>

#include "diagnostics/VeiwTester.h"
#include "gameplay/CameraViews.h"
#include "gameplay/GameController.h"
#include "garage/CashGoldManager.h"
#include "gameplay/Level.h"
#include "gameplay/MainCamera.h"
#include "gameplay/MobileControls.h"
#include "gameplay/SmoothFollowCamera.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "scenes/BuildList.h"
#include "scenes/DoorControls.h"
#include "scenes/DriveAssists.h"
#include "scenes/GameContent.h"
#include "scenes/GameplayContent.h"
#include "scenes/GameplayScreens.h"
#include "scenes/Hurdles.h"
#include "scenes/ParkingBays.h"
#include "scenes/Pedestrians.h"
#include "scenes/StreetLights.h"
#include "scenes/StreetProps.h"
#include "scenes/TutorialHud.h"
#include "scenes/Town.h"
#include "scenes/Traffic.h"
#include "scenes/UiBuilder.h"

namespace {

constexpr float kCloseFollowDistance = 3.0f;  // over the bus's tail: nothing fits between

const GameContent* Content()
{
    if (const GameContent* content = GameContent::Current()) return content;
    // The program checks the content at start-up; a scene built without that (a test, a tool)
    // reads it here and, if it cannot, gets a town with nothing to drive.
    if (const std::string error = GameContent::Load(); !error.empty()) {
        engine::Log::Error(error + "; the gameplay scene has no levels or vehicles");
        return nullptr;
    }
    return GameContent::Current();
}

void BuildCamera(engine::Scene& scene, const TownLayout& town)
{
    engine::SceneObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform.localPosition = town.freeRidePosition + engine::Vector3(0, 5, -10);
    auto& lens = cam.AddComponent<engine::Camera>();
    lens.farClip = 700;
    // The heading eases more slowly than the default: a tight turn swings the town round the bus
    // instead of whipping the view. Distance and height stay, so the guidance arrow over the roof
    // reads clear of the HUD's panels.
    auto& follow = cam.AddComponent<SmoothFollowCamera>();
    follow.rotationDamping = 2.2f;
    // Buildings must not hide the bus: the view tester pulls the camera in while one is in the way,
    // and lets it back out to the follow camera's own distance.
    auto& viewTester = cam.AddComponent<VeiwTester>();
    viewTester.minimumDistance = kCloseFollowDistance;
    viewTester.maximumDistance = follow.distance;
    cam.AddComponent<MainCamera>();
    cam.AddComponent<CameraViews>();

    engine::SceneObject& sky = scene.CreateObject("Environment");
    sky.AddComponent<engine::Environment>();
}

// The in-drive controls: scheme, camera view and bus change, on the HUD so they show with it.
void BuildDriveControls(engine::Scene& scene, GameController& controller, SmoothFollowCamera& camera)
{
    using namespace ui_build;
    engine::SceneObject* hud = scene.Find("Canvas/GamePlay");
    if (!hud) return;
    SceneObject& controls = MakeRect(*hud, "DriveControls", {0, 0}, {1280, 720});
    FillParent(controls);
    auto& mobile = controls.AddComponent<MobileControls>();
    mobile.controlButtonSprites = {"buttons", "tilt", "wheel"};
    engine::Button& scheme =
        MakeButton(controls, "ControlsButton", "", drive_layout::EdgeSlot(0), drive_layout::kEdgeButton,
                   drive_layout::Translucent(palette::kSecondary),
                   engine::Listener(mobile, &MobileControls::OnControlsButton), kTopRight, "buttons");
    mobile.controlbuttonImage = scheme.object().GetComponent<engine::Image>();
    BindKey(MakeButton(controls, "CameraButton", "", drive_layout::EdgeSlot(1), drive_layout::kEdgeButton,
                       drive_layout::Translucent(palette::kSecondary),
                       engine::Listener(camera, &SmoothFollowCamera::ChangeCameraView), kTopRight, "camera"),
            engine::Key::C);
    MakeButton(controls, "ChangeCarButton", "", drive_layout::EdgeSlot(3), drive_layout::kEdgeButton,
               drive_layout::Translucent(palette::kSecondary),
               engine::Listener(controller, &GameController::ChangeCar), kTopRight, "bus");
    BuildDriveAssists(scene, controls);
    BuildDoorControl(scene, controls);
}

}  // namespace

void BuildGameplayScene(engine::Scene& scene)
{
    AddGameManager(scene);
    scene.CreateObject("CashGoldManager").AddComponent<CashGoldManager>();
    const TownLayout& town = GameTown();
    BuildCamera(scene, town);
    BuildTown(scene, town);

    engine::SceneObject& holder = scene.CreateObject("GameController");
    auto& controller = holder.AddComponent<GameController>();
    controller.freeRidePoint = scene.Find("Town/FreeRidePoint");

    if (const GameContent* content = Content()) {
        engine::SceneObject& levels = scene.CreateObject("Levels");
        for (size_t i = 0; i < content->levels.size(); ++i) {
            engine::SceneObject& level = BuildLevel(scene, levels, content->levels[i], town, static_cast<int>(i) + 1);
            AddHurdles(scene, level, content->levels[i], town);
            AddLevelLighting(level, content->levels[i]);
            AddStreetProps(scene, level, town);
            AddParkingBay(scene, level, town.plazas[static_cast<size_t>(content->levels[i].pickupPlaza)]);
            controller.levels.emplace_back(level.GetComponent<Level>());
        }
        // Every bus waits at the free-ride point; only one is ever active, so they never collide.
        engine::SceneObject& vehicles = scene.CreateObject("Vehicles");
        for (size_t i = 0; i < content->vehicles.size(); ++i) {
            engine::SceneObject& bus = BuildBus(scene, vehicles, content->vehicles[i], static_cast<int>(i) + 1,
                                                town.freeRidePosition, town.freeRideHeading);
            AddDamage(scene, bus, content->vehicles[i]);
            controller.vehicles.emplace_back(&bus);
        }
        std::vector<int> pedestrians;
        for (const LevelRecord& level : content->levels) pedestrians.push_back(level.pedestrians);
        BuildPedestrians(scene, pedestrians);
    }

    BuildGameplayScreens(scene);
    BuildTraffic(scene, TownTraffic(), TrafficPerLevel(Content()));
    WireDamage(scene);
    WireParkingAndMinimap(scene, town);
    AddTutorial(scene);
    BuildDriveControls(scene, controller, *scene.Find("Main Camera")->GetComponent<SmoothFollowCamera>());
    RaiseHudPanels(scene);  // last: the HUD is complete
}

#include "scenes/DriveAssists.h"

#include "gameplay/BusDoors.h"
#include "gameplay/BusLights.h"
#include "gameplay/BusRecovery.h"
#include "gameplay/CameraViews.h"
#include "gameplay/Dashboard.h"
#include "gameplay/Speedometer.h"
#include "platform/Handle.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/UiBuilder.h"

using namespace ui_build;

namespace {

engine::Image& Lamp(SceneObject& parent, std::string name, Vector2 at, engine::Image::Shape shape = engine::Image::Shape::Circle)
{
    return MakeImage(parent, std::move(name), at, {34, 34}, Color::Hex(0x3a4048), kCenter, shape);
}

void BuildDashboard(engine::Scene& scene, SceneObject& controls)
{
    // Where the speedometer stands in the other views (it is hidden in this one), low on the
    // screen: the road ahead and the stop coming up show through the windscreen above it.
    SceneObject& dash = MakeRect(controls, "Dashboard", {0, 16}, {520, 120}, kBottom);
    MakeImage(dash, "Panel", {0, 0}, {520, 120}, Color::Hex(0x15191e, 0.9f), kCenter,
              engine::Image::Shape::RoundedRectangle);
    auto& board = dash.AddComponent<Dashboard>();
    board.speed = &MakeText(dash, "Speed", "0 km/h", {0, 14}, {240, 60}, 44, palette::kText);
    board.speed->bold = true;
    board.gear = &MakeText(dash, "Gear", "N", {0, -34}, {120, 34}, 26, palette::kMuted);
    board.leftLamp = &Lamp(dash, "IndicatorLeftLamp", {-200, 20});
    board.rightLamp = &Lamp(dash, "IndicatorRightLamp", {200, 20});
    board.doorLamp = &Lamp(dash, "DoorLamp", {-200, -30}, engine::Image::Shape::RoundedRectangle);
    MakeText(dash, "DoorLabel", "DOOR", {-150, -30}, {80, 30}, 18, palette::kMuted);
    board.headLamp = &Lamp(dash, "HeadlightLamp", {200, -30}, engine::Image::Shape::RoundedRectangle);
    MakeText(dash, "LightLabel", "LIGHTS", {142, -30}, {90, 30}, 18, palette::kMuted);
    dash.SetActive(false);
    if (engine::SceneObject* cam = scene.Find("Main Camera"))
        if (auto* views = cam->GetComponent<CameraViews>()) {
            views->dashboard = &dash;
            const auto gauges = scene.FindAll<Speedometer>(true);
            if (!gauges.empty()) views->replacedByDashboard = &gauges.front()->object();
        }
}

}  // namespace

void BuildDriveAssists(engine::Scene& scene, SceneObject& controls)
{
    MakeButton(controls, "RecoverButton", "R", {-170, -310}, {90, 90}, palette::kDanger, &BusRecovery::RecoverPlayer,
               kTopRight);
    engine::Text& notice = MakeText(controls, "RecoverNotice", "", {0, -150}, {700, 50}, 30, palette::kPrimary, kTop);
    notice.bold = true;
    notice.object().SetActive(false);
    for (BusRecovery* recovery : scene.FindAll<BusRecovery>(true)) recovery->notice = &notice;
    // Where the recover line shows, above the driver's-view arrow: a bus held by its doors is not
    // stuck, so the two lines never show at once.
    engine::Text& doorNotice = MakeText(controls, "DoorNotice", "", {0, -150}, {700, 50}, 30, palette::kPrimary, kTop);
    doorNotice.bold = true;
    doorNotice.object().SetActive(false);
    for (BusDoors* doors : scene.FindAll<BusDoors>(true)) doors->notice = &doorNotice;

    engine::Handle<CameraViews> views;
    if (engine::SceneObject* cam = scene.Find("Main Camera")) views = cam->GetComponent<CameraViews>();
    MakeButton(controls, "ViewButton", "V", {-170, -210}, {90, 90}, palette::kSecondary,
               [views] {
                   if (CameraViews* v = views.Get()) v->NextView();
               },
               kTopRight);
    // The bus's own controls, under the minimap beside the view buttons: the left side belongs to
    // the bars and, in level 1, to the tutorial's instructions.
    MakeButton(controls, "IndicatorLeftButton", "<", {-355, -240}, {80, 56}, palette::kPrimary,
               &BusLights::ToggleLeftPlayer, kTopRight);
    MakeButton(controls, "IndicatorRightButton", ">", {-270, -240}, {80, 56}, palette::kPrimary,
               &BusLights::ToggleRightPlayer, kTopRight);
    MakeButton(controls, "HornButton", "Horn", {-355, -302}, {80, 56}, palette::kSecondary, &BusLights::HonkPlayer,
               kTopRight);
    MakeButton(controls, "LightsButton", "Lamps", {-270, -302}, {80, 56}, palette::kSecondary,
               &BusLights::ToggleHeadlightsPlayer, kTopRight);
    BuildDashboard(scene, controls);
}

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
using namespace drive_layout;

namespace {

engine::Image& Lamp(SceneObject& parent, std::string name, Vector2 at, engine::Image::Shape shape = engine::Image::Shape::Circle)
{
    return MakeImage(parent, std::move(name), at, {34, 34}, Color::Hex(0x3a4048), kCenter, shape);
}

void BuildDashboard(engine::Scene& scene, SceneObject& controls)
{
    // Where the speedometer stands in the other views (it is hidden in this one), low on the
    // screen and no wider than it, between the bus's own buttons: the road ahead and the stop
    // coming up show through the windscreen above it.
    SceneObject& dash = MakeRect(controls, "Dashboard", {0, 16}, {320, 120}, kBottom);
    MakeImage(dash, "Panel", {0, 0}, {320, 120}, Color::Hex(0x15191e, 0.85f), kCenter,
              engine::Image::Shape::RoundedRectangle);
    auto& board = dash.AddComponent<Dashboard>();
    board.speed = &MakeText(dash, "Speed", "0 km/h", {0, 14}, {200, 60}, 40, palette::kText);
    board.speed->bold = true;
    board.gear = &MakeText(dash, "Gear", "N", {0, -34}, {70, 34}, 26, palette::kMuted);
    board.leftLamp = &Lamp(dash, "IndicatorLeftLamp", {-128, 20});
    board.rightLamp = &Lamp(dash, "IndicatorRightLamp", {128, 20});
    board.doorLamp = &Lamp(dash, "DoorLamp", {-128, -30}, engine::Image::Shape::RoundedRectangle);
    MakeText(dash, "DoorLabel", "DOOR", {-78, -30}, {60, 30}, 16, palette::kMuted);
    board.headLamp = &Lamp(dash, "HeadlightLamp", {128, -30}, engine::Image::Shape::RoundedRectangle);
    MakeText(dash, "LightLabel", "LIGHTS", {76, -30}, {70, 30}, 16, palette::kMuted);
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
    MakeButton(controls, "RecoverButton", "R", EdgeSlot(4), kEdgeButton, Translucent(palette::kDanger),
               &BusRecovery::RecoverPlayer, kTopRight);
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
    MakeButton(controls, "ViewButton", "V", EdgeSlot(2), kEdgeButton, Translucent(palette::kSecondary),
               [views] {
                   if (CameraViews* v = views.Get()) v->NextView();
               },
               kTopRight);
    // The bus's own controls flank the speedometer (the dashboard in the driver's view), under
    // the road ahead: each indicator beside its lamp, the horn and the lamps under them.
    MakeButton(controls, "IndicatorLeftButton", "<", {-kFlankX, kFlankUpperY}, kFlankButton,
               Translucent(palette::kPrimary), &BusLights::ToggleLeftPlayer, kBottom);
    MakeButton(controls, "IndicatorRightButton", ">", {kFlankX, kFlankUpperY}, kFlankButton,
               Translucent(palette::kPrimary), &BusLights::ToggleRightPlayer, kBottom);
    MakeButton(controls, "HornButton", "Horn", {-kFlankX, kFlankLowerY}, kFlankButton, Translucent(palette::kSecondary),
               &BusLights::HonkPlayer, kBottom);
    MakeButton(controls, "LightsButton", "Lamps", {kFlankX, kFlankLowerY}, kFlankButton,
               Translucent(palette::kSecondary), &BusLights::ToggleHeadlightsPlayer, kBottom);
    BuildDashboard(scene, controls);
}

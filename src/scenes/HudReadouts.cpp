/*
 * Builds the driving read-outs as child objects of the HUD and hands their labels, bar and groups
 * to the components that keep them up to date. BuildHudReadouts is the entry point: it looks up
 * the scene's GameController once and shares that pointer between MissionBrief and TargetReadout,
 * while the speedometer is built without it. The layout is fixed here; what the labels show later
 * is up to those components, through the fields filled in below.
 */
#include "scenes/HudReadouts.h"

#include "gameplay/GameController.h"
#include "gameplay/MissionBrief.h"
#include "gameplay/Speedometer.h"
#include "gameplay/TargetReadout.h"
#include "platform/Scene.h"
#include "scenes/UiBuilder.h"

using namespace ui_build;

namespace {

constexpr const char* kMissionText =
    "Follow the arrow to the stop and wait while the passengers board,\n"
    "then drive them to their destination before the clock runs out.\n"
    "Every hurdle you hit adds damage: twenty hits end the mission.";
constexpr const char* kFreeRideText =
    "A free ride: no passengers to pick up and no clock.\n"
    "Drive the town as you like; the buttons on the right change\n"
    "the steering, the camera view and the bus.";

// Where the stop and the boarding count sit (only one shows at a time): bottom right, over the
// pedals and beside the bus. At the top they hid the far end of the road, where the stop comes
// into sight, in the follow and chase views; over the speedometer they hid the bus.
constexpr ui_build::Vector2 kReadoutPlace{-20, 200};

// Gives the first controller found, or null when the scene has none; the callers store the result
// unchecked, so a scene needs its controller before the HUD read-outs are built.
GameController* FindController(engine::Scene& scene)
{
    const auto all = scene.FindAll<GameController>(true);
    return all.empty() ? nullptr : all.front();
}

// Speedometer sits on the gauge object itself and gets each label it drives through a field, so a
// label added here also needs its field set.
void BuildSpeedometer(SceneObject& hud)
{
    SceneObject& gauge = MakeRect(hud, "Speedometer", {0, 16}, {300, 112}, kBottom);
    MakeImage(gauge, "Background", {0, 0}, {300, 112}, palette::kPanel, kCenter, engine::Image::Shape::RoundedRectangle);
    auto& meter = gauge.AddComponent<Speedometer>();
    auto& speed = MakeText(gauge, "Speed", "0", {-60, 14}, {150, 64}, 56, palette::kText);
    speed.bold = true;
    meter.speedText = &speed;
    MakeText(gauge, "Unit", "km/h", {-60, -30}, {150, 26}, 20, palette::kMuted);
    auto& gear = MakeText(gauge, "Gear", "D1", {80, 18}, {110, 52}, 40, palette::kPrimary);
    gear.bold = true;
    meter.gearText = &gear;
    meter.rpmText = &MakeText(gauge, "Rpm", "0 rpm", {80, -22}, {120, 26}, 18, palette::kMuted);
    MakeImage(gauge, "RpmTrack", {0, -46}, {270, 8}, palette::kDim, kCenter, engine::Image::Shape::RoundedRectangle);
    // Same place and size as the track made just before it: the horizontal fill covers the track
    // from nothing, at 0, to its full width, at 1.
    auto& bar = MakeImage(gauge, "RpmBar", {0, -46}, {270, 8}, palette::kPrimary);
    bar.fillMethod = engine::Image::FillMethod::Horizontal;
    bar.SetFillAmount(0);
    meter.rpmBar = &bar;
}

// The component goes on the HUD rather than on either group, so hiding a group never deactivates
// the object that carries it. Both groups share kReadoutPlace and start hidden, so neither shows
// until it is switched on. Inside the target panel, offsets run from its centre: the stop's name,
// 300 wide at -36, ends at 114, and the distance, 110 wide at 172, starts at 117, so widening
// either makes them overlap.
void BuildTargetReadout(SceneObject& hud, GameController* controller)
{
    auto& readout = hud.AddComponent<TargetReadout>();
    readout.controller = controller;

    SceneObject& target = MakeRect(hud, "Target", kReadoutPlace, {480, 52}, kBottomRight);
    MakeImage(target, "Background", {0, 0}, {480, 52}, palette::kPanel, kCenter, engine::Image::Shape::RoundedRectangle);
    MakeImage(target, "Icon", {-213, 0}, {34, 34}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, "flag");
    readout.targetText = &MakeText(target, "Stop", "", {-36, 0}, {300, 44}, 24, palette::kText, kCenter,
                                   engine::Text::Align::Left);
    auto& distance = MakeText(target, "Distance", "", {172, 0}, {110, 44}, 26, palette::kPrimary, kCenter,
                              engine::Text::Align::Right);
    distance.bold = true;
    readout.distanceText = &distance;
    readout.targetGroup = &target;
    target.SetActive(false);

    SceneObject& boarding = MakeRect(hud, "Boarding", kReadoutPlace, {320, 52}, kBottomRight);
    MakeImage(boarding, "Background", {0, 0}, {320, 52}, palette::kPanel, kCenter,
              engine::Image::Shape::RoundedRectangle);
    MakeImage(boarding, "Icon", {-130, 0}, {34, 34}, palette::kGood, kCenter, engine::Image::Shape::Icon, "person");
    auto& count = MakeText(boarding, "Count", "", {20, 0}, {240, 44}, 28, palette::kText);
    count.bold = true;
    readout.boardingText = &count;
    readout.boardingGroup = &boarding;
    boarding.SetActive(false);
}

}  // namespace

void BuildHudReadouts(SceneObject& hud, engine::Text& countdown, std::initializer_list<SceneObject*> clockParts,
                      engine::Text& instructions)
{
    GameController* controller = FindController(hud.scene());
    auto& brief = hud.AddComponent<MissionBrief>();
    brief.controller = controller;
    brief.countdown = &countdown;
    for (SceneObject* part : clockParts) brief.clockParts.emplace_back(part);
    brief.instructions = &instructions;
    brief.missionText = kMissionText;
    brief.freeRideText = kFreeRideText;
    // Gives the label the mission wording from the start; the brief holds both texts, so it can
    // put the free-ride one in its place.
    instructions.text = kMissionText;

    BuildSpeedometer(hud);
    BuildTargetReadout(hud, controller);
}

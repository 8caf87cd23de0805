// The simple flow's vehicle picker scene: three buses on a turntable, paging buttons, four
// attribute bars filled from each bus's real figures, a next button and a loading screen.
#include <string>

#include "garage/SelectionVehicle.h"
#include "garage/VehicleStats.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "save/GMF_PickerShowcase.h"
#include "save/GMF_PlayerSelection.h"
#include "scenes/BuildList.h"
#include "scenes/BusModel.h"
#include "scenes/GameContent.h"
#include "scenes/SimpleFlow.h"
#include "scenes/UiBuilder.h"

using namespace ui_build;
using simple_flow::Call;

namespace {

// What the scene needs of one bus: the settings its model is built from and the figures its bars
// show.
struct PickerEntry {
    engine::VehicleSettings bus;
    VehicleStats stats;
};

// The program reads and checks the content at start-up; a scene built without that (a test) reads
// it here. Without usable content the turntable shows plain buses with empty bars.
std::vector<PickerEntry> PickerEntries()
{
    // Loads only when no content is current. A failure is logged and the scene is still built: the
    // pointer is asked for again below, and each bus without an entry there falls back to a plain
    // one.
    if (!GameContent::Current())
        if (const std::string error = GameContent::Load(); !error.empty())
            engine::Log::Error("Vehicle picker: " + error + "; showing plain buses");
    const GameContent* content = GameContent::Current();
    std::vector<PickerEntry> entries;
    for (int number : simple_flow::kPickerVehicles) {
        // From 1-based number to index: 5 reads element 4. A number of 0 would wrap to the largest
        // size_t and so fail the range test below.
        const auto i = static_cast<size_t>(number - 1);
        // Settings and figures sit in two separate vectors, so the index must fit both. Either
        // branch adds exactly one entry, which keeps the list as long as kPickerVehicles and in
        // its order.
        if (content && i < content->vehicles.size() && i < content->vehicleStats.size()) {
            entries.push_back({content->vehicles[i], content->vehicleStats[i]});
        } else {
            PickerEntry plain;
            plain.bus.name = "Bus " + std::to_string(number);
            plain.bus.color = palette::kPrimary;
            entries.push_back(plain);
        }
    }
    return entries;
}

// y is measured from the panel's top, downwards negative. The returned image is the moving part:
// 216 by 22 inside a track of 220 by 26, shifted by 2 each way, so a rim of 2 units shows all
// round.
engine::Image& AttributeBar(SceneObject& panel, const std::string& name, const std::string& label, float y)
{
    MakeText(panel, name + "Label", label, {30, y}, {200, 40}, 26, palette::kText, kTopLeft, engine::Text::Align::Left);
    MakeImage(panel, name + "Track", {200, y - 6}, {220, 26}, palette::kDim, kTopLeft,
              engine::Image::Shape::RoundedRectangle);
    engine::Image& bar = MakeImage(panel, name, {202, y - 8}, {216, 22}, palette::kPrimary, kTopLeft);
    bar.fillMethod = engine::Image::FillMethod::Horizontal;
    return bar;
}

}  // namespace

// Two components on the canvas share the work: the picker holds the buses, their figures, the
// buttons and the bars, and the showcase holds the names and a pointer to the picker. Everything
// they refer to is created and assigned here before the function returns.
void BuildSimplePickerScene(engine::Scene& scene)
{
    AddGameManager(scene);
    engine::SceneObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>().background = Color::Hex(0x1b3a57);
    cam.transform.localPosition = {9.0f, 4.5f, -12.0f};
    // Aimed beside the turntable, so the bus stands clear of the attribute panel on the right.
    cam.transform.LookAt(engine::Vector3{3.0f, 1.4f, 2.0f});
    auto& environment = scene.CreateObject("Environment").AddComponent<engine::Environment>();
    // The camera stands about 16 units from the origin, far nearer than this, so fog does not
    // touch the buses.
    environment.fogStart = 200;
    environment.sky = Color::Hex(0x1b3a57);

    const std::vector<PickerEntry> entries = PickerEntries();
    engine::SceneObject& stage = scene.CreateObject("Showcase");
    engine::SceneObject& turntable = scene.CreateObject("Turntable", &stage);
    auto& floor = turntable.AddComponent<engine::MeshRenderer>();
    floor.primitive = engine::Primitive::Cylinder;
    floor.color = Color::Hex(0x5a6b7d);
    floor.size = {17, 0.2f, 17};
    // Half the thickness of 0.2, downwards, so the disc's top face lies at height 0.
    floor.offset = {0, -0.1f, 0};

    SceneObject& canvas = MakeCanvas(scene);
    auto& picker = canvas.AddComponent<GMF_PlayerSelection>();
    picker.nextScene = Scenes::LevelSelection;
    picker.previousScene = Scenes::MainMenu;
    auto& showcase = canvas.AddComponent<GMF_PickerShowcase>();
    showcase.picker = &picker;

    // The three lists filled here run in step: index i must mean the same bus in
    // playerAttributeObj, Players and names. Add to or skip all of them together.
    for (size_t i = 0; i < entries.size(); ++i) {
        engine::SceneObject& root = scene.CreateObject("Bus" + std::to_string(i + 1), &stage);
        root.AddComponent<SelectionVehicle>();
        BuildBusModel(scene, root, entries[i].bus);
        // Only the first bus starts visible, in line with the hidden left arrow and the first
        // figures put in the bars below.
        root.SetActive(i == 0);
        const VehicleStats& s = entries[i].stats;
        // Filled by position, so the order torque, acceleration, handling, off-road has to match
        // the fields of PlayerAttributes.
        picker.playerAttributeObj.push_back({&root, s.torque, s.acceleration, s.handling, s.offRoad});
        picker.Players.push_back(&root);
        showcase.names.push_back(entries[i].bus.name);
    }

    MakeText(canvas, "Title", "CHOOSE YOUR BUS", {0, -24}, {900, 80}, 52, palette::kPrimary, kTop).bold = true;
    engine::Button& back = MakeButton(canvas, "BackButton", "", {24, -24}, {84, 84}, palette::kSecondary, nullptr,
                                      kTopLeft, "back");
    // The phone has its back key; the desktop gets the same way back on screen.
    engine::Handle<GMF_PlayerSelection> live = &picker;
    // Reads previousScene at click time and loads that scene by name. It is added before the click
    // sound, because MakeButton was given no action of its own.
    back.AddListener([live] {
        if (GMF_PlayerSelection* p = live.Get()) engine::SceneManager::Load(ToString(p->previousScene));
    });
    simple_flow::AddClickSound(back);

    engine::Button& left = MakeButton(canvas, "LeftNavButton", "", {40, 0}, {110, 110}, palette::kSecondary,
                                      Call(picker, &GMF_PlayerSelection::LeftNav), kLeft, "arrow_left");
    simple_flow::AddClickSound(left);
    // At index 0 there is nothing to the left: hidden until the first step right.
    left.object().SetActive(false);
    picker.leftNavButton = &left;
    // The attribute panel is 450 wide and starts 40 from the right edge, so it reaches to -490; at
    // -520 the arrow stands 30 clear of it.
    engine::Button& right = MakeButton(canvas, "RightNavButton", "", {-520, 0}, {110, 110}, palette::kSecondary,
                                       Call(picker, &GMF_PlayerSelection::RightNav), kRight, "arrow_right");
    simple_flow::AddClickSound(right);
    // With a single bus there would be nowhere to step, so the arrow shows only from two entries
    // up.
    right.object().SetActive(entries.size() > 1);
    picker.rightNavButton = &right;

    // The bars below are 55 apart from -100 to -265. The last label is 40 high and ends at -305,
    // which leaves 25 of the 330, too little for a fifth row.
    SceneObject& panel = MakeRect(canvas, "Attributes", {-40, 40}, {450, 330}, kRight);
    panel.AddComponent<engine::Image>().color = palette::kPanel;
    panel.GetComponent<engine::Image>()->shape = engine::Image::Shape::RoundedRectangle;
    showcase.nameText = &MakeText(panel, "VehicleName", "", {0, -20}, {420, 56}, 38, palette::kPrimary, kTop);
    showcase.nameText->bold = true;
    picker.torque = &AttributeBar(panel, "Torque", "Torque", -100);
    picker.acceleration = &AttributeBar(panel, "Acceleration", "Acceleration", -155);
    picker.handling = &AttributeBar(panel, "Handling", "Handling", -210);
    picker.offRoad = &AttributeBar(panel, "OffRoad", "Off-road", -265);
    // Nothing fills the bars before the first step: they start with the first bus's figures.
    if (!entries.empty()) {
        // front() needs the test for an empty list above, and Attribute has to come after the four
        // bar pointers are assigned, since those are the bars it fills.
        const PlayerAttributes& first = picker.playerAttributeObj.front();
        picker.Attribute(first.torqueV, first.accelerationV, first.handlingV, first.offRoadV);
    }

    engine::Button& next = MakeButton(canvas, "NextButton", "Next", {-40, 40}, {300, 90}, palette::kGood,
                                      Call(picker, &GMF_PlayerSelection::NextButton), kBottomRight);
    simple_flow::AddClickSound(next);

    // The picker gets the hidden screen and its slider as plain pointers; both live under the same
    // canvas as the picker itself.
    const auto loading = simple_flow::BuildLoadingScreen(canvas);
    picker.loadingScreen = loading.screen;
    picker.loadingSlider = loading.bar;
}

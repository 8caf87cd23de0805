// The diagnostics scene "AdTestConsole": the ad test console's controls above its scrolling console,
// and the location probe writing to the same console. Reached by --scene AdTestConsole and by the
// settings panel's "Diagnostics".
//
// Index
//   --- Control builders ---
//   BuildAdTestConsoleScene
#include <memory>
#include <vector>

#include "ads/AdManager.h"
#include "ads/ScrollingTextArea.h"
#include "diagnostics/TestLocationService.h"
#include "platform/Rendering.h"
#include "platform/SceneManager.h"
#include "scenes/BuildList.h"
#include "scenes/UiBuilder.h"

namespace {

using namespace ui_build;
using engine::Handle;
using engine::Toggle;

// Five of these at a step of 240 leave gaps of 20 and take 1180 of the row's 1240.
constexpr Vector2 kKindSize{220, 56};
constexpr Vector2 kActionSize{180, 56};
// Narrower than the other buttons because seven share a row: at a step of 178 they leave gaps of
// 10 and take 1236 of 1240.
constexpr Vector2 kToolSize{168, 52};

// Shows what a text field holds (or its placeholder, dimmed) on the field's label.
class TextFieldLook : public engine::Behaviour {
public:
    Handle<engine::TextField> field;
    Handle<engine::Text> label;
    void OnUpdate() override
    {
        // Copied every frame instead of on a change event, so text set from code shows up just
        // like typed text.
        engine::TextField* f = field.Get();
        engine::Text* t = label.Get();
        if (!f || !t) return;
        const bool empty = f->text.empty();
        t->text = empty ? f->placeholder : f->text;
        t->color = empty ? Color(0.45f, 0.5f, 0.58f, 1) : Color(0.08f, 0.1f, 0.14f, 1);
    }
};

// --- Control builders ---

// A button carrying a toggle, with a tick ("Mark") shown while it is on; a click flips it, or, in a
// group, turns it on and the others off.
Toggle& MakeToggle(SceneObject& parent, const std::string& name, const std::string& caption, Vector2 position, Vector2 size,
                   bool on, std::function<void(bool)> onChanged, Vector2 anchor = kTop,
                   std::shared_ptr<std::vector<Handle<Toggle>>> group = nullptr)
{
    // Made without a click handler, because the listener needs the toggle, which is added to the
    // button's object afterwards.
    engine::Button& button = MakeButton(parent, name, caption, position, size, palette::kSecondary, nullptr, anchor);
    SceneObject& o = button.object();
    auto& toggle = o.AddComponent<Toggle>();
    // Set before onValueChanged is assigned, so building the scene calls no handler. For the same
    // reason the tick gets its first state by hand below.
    toggle.SetIsOn(on);
    engine::Image& tick = MakeImage(o, "Mark", {-6, 6}, {28, 28}, palette::kGood, kTopRight, engine::Image::Shape::Icon, "check");
    tick.object().SetActive(on);
    const Handle<SceneObject> mark = &tick.object();
    // The tick changes before the caller's handler runs, and the handler may be empty, as it is
    // for a toggle whose state is simply read elsewhere.
    toggle.onValueChanged = [mark, onChanged = std::move(onChanged)](bool value) {
        if (SceneObject* m = mark.Get()) m->SetActive(value);
        if (onChanged) onChanged(value);
    };
    const Handle<Toggle> self = &toggle;
    if (group) {
        // Each button in the group captures the same shared vector, so the first one also sees
        // toggles added after it. The captures keep the vector alive once the builder has
        // returned, and it holds only handles, not the toggles themselves.
        group->push_back(self);
        button.AddListener([self, group] {
            // Off first, then on: every handler sees its own kind leave before the new one arrives.
            for (const Handle<Toggle>& t : *group)
                if (t.Get() && t != self.Get()) t->SetIsOn(false);
            // Sets the toggle on instead of flipping it: a click on the one already on leaves it
            // on, so clicking cannot leave the group with nothing chosen.
            if (Toggle* t = self.Get()) t->SetIsOn(true);
        });
    } else {
        button.AddListener([self] {
            if (Toggle* t = self.Get()) t->SetIsOn(!t->isOn());
        });
    }
    return toggle;
}

engine::TextField& MakeField(SceneObject& parent, const std::string& name, const std::string& caption,
                             const std::string& placeholder, Vector2 position, Vector2 size)
{
    // The caption is centred 60 to the left of the box's left edge: for the tag field at x -330
    // and width 300 that is -330 - 150 - 60 = -540.
    MakeText(parent, name + "Label", caption, {position.x - size.x / 2 - 60, position.y}, {110, size.y}, 24,
             palette::kMuted, kTop, engine::Text::Align::Right);
    engine::Image& box = MakeImage(parent, name, position, size, Color(0.93f, 0.95f, 0.97f, 1), kTop,
                                   engine::Image::Shape::RoundedRectangle);
    auto& field = box.object().AddComponent<engine::TextField>();
    field.placeholder = placeholder;
    // Starting 12 in and 24 narrower than the box, the text keeps a margin of 12 on both sides:
    // 276 wide in a box of 300.
    engine::Text& label = MakeText(box.object(), "Text", placeholder, {12, 0}, {size.x - 24, size.y}, 24,
                                   palette::kText, kLeft, engine::Text::Align::Left);
    // Keeps the label in step with the field; without it the label would stay at the placeholder
    // set above.
    auto& look = box.object().AddComponent<TextFieldLook>();
    look.field = &field;
    look.label = &label;
    return field;
}

}  // namespace

void BuildAdTestConsoleScene(engine::Scene& scene)
{
    AddGameManager(scene);
    engine::SceneObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>().background = Color::Hex(0x18222e);

    // Created before the ad manager and the location probe, since both are given its address.
    SceneObject& consoleObject = scene.CreateObject("Console");
    auto& console = consoleObject.AddComponent<ScrollingTextArea>();
    console.height = 260;
    console.xPadding = 10;
    console.yPadding = 10;

    SceneObject& managerObject = scene.CreateObject("AdManager");
    auto& manager = managerObject.AddComponent<AdManager>();
    manager.console = &console;
    // The controls below bind their clicks to the manager through this handle, so the manager must
    // exist before any of them is made.
    const Handle<AdManager> m = &manager;

    SceneObject& probe = scene.CreateObject("LocationProbe");
    auto& location = probe.AddComponent<TestLocationService>();
    location.console = &console;
    location.adManager = &manager;

    SceneObject& canvas = MakeCanvas(scene);
    SceneObject& panel = MakeFill(canvas, "AdTestConsole");
    MakeWash(panel, "Background", Color::Hex(0x1f2d3b));

    // Title bar.
    SceneObject& bar = MakeRect(panel, "TopBar", {0, 0}, {1280, kBannerBarHeight}, kTop);
    SpanParentWidth(bar);
    bar.AddComponent<engine::Image>().color = palette::kPanel;
    MakeButton(bar, "BackButton", "Back", {16, 0}, {140, 52}, palette::kSecondary,
               [] { engine::SceneManager::Load(kMenuSceneIndex); }, kLeft);
    MakeText(bar, "Title", "AD TEST\nCONSOLE", {170, 0}, {140, 64}, 26, palette::kPrimary, kLeft, engine::Text::Align::Left)
        .bold = true;
    // In no group, so each click flips it. It starts on without DebugLogSwitch being called; the
    // first click calls it with false.
    MakeToggle(bar, "DebugToggle", "Debug logs", {-16, 0}, {190, 52}, true, Bind(m, &AdManager::DebugLogSwitch), kRight);

    // The ad kinds, one on at a time.
    auto kinds = std::make_shared<std::vector<Handle<Toggle>>>();
    struct Kind {
        const char* name;
        const char* caption;
        // Takes the toggle's new value, because a handler is called when its kind is switched off
        // as well as when it is switched on.
        void (AdManager::*handler)(bool);
    };
    // The order here is the order on screen from left to right, and the first entry is the one
    // that starts on. A new kind also needs the loop's count and the spacing changed.
    const Kind kindList[] = {{"InterstitialToggle", "Interstitial", &AdManager::InterstitialSelected},
                             {"VideoToggle", "Video", &AdManager::VideoSelected},
                             {"IncentivizedToggle", "Incentivized", &AdManager::IncentivizedSelected},
                             {"BannerToggle", "Banner", &AdManager::BannerSelected},
                             {"OfferwallToggle", "Offerwall", &AdManager::OfferwallSelected}};
    // The control rows are 60 high and start 72 apart (-104, -176, -248, -320), which leaves 12
    // between them.
    SceneObject& kindRow = MakeRect(panel, "Kinds", {0, -104}, {1240, 60}, kTop);
    // Centres run from -480 + 240 * 0 = -480 through 0 at i = 2 to 480 at i = 4, so the row is
    // symmetric about the middle.
    for (int i = 0; i < 5; ++i)
        MakeToggle(kindRow, kindList[i].name, kindList[i].caption, {-480.0f + 240.0f * static_cast<float>(i), 0}, kKindSize,
                   i == 0, Bind(m, kindList[i].handler), kCenter, kinds);

    // Tag and the actions every kind has.
    SceneObject& actions = MakeRect(panel, "Actions", {0, -176}, {1240, 60}, kTop);
    // The manager gets the field itself and not a copy of its text, so what is typed later can be
    // read from there.
    manager.adTagTextField = &MakeField(actions, "TagField", "Tag", "default", {-330, 0}, {300, 56});
    MakeButton(actions, "FetchButton", "Fetch", {30, 0}, kActionSize, palette::kGood, Bind(m, &AdManager::FetchButton));
    MakeButton(actions, "IsAvailableButton", "Is available", {230, 0}, kActionSize, palette::kSecondary,
               Bind(m, &AdManager::IsAvailableButton));
    MakeButton(actions, "ShowButton", "Show", {430, 0}, kActionSize, palette::kPrimary, Bind(m, &AdManager::ShowButton));

    // What only some kinds have.
    SceneObject& standard = MakeRect(panel, "StandardControls", {0, -248}, {1240, 60}, kTop);
    MakeText(standard, "Hint", "Fetch, wait for \"loaded\", check, then show.", {0, 0}, {900, 56}, 24, palette::kMuted);
    // Lies on the same spot as the standard and offerwall rows, so only one of the three should be
    // active at a time.
    SceneObject& banner = MakeRect(panel, "BannerControls", {0, -248}, {1240, 60}, kTop);
    // A group of its own: choosing a banner position must not switch off the chosen ad kind.
    auto positions = std::make_shared<std::vector<Handle<Toggle>>>();
    MakeToggle(banner, "TopToggle", "Top", {-330, 0}, kActionSize, true, Bind(m, &AdManager::BannerPositionTop), kCenter,
               positions);
    MakeToggle(banner, "BottomToggle", "Bottom", {-130, 0}, kActionSize, false, Bind(m, &AdManager::BannerPositionBottom),
               kCenter, positions);
    MakeButton(banner, "HideButton", "Hide", {130, 0}, kActionSize, palette::kSecondary, Bind(m, &AdManager::HideButton));
    MakeButton(banner, "DestroyButton", "Destroy", {330, 0}, kActionSize, palette::kDanger, Bind(m, &AdManager::DestroyButton));
    SceneObject& offerwall = MakeRect(panel, "OfferwallControls", {0, -248}, {1240, 60}, kTop);
    // Needs no handler, because the manager holds the toggle itself.
    manager.offerwallCloseOnFirstClickToggle =
        &MakeToggle(offerwall, "CloseOnFirstClickToggle", "Close on click", {-420, 0}, {230, 56}, false, nullptr, kCenter);
    manager.offerwallCurrencyIdTextField = &MakeField(offerwall, "CurrencyIdField", "Currency", "(none)", {20, 0}, {260, 56});
    MakeButton(offerwall, "VCSRequestButton", "Currency update", {370, 0}, {240, 56}, palette::kSecondary,
               Bind(m, &AdManager::VCSRequestButton));
    // Interstitial is the kind that starts on, and the initial state calls no handler, so the rows
    // of the other kinds are hidden here by hand. If another kind is to start on, these two lines
    // must change with it.
    banner.SetActive(false);
    offerwall.SetActive(false);
    manager.standardControls = &standard;
    manager.bannerControls = &banner;
    manager.offerwallControls = &offerwall;

    // Consent and the SDK's tools.
    struct Tool {
        const char* name;
        const char* caption;
        void (AdManager::*handler)();
    };
    // Plain actions without a state, so their handlers take no argument, unlike those of the
    // kinds.
    const Tool tools[] = {{"AcceptGdprButton", "Accept GDPR", &AdManager::AcceptGdprButton},
                          {"RejectGdprButton", "Reject GDPR", &AdManager::RejectGdprButton},
                          {"GdprDataAButton", "GDPR data A", &AdManager::SetGdprDataA},
                          {"GdprDataBButton", "GDPR data B", &AdManager::SetGdprDataB},
                          {"ClearGdprDataButton", "Clear data", &AdManager::ClearGdprData},
                          {"RemoteDataButton", "Remote data", &AdManager::RemoteDataButton},
                          {"MediationTestButton", "Test suite", &AdManager::ShowMediationTest}};
    SceneObject& toolRow = MakeRect(panel, "Tools", {0, -320}, {1240, 60}, kTop);
    // Centres run from -534 to -534 + 178 * 6 = 534, with the fourth button at 0. The count must
    // match the table above.
    for (int i = 0; i < 7; ++i)
        MakeButton(toolRow, tools[i].name, tools[i].caption, {-534.0f + 178.0f * static_cast<float>(i), 0}, kToolSize,
                   palette::kSecondary, Bind(m, tools[i].handler));
}

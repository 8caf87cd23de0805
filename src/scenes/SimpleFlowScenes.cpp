// The simple flow's build list, its splash and main menu scenes, and the loading screen that the
// picker and the level grid share.
#include "scenes/SimpleFlow.h"

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/BuildSettings.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "save/GMF_MainMenu.h"
#include "save/GMF_SplashScreen.h"
#include "scenes/BuildList.h"
#include "scenes/DialogTable.h"
#include "scenes/UiBuilder.h"

using namespace ui_build;
using simple_flow::Call;

// Keep each position and each name tied to Scenes. The picker's back button loads by ToString of a
// Scenes value, so an entry spelled any other way would not be found by it, and one moved out of
// order would no longer match its enum value.
std::vector<engine::SceneEntry> SimpleBuildList()
{
    return {
        {std::string(ToString(Scenes::SplashScreen)), BuildSimpleSplashScene},
        {std::string(ToString(Scenes::MainMenu)), BuildSimpleMainMenuScene},
        {std::string(ToString(Scenes::LevelSelection)), BuildSimpleLevelGridScene},
        {std::string(ToString(Scenes::PlayerSelection)), BuildSimplePickerScene},
        {std::string(ToString(Scenes::GamePlay)), BuildGameplayScene},
    };
}

namespace simple_flow {

// Call this after the button's own listeners are on, or the sound is queued ahead of the action.
// The lambda captures nothing and asks for the GameManager at click time, so it holds no pointer
// into the scene.
void AddClickSound(engine::Button& button)
{
    button.AddListener([] { GameManager::Instance().PlayButtonSound(); });
}

// The returned pointers refer to objects under the given canvas. The picker and the level grid
// store them in their controller components, which then drive the bar through SetValue.
LoadingScreenParts BuildLoadingScreen(SceneObject& canvas)
{
    SceneObject& screen = MakeFill(canvas, "LoadingScreen");
    MakeWash(screen, "Background", Color::Hex(0x1b3a57));
    MakeImage(screen, "Bus", {0, 120}, {180, 180}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, "bus");
    MakeText(screen, "Title", "LOADING", {0, -10}, {600, 80}, 56, palette::kText).bold = true;
    // The back is 860 by 60 and the fill below 800 by 30, both centred at the same place, which
    // leaves a rim of 30 units at each end and 15 above and below.
    MakeImage(screen, "BarBack", {0, -100}, {860, 60}, palette::kPanel, kCenter, engine::Image::Shape::RoundedRectangle);
    SceneObject& barObject = MakeRect(screen, "LoadingSlider", {0, -100}, {800, 48});
    auto& bar = barObject.AddComponent<engine::Slider>();
    bar.minValue = 0;
    bar.maxValue = 1;
    // Set before onValueChanged is attached, so this call does not reach the picture; the fill
    // gets its own zero further down.
    bar.SetValue(0);
    bar.SetEnabled(false);  // it shows the load; the player does not drag it
    // Drawn as a filling bar, as the main flow's: a slider with a picture of its own shows no knob.
    auto& fill = MakeImage(barObject, "Fill", {0, 0}, {800, 30}, palette::kPrimary);
    fill.fillMethod = engine::Image::FillMethod::Horizontal;
    fill.SetFillAmount(0);
    // The slider keeps this callback, so it holds a handle and does nothing once the image is
    // gone. With the range 0 to 1 the value passes straight through as the filled share: 0.25
    // shows 200 of the 800 units.
    bar.onValueChanged = [fill = engine::Handle<engine::Image>(&fill)](float value) {  // the range is 0 to 1
        if (engine::Image* image = fill.Get()) image->SetFillAmount(value);
    };
    screen.SetActive(false);
    return {&screen, &bar};
}

}  // namespace simple_flow

namespace {

// Both callers pass the same colour that they give their full-screen wash, so change the two
// together.
void AddCamera(engine::Scene& scene, Color background)
{
    engine::SceneObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>().background = background;
}

// The action goes in through MakeButton first and the click sound is added afterwards, which keeps
// the order AddClickSound expects.
engine::Button& MenuButton(SceneObject& parent, const std::string& name, const std::string& caption, Vector2 position,
                           Vector2 size, Color color, std::function<void()> onClick, Vector2 anchor = kCenter)
{
    engine::Button& button = MakeButton(parent, name, caption, position, size, color, std::move(onClick), anchor);
    simple_flow::AddClickSound(button);
    return button;
}

// A dimmed, modal panel: the wash under it takes the clicks meant for the menu behind. Opaque, so
// the menu's captions do not show through the dialog's text. Its buttons click as the menu's do.
void FillMenuDialog(SceneObject& dialog, Vector2 size, const std::string& title, std::vector<LabelRow> body,
                    std::vector<ButtonRow> buttons)
{
    // The title goes in front of the caller's rows, also when there are none, as in the exit
    // dialog. It sits 60 below the panel's top edge: a panel 500 high has its top at 250, so the
    // title is centred at 190.
    body.insert(body.begin(),
                {"Title", title, {0, size.y / 2 - 60}, {size.x - 60, 70}, 44, palette::kPrimary, Weight::Bold});
    // body and buttons are moved from here and must not be read again; the loop below uses the
    // created buttons in parts.
    const DialogParts parts = FillDialog(dialog, {.card = {"Panel", {0, 0}, size, palette::kCard},
                                                 .labels = std::move(body),
                                                 .buttons = std::move(buttons)});
    parts.wash->object().AddComponent<engine::Button>();  // swallows clicks outside the panel
    for (engine::Button* button : parts.buttons) simple_flow::AddClickSound(*button);
    dialog.SetActive(false);
}

// Holds a handle, not a pointer, because the listener may be asked after the object is destroyed.
// A dialog can be passed before it is filled, since only the object itself is remembered.
std::function<void()> Hide(SceneObject& object)
{
    engine::Handle<SceneObject> live = &object;
    return [live] {
        if (SceneObject* o = live.Get()) o->SetActive(false);
    };
}

}  // namespace

void BuildSimpleSplashScene(engine::Scene& scene)
{
    AddGameManager(scene);
    AddCamera(scene, Color::Hex(0x12202e));
    SceneObject& canvas = MakeCanvas(scene);
    MakeWash(canvas, "Background", Color::Hex(0x12202e));
    MakeImage(canvas, "Picture", {0, 110}, {300, 300}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, "bus");
    auto& title = MakeText(canvas, "Title", "BUS DRIVE", {0, -100}, {900, 120}, 88, palette::kPrimary);
    title.bold = true;
    MakeText(canvas, "Subtitle", "pick a bus, pick a level, drive", {0, -180}, {900, 50}, 30, palette::kMuted);

    // Next scene and wait time are given to the component here; the scene itself has no other
    // logic, and its pictures and texts stay as built.
    auto& splash = canvas.AddComponent<GMF_SplashScreen>();
    splash.nextScene = Scenes::MainMenu;
    splash.waitTime = simple_flow::kSplashWaitSeconds;
}

// The menu component comes first, because each button's listener takes a handle to it. The two
// dialogs are built last and handed over through helpScreen and exitDialogBox, so both pointers
// are set by the time the function returns.
void BuildSimpleMainMenuScene(engine::Scene& scene)
{
    AddGameManager(scene);
    AddCamera(scene, Color::Hex(0x1b3a57));
    SceneObject& canvas = MakeCanvas(scene);
    MakeWash(canvas, "Background", Color::Hex(0x1b3a57));
    auto& menu = canvas.AddComponent<GMF_MainMenu>();
    menu.nextScene = Scenes::PlayerSelection;
    menu.applicationId = engine::BuildSettings::Get().rateApplicationId;

    SceneObject& panel = MakeFill(canvas, "MainMenu");
    MakeImage(panel, "Picture", {0, 220}, {160, 160}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, "bus");
    MakeText(panel, "Title", "BUS DRIVE", {0, 100}, {900, 110}, 80, palette::kPrimary).bold = true;
    MenuButton(panel, "PlayButton", "Play", {0, -30}, {380, 96}, palette::kGood, Call(menu, &GMF_MainMenu::Play));
    MenuButton(panel, "HelpButton", "Help", {0, -140}, {380, 80}, palette::kSecondary,
               Call(menu, &GMF_MainMenu::HelpScreen));
    // The three lower buttons hang on different anchors, so their offsets point inwards: +40 from
    // the left edge, -40 from the right, 0 for the middle one.
    MenuButton(panel, "RateUsButton", "Rate us", {40, 40}, {240, 72}, palette::kSecondary,
               Call(menu, &GMF_MainMenu::RateUs), kBottomLeft);
    MenuButton(panel, "MoreGamesButton", "More games", {0, 40}, {240, 72}, palette::kSecondary,
               Call(menu, &GMF_MainMenu::MoreGames), kBottom);
    // Bound to the same GMF_MainMenu::Exit as the exit dialog's Yes button, so a change to that
    // handler affects both.
    MenuButton(panel, "ExitButton", "Exit", {-40, 40}, {240, 72}, palette::kDanger, Call(menu, &GMF_MainMenu::Exit),
               kBottomRight);

    SceneObject& help = MakeFill(canvas, "HelpScreen");
    // The number of hits comes from Player::kHurdlesToFail, so the text follows the rule when it
    // changes. The body fills the space tightly: centred at 10 and 300 high it ends at -140, and
    // the Close button's top is at -142, so another line of text needs a taller panel.
    FillMenuDialog(help, {900, 500}, "HOW TO PLAY",
                   {{"Body",
                     "Pick a bus, then a level.\n"
                     "Drive to the pickup point and wait while the passengers board.\n"
                     "Take them to the destination before the clock runs out.\n"
                     "Arrows or WASD drive, Space is the handbrake, C changes the camera.\n"
                     "Every hurdle you hit damages the bus: " + std::to_string(Player::kHurdlesToFail) +
                         " hits end the mission.",
                     {0, 10}, {800, 300}, 28}},
                   {{"CloseButton", "Close", {0, -180}, {260, 76}, palette::kPrimary, Hide(help)}});
    menu.helpScreen = &help;

    SceneObject& exit = MakeFill(canvas, "ExitDialog");
    // Yes goes to the menu, while No only hides this dialog. The buttons are centred 280 apart and
    // are 220 wide, which leaves 60 between them.
    FillMenuDialog(exit, {640, 340}, "QUIT THE GAME?", {},
                   {{"YesButton", "Yes", {-140, -70}, {220, 80}, palette::kDanger, Call(menu, &GMF_MainMenu::Exit)},
                    {"NoButton", "No", {140, -70}, {220, 80}, palette::kGood, Hide(exit)}});
    menu.exitDialogBox = &exit;
}

// The menu scene's panels.
//
// Index
//   --- Main menu and top bar ---
//   --- Settings panel ---
//   --- Vehicle showcase ---
//   --- Car grid ---
//   --- Mode selection ---
//   --- Level strip ---
//   --- Loading screen ---
#include "scenes/MenuScreens.h"

#include <string>

#include "garage/CarSelection.h"
#include "garage/LevelItem.h"
#include "garage/LevelSelection.h"
#include "garage/LevelSwipeInput.h"
#include "garage/SelectionMenu.h"
#include "platform/Scene.h"
#include "scenes/DialogTable.h"
#include "scenes/MenuDetails.h"
#include "scenes/UiBuilder.h"
#include "ui/LoadingScreen.h"
#include "ui/MainMenu.h"
#include "ui/ModeSelection.h"
#include "ui/ScreenLink.h"
#include "ui/SettingsItem.h"
#include "ui/SettingsMenu.h"
#include "ui/UITopBar.h"
#include "ui/t_BasicAlgo.h"

using namespace ui_build;

namespace {

constexpr Vector2 kWide{360, 84};
constexpr Vector2 kSmall{220, 72};

// A screen panel that fills the canvas and slides in from the left, out to the right.
template <class Screen>
Screen& MakePanel(SceneObject& canvas, const std::string& name, SCREEN_NAME id)
{
    SceneObject& panel = MakeFill(canvas, name);
    auto& screen = panel.AddComponent<Screen>();
    screen.Name = id;
    panel.AddComponent<t_BasicAlgo>();
    panel.SetActive(false);
    return screen;
}

void MakeBackdrop(SceneObject& panel, const std::string& title, Color color = Color::Hex(0x1b3a57))
{
    MakeWash(panel, "Background", color);
    MakeText(panel, "Title", title, {0, kUnderBannerY}, {900, 64}, 46, palette::kPrimary, kTop).bold = true;
}

engine::Button& MakeLink(SceneObject& parent, const std::string& name, const std::string& caption, Vector2 position,
                         SCREEN_NAME target, Vector2 anchor = kCenter)
{
    engine::Button& button = MakeButton(parent, name, caption, position, kSmall, palette::kSecondary, nullptr, anchor);
    auto& link = button.object().AddComponent<ScreenLink>();
    link.target = target;
    button.AddListener(link, &ScreenLink::OnClick);
    return button;
}

}  // namespace

// --- Main menu and top bar ---

MainMenu& BuildMainMenuPanel(SceneObject& canvas)
{
    auto& menu = MakePanel<MainMenu>(canvas, "MainMenu", SCREEN_NAME::MAIN_MENU);
    SceneObject& panel = menu.object();
    MakeWash(panel, "Background", Color::Hex(0x1b3a57));
    auto& title = MakeText(panel, "Title", "BUS DRIVE", {0, 190}, {900, 120}, 84, palette::kPrimary);
    title.bold = true;
    menu.titleImage = &title.object();

    MakeButton(panel, "PlayButton", "Play", {0, 50}, kWide, palette::kGood,
               engine::Listener(menu, &MainMenu::OnPlayButton));
    MakeButton(panel, "FreeRideButton", "Free ride", {0, -50}, kWide, palette::kPrimary,
               engine::Listener(menu, &MainMenu::OnFreeRideButton));
    MakeButton(panel, "SettingsButton", "Settings", {0, -150}, kWide, palette::kSecondary,
               engine::Listener(menu, &MainMenu::OnSettingsButton));
    MakeButton(panel, "RateUsButton", "Rate us", {40, 40}, kSmall, palette::kSecondary,
               engine::Listener(menu, &MainMenu::OnRateUsButton), kBottomLeft);
    MakeButton(panel, "MoreGamesButton", "More games", {0, 40}, kSmall, palette::kSecondary,
               engine::Listener(menu, &MainMenu::OnMoreGamesbutton), kBottom);
    MakeButton(panel, "ExitButton", "Exit", {-40, 40}, kSmall, palette::kDanger,
               engine::Listener(menu, &MainMenu::OnExitButton), kBottomRight);

    // The top bar rides on the main menu, so its star total is read again each time the menu shows.
    SceneObject& bar = MakeRect(panel, "TopBar", {0, 0}, {1280, kBannerBarHeight}, kTop);
    SpanParentWidth(bar);
    bar.AddComponent<engine::Image>().color = palette::kPanel;
    auto& topBar = bar.AddComponent<UITopBar>();
    // Stars and coins to the left of the banner's place.
    MakeImage(bar, "StarIcon", {20, 0}, {48, 48}, palette::kStar, kLeft, engine::Image::Shape::Icon, "star");
    topBar.stars = &MakeText(bar, "Stars", "0", {76, 0}, {80, 60}, 36, palette::kText, kLeft, engine::Text::Align::Left);
    AddTopBarCoins(bar);
    MakeButton(bar, "PrivacyButton", "Privacy", {-20, 0}, {180, 56}, palette::kSecondary,
               engine::Listener(topBar, &UITopBar::privacy), kRight);
    return menu;
}

// --- Settings panel ---

namespace {

// A settings button with its selection mark (child "Mark"), shown only while it is the choice.
engine::Button& MakeChoice(SceneObject& row, const std::string& name, const std::string& caption, float x,
                           std::function<void()> onClick, engine::Handle<SceneObject>& mark)
{
    engine::Button& button = MakeButton(row, name, caption, {x, 0}, {200, 70}, palette::kSecondary, std::move(onClick));
    auto& looks = button.object().AddComponent<SettingsItem>();
    looks.normalSprite = "button";
    looks.selectedSprite = "button_selected";
    looks.buttonImage = button.object().GetComponent<engine::Image>();
    engine::Image& tick = MakeImage(button.object(), "Mark", {-12, 12}, {36, 36}, palette::kGood, kTopRight,
                                    engine::Image::Shape::Icon, "check");
    tick.object().SetActive(false);
    mark = &tick.object();
    return button;
}

engine::Toggle& MakeSwitch(SceneObject& panel, const std::string& name, const std::string& caption, float y,
                           std::function<void()> onClick, engine::Handle<engine::Text>& label)
{
    label = &MakeText(panel, name + "Text", caption, {-160, y}, {260, 60}, 32, palette::kText, kCenter,
                      engine::Text::Align::Right);
    // Clear behind the switch: the pill alone says on (green, knob right) or off (grey, knob left).
    engine::Button& button = MakeButton(panel, name, "", {100, y}, {140, 60}, Color::Clear(), std::move(onClick));
    return button.object().AddComponent<engine::Toggle>();
}

}  // namespace

SceneObject& BuildSettingsPanel(SceneObject& canvas)
{
    // Modal over the main menu: a wash over the whole window takes every press and dims the menu,
    // and the card itself is opaque, so nothing behind shows through or sits half covered.
    SceneObject& panel = MakeFill(canvas, "Settings");
    auto& settings = panel.AddComponent<SettingsMenu>();
    // Its top edge stays under the banner's strip; the title in the card's top left corner.
    FillDialog(panel, {.wash = Color(0, 0, 0, 0.7f),
                       .card = {"Card", {0, -28}, {900, 564}, palette::kCard},
                       .labels = {{"Title", "SETTINGS", {-215, 222}, {430, 56}, 40, palette::kPrimary, Weight::Bold,
                                   kCenter, engine::Text::Align::Left}}});

    settings.Sound = &MakeSwitch(panel, "SoundToggle", "Sound", 190,
                                 engine::Listener(settings, &SettingsMenu::OnSoundIndicatorButton), settings.soundText);
    settings.Music = &MakeSwitch(panel, "MusicToggle", "Music", 110,
                                 engine::Listener(settings, &SettingsMenu::OnMusicIndicatorButton), settings.musicText);

    settings.controllerText = &MakeText(panel, "ControlsText", "Steering", {0, 40}, {600, 50}, 30);
    SceneObject& controls = MakeRect(panel, "Controls", {0, -20}, {700, 80});
    const char* schemes[3] = {"Buttons", "Tilt", "Wheel"};
    for (int i = 0; i < 3; ++i)
        MakeChoice(controls, "Scheme" + std::to_string(i + 1), schemes[i], -220.0f + 220.0f * static_cast<float>(i),
                   engine::Listener(settings, &SettingsMenu::OnControlsIndicatorButton, i + 1),
                   settings.ControlIndicater[static_cast<size_t>(i)]);

    settings.modeText = &MakeText(panel, "ModeText", "Difficulty", {0, -85}, {600, 50}, 30);
    SceneObject& modes = MakeRect(panel, "Modes", {0, -145}, {700, 80});
    const char* levels[3] = {"Easy", "Normal", "Hard"};
    for (int i = 0; i < 3; ++i)
        MakeChoice(modes, "Mode" + std::to_string(i + 1), levels[i], -220.0f + 220.0f * static_cast<float>(i),
                   engine::Listener(settings, &SettingsMenu::OnModeIndicatorButton, i + 1),
                   settings.ModeIndicater[static_cast<size_t>(i)]);

    // One way out: Close. (Back would show the main menu under a panel that stays open.)
    BindKey(MakeButton(panel, "MenuButton", "Close", {0, -224}, kSmall, palette::kSecondary,
               engine::Listener(settings, &SettingsMenu::OnMenuButton)),
            engine::kBackKey);
    panel.SetActive(false);
    return panel;
}

// --- Vehicle showcase ---

UIScreen& BuildShowcasePanel(SceneObject& canvas, std::vector<engine::Handle<SceneObject>> models)
{
    auto& showcase = MakePanel<SelectionMenu>(canvas, "SelectionMenu", SCREEN_NAME::SELECTION_MENU);
    SceneObject& panel = showcase.object();
    // No full backdrop: the turning model shows through the middle of the panel.
    SpanParentWidth(MakeImage(panel, "TitleBar", {0, 0}, {1280, 110}, palette::kPanel, kTop).object());
    MakeText(panel, "Title", "CHOOSE\nYOUR BUS", {40, -15}, {260, 80}, 34, palette::kPrimary, kTopLeft,
             engine::Text::Align::Left)
        .bold = true;
    showcase.selectionVehicles = std::move(models);

    MakeButton(panel, "PreviousButton", "<", {40, 0}, {100, 120}, palette::kSecondary,
               engine::Listener(showcase, &SelectionMenu::OnNavigatePreviousButton), kLeft, "arrow_left");
    MakeButton(panel, "NextButton", ">", {-40, 0}, {100, 120}, palette::kSecondary,
               engine::Listener(showcase, &SelectionMenu::OnNavigateNextButton), kRight, "arrow_right");

    // A banner between the top buttons: the model stays in view under it.
    SceneObject& lock = MakeRect(panel, "Lock", {0, -128}, {420, 96}, kTop);
    auto& veil = lock.AddComponent<engine::Image>();
    veil.color = palette::kPanel;
    veil.shape = engine::Image::Shape::RoundedRectangle;
    MakeImage(lock, "Icon", {-160, 0}, {60, 60}, palette::kText, kCenter, engine::Image::Shape::Icon, "lock");
    MakeText(lock, "Text", "LOCKED", {40, 20}, {300, 40}, 30, palette::kDanger).bold = true;
    lock.SetActive(false);
    showcase.lockObject = &lock;

    // Play sits in the bottom right corner, clear of the turntable; the bus's card takes the middle.
    engine::Button& play = MakeButton(panel, "PlayButton", "Play", {-40, 40}, {280, 84}, palette::kGood,
                                      engine::Listener(showcase, &SelectionMenu::OnPlayButton), kBottomRight);
    BindKey(MakeButton(panel, "BackButton", "Back", {40, 40}, kSmall, palette::kSecondary,
               engine::Listener(showcase, &SelectionMenu::OnBackButton), kBottomLeft),
            engine::kBackKey);
    MakeButton(panel, "MenuButton", "Menu", {-20, -19}, {160, 72}, palette::kDanger,
               engine::Listener(showcase, &SelectionMenu::OnMenuButton), kTopRight);
    AddBusCard(panel, BusInfo::Follows::Showcase, &showcase, {0, 16}, kBottom, play, lock);
    // The grid and the mode selection have no way in from the game's own handlers.
    MakeLink(panel, "GridButton", "All buses", {40, -140}, SCREEN_NAME::CAR_SELECTION, kTopLeft);
    MakeLink(panel, "ModeButton", "Mode", {-40, -140}, SCREEN_NAME::MODE_SELECTION, kTopRight);
    return showcase;
}

// --- Car grid ---

UIScreen& BuildCarGridPanel(SceneObject& canvas)
{
    auto& grid = MakePanel<CarSelection>(canvas, "CarSelection", SCREEN_NAME::CAR_SELECTION);
    SceneObject& panel = grid.object();
    MakeBackdrop(panel, "ALL BUSES");

    SceneObject& cars = MakeRect(panel, "Cars", {-250, -25}, {660, 420});  // under the title, over Select
    for (int car = 1; car <= 6; ++car) {
        const int column = (car - 1) % 3, row = (car - 1) / 3;
        const Vector2 at{-220.0f + 220.0f * static_cast<float>(column), 105.0f - 210.0f * static_cast<float>(row)};
        SceneObject& button = MakeRect(cars, "Car" + std::to_string(car), at, {200, 190});
        button.AddComponent<engine::Button>().AddListener(grid, &CarSelection::OnCarSelectButton, car);
        // Child 0: the normal look, child 1: the selected look.
        MakeImage(button, "Normal", {0, 0}, {200, 190}, palette::kPanel, kCenter, engine::Image::Shape::RoundedRectangle);
        MakeImage(button, "Selected", {0, 0}, {200, 190}, palette::kPrimary, kCenter,
                  engine::Image::Shape::RoundedRectangle)
            .object()
            .SetActive(false);
        MakeText(button, "Text", BusName(car), {0, 0}, {190, 80}, 26).bold = true;
        grid.buttons.push_back(&button);
        grid.carInfoSprites.push_back("car_info_" + std::to_string(car));
    }

    grid.carInfo = &MakeImage(panel, "CarInfo", {330, 150}, {420, 130}, palette::kPanel, kCenter,
                              engine::Image::Shape::Icon, "car_info_1");
    SceneObject& lock = MakeRect(panel, "Lock", {330, 150}, {420, 130});
    auto& veil = lock.AddComponent<engine::Image>();
    veil.color = palette::kDim;
    veil.raycastTarget = false;
    MakeImage(lock, "Icon", {-150, 10}, {70, 70}, palette::kText, kCenter, engine::Image::Shape::Icon, "lock").raycastTarget =
        false;
    MakeText(lock, "Text", "LOCKED", {40, 26}, {240, 44}, 30, palette::kDanger).bold = true;
    lock.SetActive(false);
    grid.lockObject = &lock;

    engine::Button& select = MakeButton(panel, "SelectButton", "Select", {0, 40}, kWide, palette::kGood,
                                        engine::Listener(grid, &CarSelection::OnSelectButton), kBottom);
    AddBusCard(panel, BusInfo::Follows::Grid, nullptr, {330, -60}, kCenter, select, lock);
    MakeButton(panel, "InfoButton", "Showcase", {-40, 40}, kSmall, palette::kSecondary,
               engine::Listener(grid, &CarSelection::OnCarInfoButton), kBottomRight);
    BindKey(MakeButton(panel, "BackButton", "Back", {40, 40}, kSmall, palette::kSecondary,
               engine::Listener(grid, &CarSelection::OnBackButton), kBottomLeft),
            engine::kBackKey);
    return grid;
}

// --- Mode selection ---

UIScreen& BuildModeSelectionPanel(SceneObject& canvas)
{
    auto& mode = MakePanel<ModeSelection>(canvas, "ModeSelection", SCREEN_NAME::MODE_SELECTION);
    SceneObject& panel = mode.object();
    MakeBackdrop(panel, "CHOOSE A MODE");
    MakeButton(panel, "MissionButton", "Missions", {0, 60}, kWide, palette::kGood,
               engine::Listener(mode, &ModeSelection::OnMissionButton));
    MakeButton(panel, "FreeRideButton", "Free ride", {0, -50}, kWide, palette::kPrimary,
               engine::Listener(mode, &ModeSelection::OnFreeRideButton));
    BindKey(MakeButton(panel, "BackButton", "Back", {40, 40}, kSmall, palette::kSecondary,
               engine::Listener(mode, &ModeSelection::OnBackButton), kBottomLeft),
            engine::kBackKey);
    return mode;
}

// --- Level strip ---

UIScreen& BuildLevelSelectionPanel(SceneObject& canvas)
{
    auto& levels = MakePanel<LevelSelection>(canvas, "LevelSelection", SCREEN_NAME::LEVEL_SELECTION);
    SceneObject& panel = levels.object();
    MakeBackdrop(panel, "CHOOSE A LEVEL");

    // One level a page: the buttons sit 960 units apart on the strip, so each swipe brings the
    // next level to the middle of the screen.
    // One page shows at a time, whatever the window's shape: the strip is masked to a page-wide
    // window, so the neighbouring levels neither peek in at a wide window nor sit under the arrows.
    SceneObject& window = MakeRect(panel, "StripWindow", {0, -10}, {LevelSelection::kPageWidth, 420});
    SceneObject& strip = MakeRect(panel, "Strip", {0, -10}, {1280, 400});
    strip.AddComponent<engine::RectMask>().area = window.GetComponent<engine::UiRect>();
    levels.mainObject = &strip;
    levels.isLocal = true;
    for (int level = 1; level <= 10; ++level) {
        SceneObject& button = MakeRect(strip, std::to_string(level), {LevelSelection::kPageWidth * static_cast<float>(level - 1), 0},
                                       {380, 380});
        auto& face = button.AddComponent<engine::Image>();
        face.color = palette::kSecondary;
        face.shape = engine::Image::Shape::RoundedRectangle;
        face.sprite = "level_locked";
        button.AddComponent<LevelItem>().normalSprite = "level_open";
        button.AddComponent<engine::Button>().AddListener(levels, &LevelSelection::OnLevelButton, level);
        // Child 0: the lock; child 1: the three-star mark; "Stars": the three stars, in order.
        MakeImage(button, "Lock", {130, -130}, {60, 60}, palette::kText, kCenter, engine::Image::Shape::Icon, "lock");
        MakeImage(button, "ThreeStarMark", {-14, -14}, {56, 56}, palette::kStar, kTopRight, engine::Image::Shape::Icon,
                  "check");
        SceneObject& stars = MakeRect(button, "Stars", {0, -140}, {240, 64});
        for (int s = 0; s < 3; ++s)
            MakeImage(stars, "Star" + std::to_string(s + 1), {-70.0f + 70.0f * static_cast<float>(s), 0}, {58, 58},
                      palette::kStar, kCenter, engine::Image::Shape::Icon, "star")
                .object()
                .SetActive(false);
        MakeText(button, "Text", std::to_string(level), {0, 40}, {200, 110}, 96).bold = true;
        AddLevelCardTexts(button, level);
    }

    MakeText(panel, "Hint", "Swipe or use the arrows to see more levels", {0, 70}, {700, 40}, 24, palette::kMuted, kBottom);
    // The swipe handler reports each swipe on its label ("You swiped left!"); that is a read-out
    // for scripts and tests, not for the player, so the label is written but never drawn.
    auto& info = MakeText(panel, "SwipeInfo", "", {0, 70}, {700, 40}, 24, palette::kMuted, kBottom);
    info.SetEnabled(false);
    info.object().AddComponent<LevelSwipeInput>().infoText = &info;
    AddLevelPager(panel, levels);
    BindKey(MakeButton(panel, "BackButton", "Back", {40, 40}, kSmall, palette::kSecondary,
               engine::Listener(levels, &LevelSelection::OnBackButton), kBottomLeft),
            engine::kBackKey);
    return levels;
}

// --- Loading screen ---

UIScreen& BuildLoadingPanel(SceneObject& canvas)
{
    auto& loading = MakePanel<LoadingScreen>(canvas, "Loading", SCREEN_NAME::LOADING);
    SceneObject& panel = loading.object();
    MakeBackdrop(panel, "LOADING", Color::Hex(0x12202e));
    loading.sceneName = "GamePlay";
    MakeImage(panel, "BarBack", {0, -40}, {820, 44}, palette::kPanel, kCenter, engine::Image::Shape::RoundedRectangle);
    auto& bar = MakeImage(panel, "Bar", {0, -40}, {800, 30}, palette::kPrimary);
    bar.fillMethod = engine::Image::FillMethod::Horizontal;
    bar.SetFillAmount(0);
    loading.loadingBar = &bar;
    loading.loadingPercentageText = &MakeText(panel, "Percentage", "0 %", {0, 30}, {300, 70}, 44);
    return loading;
}

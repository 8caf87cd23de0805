// The bus store: buses 1 to 4 of the vehicles file on the menu's turntable, one at a time, with
// the coin balance, the lock or owned mark, the price, Buy or Equip, the arrows, and the
// not-enough-coins dialog. Every button is named after what it asks GunStoreManager to do.
#include "scenes/StoreScreen.h"

#include <string>
#include <vector>

#include "garage/GunStoreManager.h"
#include "garage/SelectionMenu.h"
#include "garage/StoreBusModel.h"
#include "platform/Scene.h"
#include "scenes/DialogTable.h"
#include "scenes/MenuScreens.h"
#include "scenes/UiBuilder.h"
#include "ui/ScreenLink.h"
#include "ui/t_BasicAlgo.h"

using namespace ui_build;

namespace {

constexpr Vector2 kWide{360, 84};
constexpr Vector2 kSmall{220, 72};

// Entries 1 to 3 are priced by these names; entry 0 is free, whatever it is called.
const std::vector<std::string> kEntryNames = {"Starter", "Basic", "Mediam", "hard"};

engine::Button& MakeStoreButton(SceneObject& parent, GunStoreManager& store, const std::string& name,
                                const std::string& caption, Vector2 position, Vector2 size, Color color, Vector2 anchor,
                                const std::string& sprite = {})
{
    return MakeButton(parent, name, caption, position, size, color,
                      [store = engine::Handle<GunStoreManager>(&store), name] {
                          if (GunStoreManager* s = store.Get()) s->BtnController(name);
                      },
                      anchor, sprite);
}

// A modal dialog: a dim wash, a card with a message and a close button. The group itself is a
// button that takes every press, so nothing behind it answers while it shows.
SceneObject& MakeDialog(SceneObject& panel, const std::string& name, const std::string& title, const std::string& message,
                        std::function<void()> onClose)
{
    SceneObject& dialog = MakeFill(panel, name);
    dialog.AddComponent<engine::Button>();  // on the bare group: a button with a picture draws as one
    FillDialog(dialog, {.card = {.name = "Box", .position = {0, 20}, .size = {640, 300}, .holdsContent = true},
                        .labels = {{"Title", title, {0, -40}, {560, 60}, 40, palette::kPrimary, Weight::Bold, kTop},
                                   {"Text", message, {0, 15}, {580, 90}, 28}},
                        .buttons = {{"CloseButton", "Close", {0, 30}, kSmall, palette::kSecondary, std::move(onClose),
                                     Shortcut::None, kBottom}}});
    dialog.SetActive(false);
    return dialog;
}

// The showcase's way into the store. Its model is put away first: the store turns its own
// buses on the same turntable.
void AddStoreButton(UIScreen& showcase)
{
    SceneObject& panel = showcase.object();
    engine::Button& button = MakeButton(panel, "StoreButton", "Store", {280, -140}, kSmall, palette::kPrimary, nullptr, kTopLeft);
    auto& link = button.object().AddComponent<ScreenLink>();
    link.target = SCREEN_NAME::BUS_STORE;
    button.AddListener([menu = engine::Handle<SelectionMenu>(panel.GetComponent<SelectionMenu>()),
                        go = engine::Handle<ScreenLink>(&link)] {
        if (SelectionMenu* m = menu.Get())
            for (const auto& model : m->selectionVehicles)
                if (SceneObject* o = model.Get()) o->SetActive(false);
        if (ScreenLink* l = go.Get()) l->OnClick();
    });
}

}  // namespace

UIScreen& BuildStorePanel(SceneObject& canvas, UIScreen& showcase)
{
    AddStoreButton(showcase);

    SceneObject& panel = MakeFill(canvas, "Store");
    auto& store = panel.AddComponent<GunStoreManager>();
    store.Name = SCREEN_NAME::BUS_STORE;
    panel.AddComponent<t_BasicAlgo>();
    panel.SetActive(false);

    // No full backdrop: the bus on the turntable shows through the middle, as on the showcase.
    SpanParentWidth(MakeImage(panel, "TitleBar", {0, 0}, {1280, 110}, palette::kPanel, kTop).object());
    MakeText(panel, "Title", "BUS STORE", {40, -25}, {260, 60}, 40, palette::kPrimary, kTopLeft, engine::Text::Align::Left)
        .bold = true;

    SceneObject& coins = MakeRect(panel, "Coins", {-20, -20}, {240, 64}, kTopRight);
    MakeImage(coins, "Background", {0, 0}, {240, 64}, palette::kPanel, kCenter, engine::Image::Shape::RoundedRectangle);
    MakeImage(coins, "Icon", {-86, 0}, {44, 44}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, "coin");
    store.displayCash = &MakeText(coins, "CoinText", "0", {24, 0}, {160, 56}, 34);

    // One entry per bus: its name on the panel, its model on the turntable.
    engine::Scene& scene = panel.scene();
    SceneObject& stage = scene.CreateObject("StoreBuses");
    const auto models = BuildTurntableBuses(scene, stage, kEntryNames);
    const auto busNames = ShowcaseBusNames();
    // The name and the lock or owned mark share one row between the title bar and the bus's roof,
    // the name ending left of centre and the mark starting right of it, so neither covers the model.
    SceneObject& entries = MakeRect(panel, "Buses", {-150, -118}, {440, 64}, kTop);
    for (size_t i = 0; i < kEntryNames.size(); ++i) {
        SceneObject& entry = MakeRect(entries, kEntryNames[i], {0, 0}, {440, 64});
        MakeText(entry, "Name", i < busNames.size() ? busNames[i] : kEntryNames[i], {0, 0}, {440, 64}, 40,
                 palette::kText, kCenter, engine::Text::Align::Right)
            .bold = true;
        if (i < models.size()) entry.AddComponent<StoreBusModel>().model = models[i];
        entry.SetActive(false);
        store.gunSwipe.push_back(&entry);
    }

    SceneObject& locked = MakeRect(panel, "Locked", {230, -125}, {300, 50}, kTop);
    MakeImage(locked, "Icon", {-70, 0}, {44, 44}, palette::kText, kCenter, engine::Image::Shape::Icon, "lock");
    MakeText(locked, "Text", "LOCKED", {30, 0}, {180, 50}, 32, palette::kDanger).bold = true;
    store.lockImg = &locked;
    SceneObject& owned = MakeRect(panel, "Owned", {230, -125}, {300, 50}, kTop);
    MakeImage(owned, "Icon", {-70, 0}, {44, 44}, palette::kGood, kCenter, engine::Image::Shape::Icon, "check");
    MakeText(owned, "Text", "OWNED", {30, 0}, {180, 50}, 32, palette::kGood).bold = true;
    owned.SetActive(false);
    store.unlockImg = &owned;

    SceneObject& price = MakeRect(panel, "Price", {0, 150}, {620, 64}, kBottom);
    MakeImage(price, "Background", {0, 0}, {620, 64}, palette::kPanel, kCenter, engine::Image::Shape::RoundedRectangle);
    MakeImage(price, "Icon", {-270, 0}, {40, 40}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, "coin");
    store.displayBusPriceText = &MakeText(price, "PriceText", "", {20, 0}, {540, 56}, 30);
    store.displyBusPrice = &price;

    store.prev_button = &MakeStoreButton(panel, store, "Previous", "<", {40, 0}, {100, 120}, palette::kSecondary, kLeft,
                                         "arrow_left");
    store.next_button = &MakeStoreButton(panel, store, "Next", ">", {-40, 0}, {100, 120}, palette::kSecondary, kRight,
                                         "arrow_right");
    store.buy_button = &MakeStoreButton(panel, store, "Buy", "Buy", {0, 40}, kWide, palette::kPrimary, kBottom).object();
    SceneObject& equip = MakeStoreButton(panel, store, "Equiped", "Equip", {0, 40}, kWide, palette::kGood, kBottom).object();
    equip.SetActive(false);
    store.equiped_button = &equip;
    MakeStoreButton(panel, store, "back", "Back", {40, 40}, kSmall, palette::kSecondary, kBottomLeft);

    const engine::Handle<GunStoreManager> self(&store);
    store.Dialog_notEnoughCash = &MakeDialog(panel, "NotEnoughCoins", "NOT ENOUGH COINS",
                                             "Complete missions to earn more coins.", [self] {
                                                 if (GunStoreManager* s = self.Get()) s->backPurchaseGun();
                                             });
    store.Dialog_purchaseGold = &MakeDialog(panel, "PurchaseGold", "MORE COINS", "Every completed mission pays 150 coins.",
                                            [self] {
                                                if (GunStoreManager* s = self.Get()) s->backPurchaseGold();
                                            });
    return store;
}

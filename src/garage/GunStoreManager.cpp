/*
 * Runs the bus store: one bus of the list is on show, arrayIndexer says which, and the panel
 * reflects whether it is owned. Buttons arrive by name in BtnController, which browses, buys with
 * the stored coins or equips. Ownership and the equipped bus live in stored preferences, so they
 * are read back when the store next starts. Browsing and buying leave the equipped bus alone; only
 * equipping changes it.
 */
#include "garage/GunStoreManager.h"

#include "core/AppConstants.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "ui/ShowScreen.h"

using engine::Preferences;

namespace {

const std::string kBuyCar = "BuyCar_";
const std::string kCurrentGun = "CurrentGun";
const std::string kEquipeGun = "EquipeGun";
const std::string kUseGameplay = "use_gameplay";

void SetActive(const engine::Handle<engine::SceneObject>& o, bool active)
{
    if (engine::SceneObject* p = o.Get()) p->SetActive(active);
}

// The price text follows the index, not the entry's name.
const char* PriceText(int index)
{
    static const char* const kTexts[] = {"0 coins to purchase this bus.", "500 coins to purchase this bus.",
                                         "1000 coins to purchase this bus.", "1500 coins to purchase this bus."};
    return index >= 0 && index < 4 ? kTexts[index] : nullptr;
}

}  // namespace

bool GunStoreManager::IsOwned(int index) { return prefs::GetBool(prefs::Keyed(kBuyCar, index)); }

// Prices hang on the exact, case-sensitive object name. Any other name yields kNoPrice, and Buy
// then does nothing beyond the click sound.
int GunStoreManager::PriceOf(const std::string& entryName)
{
    if (entryName == "Basic") return 500;
    if (entryName == "Mediam") return 1000;
    if (entryName == "hard") return 1500;
    return kNoPrice;
}

void GunStoreManager::OnStart()
{
    // Bus 0 is granted on each start, before the ownership check below, so the fallback bus is an
    // owned one.
    prefs::SetBool(prefs::Keyed(kBuyCar, 0), true);
    arrayIndexer = Preferences::GetInt(kCurrentGun, 0);
    // Bad stored data: open on bus 0 rather than on no bus at all.
    if (arrayIndexer < 0 || arrayIndexer >= static_cast<int>(gunSwipe.size())) {
        engine::Log::Error("Stored CurrentGun " + std::to_string(arrayIndexer) + " is not a bus of the store; showing bus 0");
        arrayIndexer = 0;
    }
    // Only switches the current bus on; the others stay as the scene has them until ShowBus runs.
    if (!gunSwipe.empty()) SetActive(gunSwipe[static_cast<size_t>(arrayIndexer)], true);
    // A bus not owned keeps the panel as the scene built it: buy button, lock and price on.
    if (IsOwned(arrayIndexer)) ShowOwned(true);
    RefreshArrows();
}

void GunStoreManager::OnUpdate()
{
    // Read from storage each frame, so a purchase shows without any call to refresh the label.
    if (engine::Text* cash = displayCash.Get()) cash->text = std::to_string(Preferences::GetInt(AppConstants::SCORES, 0));
    if (engine::Text* price = displayBusPriceText.Get())
        if (const char* text = PriceText(arrayIndexer)) price->text = text;
}

void GunStoreManager::BtnController(const std::string& name)
{
    GameManager& gm = GameManager::Instance();
    // An empty store gives -1, so Next cannot advance and Buy finds no entry.
    const int last = static_cast<int>(gunSwipe.size()) - 1;
    if (name == "Next") {
        gm.PlayButtonSound();  // also at the last bus
        if (arrayIndexer < last) {
            ++arrayIndexer;
            ShowBus();
        }
    } else if (name == "Previous") {
        if (arrayIndexer > 0) {  // at the first bus not even the click
            gm.PlayButtonSound();
            --arrayIndexer;
            ShowBus();
        }
    } else if (name == "Buy") {
        gm.PlayButtonSound();
        const engine::SceneObject* entry =
            arrayIndexer >= 0 && arrayIndexer <= last ? gunSwipe[static_cast<size_t>(arrayIndexer)].Get() : nullptr;
        const int price = entry ? PriceOf(entry->name) : kNoPrice;
        if (price != kNoPrice) {
            // The coins are taken inside PurchaseCar before ownership is stored; a refusal changes
            // no stored value and only opens the dialog.
            if (PurchaseCar(Preferences::GetInt(AppConstants::SCORES, 0), price)) {
                prefs::SetBool(prefs::Keyed(kBuyCar, arrayIndexer), true);
                SetActive(buy_button, false);
                SetActive(lockImg, false);
                SetActive(unlockImg, true);
                SetActive(equiped_button, true);
            } else {
                SetActive(Dialog_notEnoughCash, true);
            }
        }
    } else if (name == "Equiped") {
        gm.PlayButtonSound();
        // Ownership is checked here as well, so the action has no effect on a locked bus even if
        // its button is pressed.
        if (IsOwned(arrayIndexer)) {
            Preferences::SetInt(kEquipeGun, arrayIndexer);
            Preferences::SetInt(kCurrentGun, arrayIndexer);
            Preferences::SetInt(kUseGameplay, arrayIndexer);
            // Store entries count from 0 and vehicles from 1: entry 2 is vehicle 3.
            gm.SelectVehicle(arrayIndexer + 1);
            // As the other vehicle screens: the level strip for missions, straight to the loading
            // screen for a free ride.
            ShowScreen(gm.GameMode == GAME_MODE::FREE_RIDE ? SCREEN_NAME::LOADING : SCREEN_NAME::LEVEL_SELECTION);
        }
    } else if (name == "back") {
        engine::SceneManager::Load(0);
    }
    RefreshArrows();
}

// Tests the balance passed in but deducts from the stored one, so callers should pass the current
// stored coins. An exact match is enough: 1000 coins buy a bus at 1000 and leave 0, while 999 are
// refused.
bool GunStoreManager::PurchaseCar(int total_collected_gold, int unlock_gun_gold)
{
    if (total_collected_gold < unlock_gun_gold) return false;
    Preferences::SetInt(AppConstants::SCORES, prefs::SaturatingSub(Preferences::GetInt(AppConstants::SCORES, 0), unlock_gun_gold));
    return true;
}

void GunStoreManager::backPurchaseGun() { SetActive(Dialog_notEnoughCash, false); }

void GunStoreManager::backPurchaseGold() { SetActive(Dialog_purchaseGold, false); }

// Buy button, lock and price go together, and the equip button and unlocked mark are their
// opposite, so one flag sets the whole panel.
void GunStoreManager::ShowOwned(bool owned)
{
    SetActive(buy_button, !owned);
    SetActive(equiped_button, owned);
    SetActive(lockImg, !owned);
    SetActive(unlockImg, owned);
    SetActive(displyBusPrice, !owned);
}

// Call after each change of arrayIndexer: it hides every other bus and brings the panel in line
// with the new one's ownership.
void GunStoreManager::ShowBus()
{
    for (size_t i = 0; i < gunSwipe.size(); ++i) {
        if (static_cast<int>(i) == arrayIndexer) {
            SetActive(gunSwipe[i], true);
            ShowOwned(IsOwned(arrayIndexer));
        } else {
            SetActive(gunSwipe[i], false);
        }
    }
}

// Testing for equality is enough because browsing keeps the index from 0 to the last entry. With
// four buses Next is disabled at 3 and Previous at 0.
void GunStoreManager::RefreshArrows()
{
    const int last = static_cast<int>(gunSwipe.size()) - 1;
    if (engine::Button* next = next_button.Get()) next->interactable = arrayIndexer != last;
    if (engine::Button* prev = prev_button.Get()) prev->interactable = arrayIndexer != 0;
}

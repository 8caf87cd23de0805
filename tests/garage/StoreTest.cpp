// The bus store in the real menu scene: what a fresh install shows, buying against the coin
// balance, the arrows at both ends, equipping and where the store opens next, and the way out.
#include <gtest/gtest.h>

#include <string>

#include "core/AppConstants.h"
#include "garage/GunStoreManager.h"
#include "platform/AdsSecondary.h"
#include "platform/Log.h"
#include "platform/Pointer.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "platform/Ui.h"
#include "platform/Swipe.h"
#include "scenes/BuildList.h"
#include "support/GameFixture.h"
#include "ui/UIManager.h"

using namespace engine;

namespace {

constexpr const char* kStore = "Canvas/Store";

class StoreTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        AdsSecondary::ResetForTests();
        Swipe::ResetForTests();
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        AdsSecondary::ResetForTests();
        Swipe::ResetForTests();
    }
    // stored runs after the first-run defaults, before the store first shows.
    void OpenStore(const std::function<void()>& stored = {}, const std::string& menuButton = "PlayButton")
    {
        BootList(MainBuildList(), kMenuSceneIndex);
        // A player who has answered the consent dialog: it does not cover the menu.
        Preferences::SetInt(AppConstants::GDPR, 1);
        Frames(1, kFrame);
        if (stored) stored();
        Click("Canvas/MainMenu/" + menuButton);
        Settle();
        CloseAd();
        Click("Canvas/SelectionMenu/StoreButton");
        Settle();
        ASSERT_EQ(GameManager::UI->CurrentScreen, SCREEN_NAME::BUS_STORE);
    }
    // The showcase shows the interstitial it cached over the menu; a player closes it first.
    void CloseAd()
    {
        if (AdsSecondary::IsShowing()) Click("SecondaryAd/CloseButton");
    }
    void Click(const std::string& path)
    {
        ASSERT_NE(ButtonAt(path), nullptr) << path;
        ASSERT_TRUE(PressAndRelease(path)) << path << " is not clickable";
        Frames(1, kFrame);
    }
    Button* ButtonAt(const std::string& path)
    {
        SceneObject* o = scene().Find(path);
        return o ? o->GetComponent<Button>() : nullptr;
    }
    void Settle() { Frames(5, kFrame); }
    static std::string In(const std::string& child) { return std::string(kStore) + "/" + child; }
    GunStoreManager& Store() { return *scene().Find(kStore)->GetComponent<GunStoreManager>(); }
    // The panel as it shows the bus on display: owned (equip) or for sale (buy, lock, price).
    void ExpectOwnedLook(bool owned)
    {
        EXPECT_EQ(Active(In("Equiped")), owned);
        EXPECT_EQ(Active(In("Owned")), owned);
        EXPECT_EQ(Active(In("Buy")), !owned);
        EXPECT_EQ(Active(In("Locked")), !owned);
    }
    void ExpectOnly(int bus)
    {
        static const char* kEntries[] = {"Starter", "Basic", "Mediam", "hard"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Active(In("Buses/") + kEntries[i]), i == bus) << kEntries[i];
            EXPECT_EQ(Active(std::string("StoreBuses/") + kEntries[i]), i == bus) << "model of " << kEntries[i];
        }
        EXPECT_EQ(Store().arrayIndexer, bus);
    }
    static constexpr float kFrame = 0.125f;
};

TEST_F(StoreTest, AFreshInstallOpensOnTheFreeBusOwned)
{
    OpenStore();
    ExpectOnly(0);
    ExpectOwnedLook(true);
    EXPECT_FALSE(Active(In("Price")));
    EXPECT_EQ(Preferences::GetInt("BuyCar_0", 0), 1);
    EXPECT_FALSE(ButtonAt(In("Previous"))->interactable);
    EXPECT_TRUE(ButtonAt(In("Next"))->interactable);
    EXPECT_EQ(scene().Find(In("Coins/CoinText"))->GetComponent<Text>()->text, "0");
    EXPECT_FALSE(Active("Showcase/Bus1")) << "the showcase's bus still turns under the store's";
    EXPECT_FALSE(Active(In("NotEnoughCoins")));
}

struct PurchaseCase {
    const char* name;
    int bus;
    int coins;
    bool bought;
    const char* priceText;
};

class StorePurchase : public StoreTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(StorePurchase, BuysExactlyWhenTheCoinsCoverThePrice)
{
    const PurchaseCase& c = GetParam();
    OpenStore([&] { Preferences::SetInt(AppConstants::SCORES, c.coins); });
    for (int i = 0; i < c.bus; ++i) Click(In("Next"));
    ExpectOnly(c.bus);
    ExpectOwnedLook(false);
    EXPECT_TRUE(Active(In("Price")));
    EXPECT_EQ(scene().Find(In("Price/PriceText"))->GetComponent<Text>()->text, c.priceText);

    const int clicks = Clicks();
    Click(In("Buy"));
    EXPECT_EQ(Clicks(), clicks + 1);
    const std::string key = "BuyCar_" + std::to_string(c.bus);
    const int price = c.bus * 500;
    if (c.bought) {
        EXPECT_EQ(Preferences::GetInt(AppConstants::SCORES, -1), c.coins - price);
        EXPECT_EQ(Preferences::GetInt(key, 0), 1);
        ExpectOwnedLook(true);
        EXPECT_FALSE(Active(In("NotEnoughCoins")));
        EXPECT_EQ(scene().Find(In("Coins/CoinText"))->GetComponent<Text>()->text, std::to_string(c.coins - price));
    } else {
        EXPECT_TRUE(Active(In("NotEnoughCoins")));
        EXPECT_EQ(Preferences::GetInt(AppConstants::SCORES, -1), c.coins);
        EXPECT_FALSE(Preferences::HasKey(key));
        ExpectOwnedLook(false);
        // The dialog takes the clicks until it is closed.
        const Vector2 overBuy = scene().Find(In("Buy"))->GetComponent<UiRect>()->CanvasRect().Center();
        EXPECT_EQ(PointerEvents::WidgetAt(scene(), overBuy), ButtonAt(In("NotEnoughCoins")))
            << "Buy is reachable under the dialog";
        Click(In("NotEnoughCoins/Box/CloseButton"));
        EXPECT_FALSE(Active(In("NotEnoughCoins")));
        EXPECT_FALSE(Preferences::HasKey(key));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Balances, StorePurchase,
    ::testing::Values(PurchaseCase{"BasicShortByOne", 1, 499, false, "500 coins to purchase this bus."},
                      PurchaseCase{"BasicExactly", 1, 500, true, "500 coins to purchase this bus."},
                      PurchaseCase{"MediamWithChange", 2, 2500, true, "1000 coins to purchase this bus."},
                      // Enough for either cheaper bus, still not for this one.
                      PurchaseCase{"HardWithEnoughForTheOthers", 3, 1499, false, "1500 coins to purchase this bus."},
                      PurchaseCase{"HardExactly", 3, 1500, true, "1500 coins to purchase this bus."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, TheArrowsStopAtBothEnds)
{
    OpenStore();
    // At bus 0 the previous arrow is off, and the handler itself is silent there.
    int clicks = Clicks();
    EXPECT_FALSE(PressAndRelease(In("Previous")));
    Store().BtnController("Previous");
    EXPECT_EQ(Clicks(), clicks);
    ExpectOnly(0);

    for (int i = 0; i < 3; ++i) Click(In("Next"));
    ExpectOnly(3);
    EXPECT_FALSE(ButtonAt(In("Next"))->interactable);
    EXPECT_TRUE(ButtonAt(In("Previous"))->interactable);
    // At the last bus "Next" still clicks and changes nothing.
    clicks = Clicks();
    Store().BtnController("Next");
    EXPECT_EQ(Clicks(), clicks + 1);
    ExpectOnly(3);
    EXPECT_FALSE(ButtonAt(In("Next"))->interactable);

    // Any other name only refreshes the arrows, case and all.
    Store().BtnController("next");
    ExpectOnly(3);
    Click(In("Previous"));
    ExpectOnly(2);
    EXPECT_TRUE(ButtonAt(In("Next"))->interactable);
}

struct EquipCase {
    const char* name;
    const char* menuButton;  // the main menu's way to the showcase sets the mode
    SCREEN_NAME next;
};

class StoreEquip : public StoreTest, public ::testing::WithParamInterface<EquipCase> {};

TEST_P(StoreEquip, EquippingStoresTheBusAndTheStoreOpensOnItNextTime)
{
    const EquipCase& c = GetParam();
    OpenStore([] { Preferences::SetInt(AppConstants::SCORES, 1000); }, c.menuButton);
    Click(In("Next"));
    Click(In("Next"));
    // Not owned: the equip button is not there, and the handler only clicks.
    const int clicks = Clicks();
    Store().BtnController("Equiped");
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_FALSE(Preferences::HasKey("CurrentGun"));
    EXPECT_EQ(GameManager::Instance().selectedVehicle, 1);

    Click(In("Buy"));
    Click(In("Equiped"));
    for (const char* key : {"CurrentGun", "EquipeGun", "use_gameplay"}) EXPECT_EQ(Preferences::GetInt(key, -1), 2) << key;
    EXPECT_EQ(GameManager::Instance().selectedVehicle, 3);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::GAME_PLAY);
    EXPECT_EQ(GameManager::UI->CurrentScreen, c.next);
    Settle();
    EXPECT_FALSE(Active(kStore));
    EXPECT_FALSE(Active("StoreBuses/Mediam")) << "the store's bus stays on the turntable after the store has gone";

    // A new load of the menu scene: the store opens on the equipped bus, owned.
    SceneManager::Load(kMenuSceneIndex);
    Frames(2, kFrame);  // the load, then the new scene's first frame
    Click(std::string("Canvas/MainMenu/") + c.menuButton);
    Settle();
    CloseAd();
    Click("Canvas/SelectionMenu/StoreButton");
    Settle();
    ExpectOnly(2);
    ExpectOwnedLook(true);
    EXPECT_TRUE(ButtonAt(In("Next"))->interactable);
    EXPECT_TRUE(ButtonAt(In("Previous"))->interactable);
}

INSTANTIATE_TEST_SUITE_P(Modes, StoreEquip,
                         ::testing::Values(EquipCase{"Missions", "PlayButton", SCREEN_NAME::LEVEL_SELECTION},
                                           EquipCase{"FreeRide", "FreeRideButton", SCREEN_NAME::LOADING}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, BackLoadsTheFirstSceneWithoutAClickAndKeepsThePurchase)
{
    OpenStore([] { Preferences::SetInt(AppConstants::SCORES, 600); });
    Click(In("Next"));
    Click(In("Buy"));
    const int clicks = Clicks();
    Click(In("back"));
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);
    EXPECT_EQ(Preferences::GetInt("BuyCar_1", 0), 1);
    EXPECT_EQ(Preferences::GetInt(AppConstants::SCORES, -1), 100);
}

TEST_F(StoreTest, AStoredBusOutsideTheListOpensOnTheFreeBusAndSaysSo)
{
    Log::Capture log;
    OpenStore([] { Preferences::SetInt("CurrentGun", 9); });
    ExpectOnly(0);
    ExpectOwnedLook(true);
    EXPECT_TRUE(log.Contains("CurrentGun 9"));
}

}  // namespace

#pragma once
// The bus store: one bus at a time, bought with the coin balance ("SCORES") and equipped for the
// next run. Ownership is "BuyCar_" + index (bus 0 is always owned), the equipped bus "CurrentGun",
// where the store opens next time. Every button calls BtnController with its own name.
#include <string>
#include <vector>

#include "platform/Handle.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "ui/UIScreen.h"

class GunStoreManager : public UIScreen {
public:
    engine::Handle<engine::SceneObject> lockImg;
    engine::Handle<engine::SceneObject> unlockImg;
    std::vector<engine::Handle<engine::SceneObject>> gunSwipe;  // entry i is bus i; 1 to 3 named by price
    engine::Handle<engine::SceneObject> buy_button;
    engine::Handle<engine::SceneObject> equiped_button;
    int arrayIndexer = 0;
    engine::Handle<engine::Button> next_button;
    engine::Handle<engine::Button> prev_button;
    engine::Handle<engine::SceneObject> Dialog_purchaseGold;
    engine::Handle<engine::SceneObject> Dialog_notEnoughCash;
    engine::Handle<engine::Text> displayCash;
    engine::Handle<engine::SceneObject> displyBusPrice;
    engine::Handle<engine::Text> displayBusPriceText;

    void OnStart() override;
    void OnUpdate() override;

    // "Next", "Previous", "Buy", "Equiped", "back"; any other name only refreshes the arrows.
    void BtnController(const std::string& name);
    bool PurchaseCar(int total_collected_gold, int unlock_gun_gold);
    void backPurchaseGun();
    void backPurchaseGold();
    void TotalCash() {}
    void TotalGold() {}

    static bool IsOwned(int index);
    // The price by the entry's name: "Basic" 500, "Mediam" 1000, "hard" 1500; none for any other.
    static int PriceOf(const std::string& entryName);
    static constexpr int kNoPrice = -1;

private:
    void ShowBus();
    void ShowOwned(bool owned);
    void RefreshArrows();
};

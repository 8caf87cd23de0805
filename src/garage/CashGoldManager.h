#pragma once
// Two further balances, "Cash" and "Gold", in stored preferences, a temporary cash total that
// lives with the component, and a purchase check against the save record's coins. No game logic
// calls these; the operations that take one int can be bound to a control with a fixed amount.
// The last one created is the instance.
#include "platform/Component.h"
#include "platform/Handle.h"

class CashGoldManager : public engine::Behaviour {
public:
    int temp_cash = 0;

    // The last created component, or none once its scene is gone.
    static CashGoldManager* Instance() { return sc_singlton.Get(); }

    void OnCreate() override;
    void OnStart() override;

    void ad_cash(int Cash);
    void final_gold(int Gold);
    int getTotalCash() const;
    int getTotalGold() const;
    // Checks the caller's balance against the price and takes the price from the save record.
    bool PurchaseCar(int total_collected_gold, int unlock_gun_gold);
    void storetempcash(int cash);
    int gettempScore() const { return temp_cash; }

private:
    static inline engine::Handle<CashGoldManager> sc_singlton;
};

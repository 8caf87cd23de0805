#include "garage/CashGoldManager.h"

#include "core/AppConstants.h"
#include "platform/Preferences.h"
#include "save/GMF_SaveData.h"

using engine::Preferences;

namespace {
const std::string kCash = "Cash";
const std::string kGold = "Gold";
}  // namespace

void CashGoldManager::OnCreate()
{
    temp_cash = 0;
    sc_singlton = this;
}

void CashGoldManager::OnStart()
{
    // Makes both keys exist; a balance that is already there is not touched.
    if (Preferences::GetInt(kCash, 0) == 0) Preferences::SetInt(kCash, 0);
    if (Preferences::GetInt(kGold, 0) == 0) Preferences::SetInt(kGold, 0);
}

void CashGoldManager::ad_cash(int Cash) { Preferences::SetInt(kCash, prefs::SaturatingAdd(Preferences::GetInt(kCash, 0), Cash)); }

void CashGoldManager::final_gold(int Gold)
{
    Preferences::SetInt(kGold, prefs::SaturatingAdd(Preferences::GetInt(kGold, 0), Gold));
}

int CashGoldManager::getTotalCash() const { return Preferences::GetInt(kCash, 0); }

int CashGoldManager::getTotalGold() const { return Preferences::GetInt(kGold, 0); }

bool CashGoldManager::PurchaseCar(int total_collected_gold, int unlock_gun_gold)
{
    if (total_collected_gold < unlock_gun_gold) return false;
    // Not written to the file here: saving is the save file's own business.
    GMF_SaveData::Instance.Coins = prefs::SaturatingSub(GMF_SaveData::Instance.Coins, unlock_gun_gold);
    return true;
}

void CashGoldManager::storetempcash(int cash) { temp_cash = prefs::SaturatingAdd(temp_cash, cash); }

// The currency component: its keys exist after the first start, the last one created is the
// instance, the temporary total lives with its scene, balances stay in the int range, and the
// purchase check takes the price from the save record.
#include <gtest/gtest.h>

#include <climits>

#include "garage/CashGoldManager.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "save/GMF_SaveData.h"
#include "scenes/BuildList.h"
#include "support/GameFixture.h"

using namespace engine;

namespace {

class CurrencyTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        GMF_SaveData::Instance = GMF_SaveData();
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        GMF_SaveData::Instance = GMF_SaveData();
    }
    static void TwoManagers(Scene& s)
    {
        s.CreateObject("First").AddComponent<CashGoldManager>();
        s.CreateObject("Second").AddComponent<CashGoldManager>();
    }
};

TEST_F(CurrencyTest, TheMenuAndGameplayScenesCreateBothKeysAndChangeNoBalance)
{
    for (int sceneIndex : {kMenuSceneIndex, 2}) {
        SCOPED_TRACE("scene " + std::to_string(sceneIndex));
        BootList(MainBuildList(), sceneIndex);
        EXPECT_FALSE(Preferences::HasKey("Cash"));
        Frames(1);
        CashGoldManager* manager = CashGoldManager::Instance();
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(Preferences::HasKey("Cash"));
        EXPECT_TRUE(Preferences::HasKey("Gold"));
        EXPECT_EQ(manager->getTotalCash(), 0);
        EXPECT_EQ(manager->getTotalGold(), 0);
    }
    // A balance already there is left as it is.
    BootList(MainBuildList(), kMenuSceneIndex);
    Preferences::SetInt("Cash", 70);
    Preferences::SetInt("Gold", -5);
    Frames(1);
    EXPECT_EQ(CashGoldManager::Instance()->getTotalCash(), 70);
    EXPECT_EQ(CashGoldManager::Instance()->getTotalGold(), -5);
}

TEST_F(CurrencyTest, TheLastCreatedWinsAndTheTemporaryTotalDiesWithItsScene)
{
    Boot({TwoManagers, TwoManagers});
    Frames(1);
    CashGoldManager* second = scene().Find("Second")->GetComponent<CashGoldManager>();
    EXPECT_EQ(CashGoldManager::Instance(), second);
    second->storetempcash(20);
    second->storetempcash(30);
    EXPECT_EQ(second->gettempScore(), 50);
    EXPECT_EQ(scene().Find("First")->GetComponent<CashGoldManager>()->gettempScore(), 0);

    SceneManager::Load(1);
    Frames(2);
    ASSERT_NE(CashGoldManager::Instance(), nullptr);
    EXPECT_EQ(CashGoldManager::Instance()->gettempScore(), 0);
    EXPECT_EQ(CashGoldManager::Instance(), scene().Find("Second")->GetComponent<CashGoldManager>());
}

TEST_F(CurrencyTest, BalancesAddUpAndStopAtTheIntRange)
{
    Boot({TwoManagers});
    Frames(1);
    CashGoldManager& m = *CashGoldManager::Instance();
    struct Step {
        int cash, gold;
        int totalCash, totalGold;
    };
    const Step steps[] = {
        {100, 5, 100, 5},
        {-250, -5, -150, 0},  // nothing keeps a balance from going below 0
        {INT_MAX, INT_MIN, INT_MAX - 150, INT_MIN},
        {INT_MAX, INT_MIN, INT_MAX, INT_MIN},  // at the ends they stay, never wrap
    };
    for (const Step& s : steps) {
        m.ad_cash(s.cash);
        m.final_gold(s.gold);
        EXPECT_EQ(m.getTotalCash(), s.totalCash);
        EXPECT_EQ(m.getTotalGold(), s.totalGold);
        EXPECT_EQ(Preferences::GetInt("Cash"), s.totalCash) << "stored at once";
    }
    m.storetempcash(INT_MAX);
    m.storetempcash(1);
    EXPECT_EQ(m.gettempScore(), INT_MAX);
}

TEST_F(CurrencyTest, PurchaseCarTakesThePriceFromTheSaveRecord)
{
    Boot({TwoManagers});
    Frames(1);
    CashGoldManager& m = *CashGoldManager::Instance();
    GMF_SaveData::Instance.Coins = 800;
    EXPECT_FALSE(m.PurchaseCar(499, 500));
    EXPECT_EQ(GMF_SaveData::Instance.Coins, 800);
    EXPECT_TRUE(m.PurchaseCar(500, 500));  // equal is enough
    EXPECT_EQ(GMF_SaveData::Instance.Coins, 300);
    // The balance compared is the caller's, not the record's.
    EXPECT_TRUE(m.PurchaseCar(1000, 1000));
    EXPECT_EQ(GMF_SaveData::Instance.Coins, -700);
    GMF_SaveData::Instance.Coins = INT_MIN + 10;
    EXPECT_TRUE(m.PurchaseCar(INT_MAX, 100));
    EXPECT_EQ(GMF_SaveData::Instance.Coins, INT_MIN);
    EXPECT_EQ(Preferences::GetInt("SCORES", 0), 0) << "the store's coin balance is another balance";
}

}  // namespace

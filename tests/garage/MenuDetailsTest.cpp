// What the menus tell the player on the real menu scene: the bus cards (names, figures, what
// unlocks a locked bus), the level cards (name, time limit, best time), the strip's pager, the top
// bar's coins.
#include <gtest/gtest.h>

#include "core/AppConstants.h"
#include "core/TimeFormat.h"
#include "garage/CarSelection.h"
#include "garage/LevelSelection.h"
#include "platform/AdsSecondary.h"
#include "platform/Preferences.h"
#include "platform/Swipe.h"
#include "platform/Ui.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/UiBuilder.h"
#include "support/ShippedContentFixture.h"
#include "ui/UIManager.h"

using namespace engine;

// Boots the menu with the shipped content and leaves it ready for clicks. Ads, swipes and the car
// number are static state that outlives a scene, so they are put back before the menu boots.
class MenuDetailsTest : public ShippedContentFixture {
protected:
    void SetUp() override
    {
        ShippedContentFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // menu would boot on a failed fixture.
        if (HasFatalFailure()) return;
        AdsSecondary::ResetForTests();
        Swipe::ResetForTests();
        CarSelection::carNumber = 0;
        BootList(MainBuildList(), kMenuSceneIndex);
        // The key goes in between booting the scene and its first frame, so the menu already finds
        // the consent answered when it starts.
        Preferences::SetInt(AppConstants::GDPR, 1);  // consent asked before: no dialog over the menu
        Frames(5, kFrame);
    }
    void TearDown() override
    {
        // The scene goes first and the statics after it, so whatever the teardown leaves in them
        // is cleared as well.
        ShippedContentFixture::TearDown();
        AdsSecondary::ResetForTests();
        Swipe::ResetForTests();
    }
    void Click(const std::string& path)
    {
        ASSERT_TRUE(PressAndRelease(path)) << path << " is not clickable";
        Frames(5, kFrame);  // past any slide
    }
    std::string TextOf(const std::string& path)
    {
        SceneObject* o = scene().Find(path);
        // ASSERT_NE cannot be used in a function that returns a value, so a missing object is
        // reported here and read as an empty text.
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<Text>()->text : "";
    }
    Color ColorOf(const std::string& path) { return scene().Find(path)->GetComponent<Image>()->color; }
    float Fill(const std::string& path) { return scene().Find(path)->GetComponent<Image>()->fillAmount(); }
    static const GameContent& Content() { return *GameContent::Current(); }
    static constexpr float kFrame = 0.125f;
};

TEST_F(MenuDetailsTest, ShowcaseNamesEachBusAndSaysWhatUnlocksALockedOne)
{
    Click("Canvas/MainMenu/PlayButton");
    const std::string card = "Canvas/SelectionMenu/BusCard/";
    // Taken while the first bus, which is unlocked, is up; the rows below compare against it to
    // tell a greyed button from a normal one.
    const Color playColor = ColorOf("Canvas/SelectionMenu/PlayButton");
    struct Row {
        int vehicle;
        const char* unlock;  // empty: available on a fresh install
    };
    // The rows must stay in showcase order: each one after the first presses Next once from where
    // the row before it stopped.
    for (const Row& r : {Row{1, ""}, Row{2, ""}, Row{3, "Complete level 4"}, Row{4, "Complete level 7"}}) {
        SCOPED_TRACE("bus " + std::to_string(r.vehicle));
        if (r.vehicle > 1) Click("Canvas/SelectionMenu/NextButton");
        const size_t i = static_cast<size_t>(r.vehicle - 1);
        EXPECT_EQ(TextOf(card + "Name"), Content().vehicles[i].name);
        EXPECT_FLOAT_EQ(Fill(card + "Stat1/Bar"), Content().vehicleStats[i].topSpeed);
        EXPECT_FLOAT_EQ(Fill(card + "Stat4/Bar"), Content().vehicleStats[i].capacity);
        EXPECT_EQ(TextOf("Canvas/SelectionMenu/Lock/Unlock"), r.unlock);
        // An empty string starts with its terminating zero, so the row's text also says whether
        // the bus is locked.
        const bool locked = *r.unlock != 0;
        EXPECT_EQ(scene().Find("Canvas/SelectionMenu/Lock")->activeInHierarchy(), locked);
        const Color now = ColorOf("Canvas/SelectionMenu/PlayButton");
        EXPECT_EQ(now.g == playColor.g && now.r == playColor.r, !locked) << "Play is greyed exactly while locked";
    }
    // Won: the card says so at once.
    Preferences::SetInt(AppConstants::IS_LOCKED_CAR4, 1);
    // Bus 4 is still on the card from the last row. One frame is enough to pick up the new key,
    // with no need to leave the bus and come back.
    Frames(1, kFrame);
    EXPECT_EQ(TextOf("Canvas/SelectionMenu/Lock/Unlock"), "");
    EXPECT_EQ(ColorOf("Canvas/SelectionMenu/PlayButton").g, playColor.g);
}

TEST_F(MenuDetailsTest, GridNamesItsButtonsAndFollowsTheChosenCar)
{
    Click("Canvas/MainMenu/PlayButton");
    Click("Canvas/SelectionMenu/GridButton");
    for (int car = 1; car <= 6; ++car)
        EXPECT_EQ(TextOf("Canvas/CarSelection/Cars/Car" + std::to_string(car) + "/Text"),
                  Content().vehicles[static_cast<size_t>(car - 1)].name);
    // Car buttons count from 1 and the content's vehicles from 0, so Car5 is vehicles[4].
    Click("Canvas/CarSelection/Cars/Car5");
    EXPECT_EQ(TextOf("Canvas/CarSelection/BusCard/Name"), Content().vehicles[4].name);
    EXPECT_EQ(TextOf("Canvas/CarSelection/Lock/Unlock"), "Sold in the bus store");
    Click("Canvas/CarSelection/Cars/Car3");
    EXPECT_EQ(TextOf("Canvas/CarSelection/Lock/Unlock"), "") << "the grid's own rule: 3 is never locked";
}

TEST_F(MenuDetailsTest, LevelCardsShowNameLimitAndBestTimeAndThePagerWalksThePages)
{
    // Level 1 finished with 50 s of its limit left; level 2 open but never finished.
    Preferences::SetInt(AppConstants::LEVEL, 2);
    Preferences::SetInt(prefs::Keyed(AppConstants::LEVEL_STARS, 1), 2);
    // The store holds the seconds left, while the card shows the seconds used. With a 180 s limit,
    // for example, 50 s left would read as a best time of 130 s.
    Preferences::SetInt(prefs::Keyed(AppConstants::LEVEL_REMAINING_TIME, 1), 50);
    Click("Canvas/MainMenu/PlayButton");
    Click("Canvas/SelectionMenu/PlayButton");
    const std::string strip = "Canvas/LevelSelection/Strip/";
    const LevelRecord& first = Content().levels[0];
    EXPECT_EQ(TextOf(strip + "1/Name"), first.name);
    EXPECT_EQ(TextOf(strip + "1/TimeLimit"), "Time limit " + MinutesSecondsText(first.LevelTime));
    EXPECT_EQ(TextOf(strip + "1/BestTime"), "Best " + MinutesSecondsText(first.LevelTime - 50));
    EXPECT_EQ(TextOf(strip + "2/BestTime"), "Best --:--");
    EXPECT_FALSE(scene().Find("Canvas/LevelSelection/SwipeInfo")->GetComponent<Text>()->enabled())
        << "the swipe read-out is not for the player's eyes";

    auto& levels = *scene().Find("Canvas/LevelSelection")->GetComponent<LevelSelection>();
    auto interactable = [&](const char* name) {
        return scene().Find(std::string("Canvas/LevelSelection/") + name)->GetComponent<Button>()->interactable;
    };
    // Only the red channel is compared with the palette's primary colour, which is enough as long
    // as an unlit dot has a different red.
    auto lit = [&](int page) {
        return ColorOf("Canvas/LevelSelection/PageDots/Dot" + std::to_string(page)).r == ui_build::palette::kPrimary.r;
    };
    EXPECT_FALSE(interactable("PreviousButton"));
    EXPECT_TRUE(interactable("NextButton"));
    EXPECT_TRUE(lit(1));
    // Pages count from 1 here and swipeNumber from 0. With five pages this presses Next four times
    // and ends at swipeNumber 4.
    for (int page = 2; page <= levels.pageCount; ++page) Click("Canvas/LevelSelection/NextButton");
    EXPECT_EQ(levels.swipeNumber, levels.pageCount - 1);
    EXPECT_TRUE(lit(levels.pageCount));
    EXPECT_FALSE(lit(1));
    EXPECT_FALSE(interactable("NextButton")) << "the last page";
    // Pressed directly because Click would report the refusal as a failure, and here the refusal
    // is what is wanted.
    EXPECT_FALSE(PressAndRelease("Canvas/LevelSelection/NextButton"));
    Click("Canvas/LevelSelection/PreviousButton");
    EXPECT_EQ(levels.swipeNumber, levels.pageCount - 2);
}

TEST_F(MenuDetailsTest, TopBarShowsTheCoinBalanceBesideTheStars)
{
    EXPECT_EQ(TextOf("Canvas/MainMenu/TopBar/Coins"), "0");
    Preferences::SetInt(AppConstants::SCORES, 450);
    // The bar is already on screen, so one frame must be enough for it to show the new balance
    // without being reopened.
    Frames(1, kFrame);
    EXPECT_EQ(TextOf("Canvas/MainMenu/TopBar/Coins"), "450");
}

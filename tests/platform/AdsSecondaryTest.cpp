/*
 * Exercises the secondary interstitial ads against a booted engine with two empty scenes. Four
 * handlers turn the ad callbacks into strings such as "cached Default", so a test can compare what
 * was reported and in which order. Ads move from loading to cached to shown to closed, and time
 * advances only when a test steps frames. The ad state is static and shared between tests, so it
 * is reset before and after each one.
 */
#include <gtest/gtest.h>

#include "platform/AdsSecondary.h"
#include "platform/Log.h"
#include "platform/Ui.h"
#include "support/EngineFixture.h"

using namespace engine;

class AdsSecondaryTest : public EngineFixture {
protected:
    std::vector<std::string> events;
    void SetUp() override
    {
        AdsSecondary::ResetForTests();
        // The handlers capture this, so they must not fire once the fixture is gone. They are set
        // after the reset so that they start from fresh state.
        AdsSecondary::onInterstitialCached = [this](const std::string& p) { events.push_back("cached " + p); };
        AdsSecondary::onInterstitialFailed = [this](const std::string& p) { events.push_back("failed " + p); };
        AdsSecondary::onInterstitialShown = [this](const std::string& p) { events.push_back("shown " + p); };
        AdsSecondary::onInterstitialClosed = [this](const std::string& p) { events.push_back("closed " + p); };
        // The second scene is there for the test that loads build index 1.
        Boot({[](Scene&) {}, [](Scene&) {}});
    }
    void TearDown() override
    {
        AdsSecondary::ResetForTests();
        EngineFixture::TearDown();
    }
    // Four frames make the one second a load takes, and twelve make the three seconds an overlay
    // stays up. Changing this length changes the frame counts in the tests.
    static constexpr float kFrame = 0.25f;
};

TEST_F(AdsSecondaryTest, ShowsOnlyWhatIsCachedAndUsesItUp)
{
    EXPECT_FALSE(AdsSecondary::ShowInterstitial()) << "nothing cached";
    AdsSecondary::CacheInterstitial();
    EXPECT_TRUE(AdsSecondary::IsLoading());
    EXPECT_FALSE(AdsSecondary::ShowInterstitial()) << "still loading";
    Frames(4, kFrame);  // the default load takes one second
    EXPECT_TRUE(AdsSecondary::HasInterstitial());
    EXPECT_TRUE(AdsSecondary::ShowInterstitial());
    EXPECT_TRUE(AdsSecondary::IsShowing());
    EXPECT_NE(scene().Find("SecondaryAd"), nullptr);
    // Showing takes the ad out of the cache at once, not when the overlay closes, so the next
    // request is refused as well.
    EXPECT_FALSE(AdsSecondary::HasInterstitial()) << "a shown ad is used up";
    EXPECT_FALSE(AdsSecondary::ShowInterstitial());
    EXPECT_EQ(AdsSecondary::ShowCount(), 1);
    // Refused requests count too: nothing cached, still loading, shown, and already used up make
    // 4, against one real show.
    EXPECT_EQ(AdsSecondary::ShowRequestCount(), 4);
    EXPECT_EQ(events, (std::vector<std::string>{"cached Default", "shown Default"}));
}

TEST_F(AdsSecondaryTest, AnOverlayClosesItselfInRealTimeEvenWithTheGameFrozen)
{
    AdsSecondary::CacheInterstitial();
    Frames(4, kFrame);
    ASSERT_TRUE(AdsSecondary::ShowInterstitial());
    // With the scale at 0 game time stands still, so only real time can close the overlay. Eleven
    // frames are 2.75 s and leave it open; the twelfth reaches 3 s.
    Time::scale = 0;
    Frames(11, kFrame);
    EXPECT_TRUE(AdsSecondary::IsShowing());
    Frames(1, kFrame);  // three seconds up
    EXPECT_FALSE(AdsSecondary::IsShowing());
    EXPECT_EQ(scene().Find("SecondaryAd"), nullptr);
    EXPECT_EQ(events.back(), "closed Default");
}

TEST_F(AdsSecondaryTest, TheCloseButtonEndsTheAdAtTheEndOfTheFrame)
{
    AdsSecondary::CacheInterstitial();
    Frames(4, kFrame);
    ASSERT_TRUE(AdsSecondary::ShowInterstitial());
    Frames(1, kFrame);
    SceneObject* close = scene().Find("SecondaryAd/CloseButton");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->GetComponent<Button>()->Click());
    Frames(1, kFrame);
    EXPECT_FALSE(AdsSecondary::IsShowing());
    // Counting the entries, rather than looking at the last one, also catches a close that is
    // reported twice.
    EXPECT_EQ(std::count(events.begin(), events.end(), "closed Default"), 1);
}

TEST_F(AdsSecondaryTest, AClickAnywhereClosesTheAdAndNeverReachesTheGameBelow)
{
    int gameClicks = 0;
    SceneObject& game = scene().CreateObject("GameButton");
    game.AddComponent<Canvas>();
    // The game button fills the canvas, so it would take the click at (200, 200) if the overlay
    // let it through.
    game.AddComponent<UiRect>().size = {kCanvasWidth, kCanvasHeight};
    game.AddComponent<Button>().AddListener([&] { ++gameClicks; });
    AdsSecondary::CacheInterstitial();
    Frames(4, kFrame);
    ASSERT_TRUE(AdsSecondary::ShowInterstitial());
    Frames(1, kFrame);
    Component* hit = PointerEvents::WidgetAt(scene(), {200, 200});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object().name, "Background");
    PointerEvents& pointer = Engine::Instance()->pointers();
    ASSERT_TRUE(pointer.Press(scene(), kMousePointer, {200, 200}));
    EXPECT_TRUE(pointer.Release(scene(), kMousePointer, {200, 200}));
    Frames(1, kFrame);
    EXPECT_FALSE(AdsSecondary::IsShowing());
    EXPECT_EQ(gameClicks, 0);
    // With the overlay gone the same point hits the game button, which proves that the overlay was
    // what kept the click away.
    EXPECT_EQ(PointerEvents::WidgetAt(scene(), {200, 200}), game.GetComponent<Button>());
}

TEST_F(AdsSecondaryTest, AFailedLoadReportsAndShowsNothing)
{
    AdsSecondary::Settings().failLoads = true;
    Log::Capture log;
    AdsSecondary::CacheInterstitial("Menu");
    Frames(4, kFrame);
    EXPECT_FALSE(AdsSecondary::HasInterstitial("Menu"));
    EXPECT_FALSE(AdsSecondary::ShowInterstitial("Menu"));
    // Neither the failed load nor the refused show adds a "cached" or "shown" entry.
    EXPECT_EQ(events, (std::vector<std::string>{"failed Menu"}));
    EXPECT_TRUE(log.Contains("failed to load"));
    // A failed placement may be asked again.
    AdsSecondary::Settings().failLoads = false;
    AdsSecondary::CacheInterstitial("Menu");
    Frames(4, kFrame);
    EXPECT_TRUE(AdsSecondary::HasInterstitial("Menu"));
    EXPECT_FALSE(AdsSecondary::HasInterstitial()) << "placements are separate";
}

TEST_F(AdsSecondaryTest, TheOverlayGoesWithItsSceneAndTheCacheStays)
{
    AdsSecondary::CacheInterstitial();
    Frames(4, kFrame);
    ASSERT_TRUE(AdsSecondary::ShowInterstitial());
    // A second ad starts loading while the first is on screen. One frame later only 0.25 s of its
    // load has passed, so "closed Default" is still the last event. Four more frames bring it to
    // 1.25 s, past the one second it needs.
    AdsSecondary::CacheInterstitial();
    SceneManager::Load(1);
    Frames(1, kFrame);
    EXPECT_FALSE(AdsSecondary::IsShowing());
    EXPECT_EQ(events.back(), "closed Default");
    Frames(4, kFrame);
    EXPECT_TRUE(AdsSecondary::HasInterstitial()) << "the SDK's cache outlives the scene";
}

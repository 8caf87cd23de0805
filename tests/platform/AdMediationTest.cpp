// The simulated ad-mediation SDK: refusals before start, loads in real time with seeded failures,
// overlays that close by time or by their control, the banner across scenes and ad-free screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AdMediation.h"
#include "platform/Log.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Each report the SDK makes about an ad is kept as one of these records, in order of arrival, and
// the tests judge the SDK mainly by that sequence. A test starts the SDK, listens to one ad kind,
// fetches, and then moves time on with Frames, whose default step is a quarter of a second. Four
// frames therefore finish a one-second load, and eight use up a two-second overlay. Listening has
// to come before fetching, because the expected sequences begin with the "requested" report.
struct Seen {
    std::string state, tag;
    bool operator==(const Seen&) const = default;
};

}  // namespace

// Holds the mediation's global state to known values around each test. Starting the SDK is left to
// the test body, since one test needs it not yet started.
class AdMediationTest : public EngineFixture {
protected:
    void SetUp() override
    {
        AdMediation::ResetForTests();
        auto& s = AdMediation::Settings();
        // These times are whole multiples of the frame step, so the frame counts in the tests
        // depend on them. A failure rate of 0 makes loads succeed unless a test sets its own rate.
        s.loadSeconds = 1.0f;
        s.failureRate = 0;
        s.interstitialSeconds = 2.0f;
        s.rewardedSeconds = 2.0f;
        s.offerWallSeconds = 2.0f;
        // Two empty scenes, so that the banner test has a scene 1 to load.
        Boot({[](Scene&) {}, [](Scene&) {}});
    }
    void TearDown() override
    {
        AdMediation::ResetForTests();
        EngineFixture::TearDown();
    }
    // The listener appends to this fixture's list and covers one kind only; reports for other
    // kinds are not collected.
    void Listen(AdKind kind)
    {
        AdMediation::SetDisplayListener(kind, [this](const std::string& state, const std::string& tag) {
            seen.push_back({state, tag});
        });
    }
    std::vector<std::string> States() const
    {
        std::vector<std::string> out;
        for (const Seen& s : seen) out.push_back(s.state);
        return out;
    }
    static void StartSdk() { AdMediation::Start("0123456789abcdef0123456789abcdef", 0); }
    std::vector<Seen> seen;
};

// Refused calls still enter the call record, while the plain state queries, IsShowing,
// BannerVisible and Consent, leave no entry in it.
TEST_F(AdMediationTest, CallsBeforeStartAreRefusedAndRecorded)
{
    Log::Capture log;
    AdMediation::Fetch(AdKind::Interstitial);
    AdMediation::ShowBanner("top");
    AdMediation::ShowMediationTest();
    // Two seconds, twice the load time: a fetch that had been queued instead of refused would be
    // ready by now.
    Frames(8);
    EXPECT_FALSE(AdMediation::IsAvailable(AdKind::Interstitial));
    EXPECT_FALSE(AdMediation::Show(AdKind::Interstitial));
    EXPECT_FALSE(AdMediation::IsShowing());
    EXPECT_FALSE(AdMediation::BannerVisible());
    EXPECT_EQ(log.Count("Ad SDK: fetch refused: the SDK has not been started"), 1);
    EXPECT_TRUE(log.Contains("banner show refused"));
    // Consent is what a caller sets before start: it is taken.
    AdMediation::SetConsent(true);
    EXPECT_EQ(AdMediation::Consent(), true);
    const std::vector<std::string> expected{"fetch", "showBanner", "showMediationTest", "isAvailable", "show", "setConsent"};
    std::vector<std::string> names;
    for (const AdCall& c : AdMediation::Calls()) names.push_back(c.name);
    EXPECT_EQ(names, expected);
}

TEST_F(AdMediationTest, AFetchedAdLoadsAfterItsTimeShowsOnceAndClosesByItself)
{
    StartSdk();
    Listen(AdKind::Interstitial);
    AdMediation::Fetch(AdKind::Interstitial, "menu");
    Frames(3);  // 0.75 s of 1
    EXPECT_FALSE(AdMediation::IsAvailable(AdKind::Interstitial, "menu"));
    Frames(1);
    EXPECT_TRUE(AdMediation::IsAvailable(AdKind::Interstitial, "menu"));
    EXPECT_FALSE(AdMediation::IsAvailable(AdKind::Interstitial, "other")) << "an ad belongs to its tag";
    ASSERT_TRUE(AdMediation::Show(AdKind::Interstitial, "menu"));
    EXPECT_TRUE(AdMediation::IsShowing());
    EXPECT_NE(scene().Find("MediationAd/CloseButton"), nullptr);
    EXPECT_FALSE(AdMediation::IsAvailable(AdKind::Interstitial, "menu")) << "showing uses the ad up";
    // The ninth frame takes the clock to 2.25 s, past the two-second limit.
    Frames(9);  // 2 s on screen
    EXPECT_FALSE(AdMediation::IsShowing());
    EXPECT_EQ(States(), (std::vector<std::string>{"requested", "loaded", "show", "hide"}));
    EXPECT_EQ(seen.back().tag, "menu");
}

TEST_F(AdMediationTest, ShowingWithNothingLoadedReportsUnavailable)
{
    StartSdk();
    Listen(AdKind::Video);
    AdMediation::Fetch(AdKind::Video);
    // No frame has run since the fetch, so the load is still pending and the show has nothing to
    // use.
    EXPECT_FALSE(AdMediation::Show(AdKind::Video));
    EXPECT_FALSE(AdMediation::IsShowing());
    EXPECT_EQ(States(), (std::vector<std::string>{"requested", "unavailable"}));
}

TEST_F(AdMediationTest, FailuresFollowTheRateAndTheSeedReplaysThem)
{
    // Each run resets the SDK before applying its seed, so two runs with equal arguments start
    // from the same state. The result has one letter per fetch, L for loaded and F for failed.
    auto run = [this](unsigned seed, float rate) {
        AdMediation::ResetForTests();
        // Equal to one frame, so the single frame after each fetch settles that load.
        AdMediation::Settings().loadSeconds = 0.25f;
        AdMediation::Settings().failureRate = rate;
        AdMediation::Settings().seed = seed;
        StartSdk();
        std::string outcomes;
        for (int i = 0; i < 16; ++i) {
            // A separate tag per fetch keeps an ad loaded earlier from counting as the success of
            // a later one.
            const std::string tag = std::to_string(i);
            AdMediation::Fetch(AdKind::Rewarded, tag);
            Frames(1);
            outcomes += AdMediation::IsAvailable(AdKind::Rewarded, tag) ? 'L' : 'F';
        }
        return outcomes;
    };
    EXPECT_EQ(run(7, 0.0f), std::string(16, 'L'));
    EXPECT_EQ(run(7, 1.0f), std::string(16, 'F'));
    const std::string half = run(7, 0.5f);
    EXPECT_EQ(run(7, 0.5f), half) << "the same seed gives the same loads";
    EXPECT_NE(half.find('L'), std::string::npos);
    EXPECT_NE(half.find('F'), std::string::npos);
}

TEST_F(AdMediationTest, ARewardedAdReportsCompletionOnlyWhenWatchedToTheEnd)
{
    StartSdk();
    Listen(AdKind::Rewarded);
    for (bool watched : {true, false}) {
        // Drops the first pass's reports, so the second pass is judged on its own.
        seen.clear();
        AdMediation::Fetch(AdKind::Rewarded);
        Frames(4);
        ASSERT_TRUE(AdMediation::Show(AdKind::Rewarded));
        // Nine frames outlast the two-second ad; the other branch closes it after half a second.
        if (watched) Frames(9);
        else {
            Frames(2);
            ASSERT_NE(scene().Find("MediationAd/CloseButton"), nullptr);
            AdMediation::CloseFullScreen();
            Frames(1);
        }
        EXPECT_FALSE(AdMediation::IsShowing());
        // Guards the index below, which would wrap around on a list of fewer than two.
        ASSERT_GE(seen.size(), 2u);
        // The result is reported just before "hide", so it is the last entry but one.
        EXPECT_EQ(seen[seen.size() - 2].state, watched ? "incentivized_result_complete" : "incentivized_result_incomplete");
        EXPECT_EQ(seen.back().state, "hide");
    }
}

TEST_F(AdMediationTest, TheBannerSitsAtItsEdgeFollowsSceneLoadsAndStaysOffAdFreeScreens)
{
    StartSdk();
    Listen(AdKind::Banner);
    AdMediation::ShowBanner("top");
    EXPECT_FALSE(AdMediation::BannerVisible()) << "it loads first";
    Frames(4);
    ASSERT_TRUE(AdMediation::BannerVisible());
    const Rect top = AdMediation::BannerRect();
    // Canvas y grows upwards: the top banner's upper edge meets the canvas height, and the bottom
    // banner starts at y 0.
    EXPECT_FLOAT_EQ(top.y + top.height, kCanvasHeight);
    EXPECT_FLOAT_EQ(top.x + top.width / 2, kCanvasWidth / 2);
    EXPECT_EQ(States(), (std::vector<std::string>{"requested", "loaded", "show"}));

    // No frame passes before the check, so the banner already loaded moves at once, without a new
    // load.
    AdMediation::ShowBanner("bottom");
    EXPECT_FLOAT_EQ(AdMediation::BannerRect().y, 0);

    engine->RequestLoad(1);
    Frames(1);
    // Looked up only after the load, so the pointer belongs to the new scene's object.
    SceneObject* strip = scene().Find("AdMediation/Banner");
    ASSERT_NE(strip, nullptr) << "the banner came along to the next scene";
    EXPECT_TRUE(strip->activeInHierarchy());

    // An ad-free screen holds the banner back and refuses full-screen ads; it comes back after.
    SceneObject& hud = scene().CreateObject("Hud");
    hud.AddComponent<AdFreeZone>();
    Frames(1);
    EXPECT_FALSE(AdMediation::BannerVisible());
    EXPECT_FALSE(strip->activeInHierarchy());
    // Fetching still works on an ad-free screen; only showing is refused, and the refusal does not
    // use the ad up.
    AdMediation::Fetch(AdKind::Interstitial);
    Frames(4);
    EXPECT_FALSE(AdMediation::Show(AdKind::Interstitial));
    EXPECT_TRUE(AdMediation::IsAvailable(AdKind::Interstitial)) << "a held-back ad is kept for later";
    // Deactivating the object is enough to lift the zone; the component stays on it.
    hud.SetActive(false);
    Frames(1);
    EXPECT_TRUE(strip->activeInHierarchy());

    // Hiding only deactivates the strip, at once. Destroying removes the object, after which strip
    // must not be used.
    AdMediation::HideBanner();
    EXPECT_FALSE(strip->activeInHierarchy());
    AdMediation::DestroyBanner();
    Frames(1);
    EXPECT_EQ(scene().Find("AdMediation/Banner"), nullptr);
    EXPECT_EQ(AdMediation::BannerRect().width, 0);
}

TEST_F(AdMediationTest, OfferWallClicksEarnCurrencyAndTheUpdateReportsIt)
{
    StartSdk();
    Listen(AdKind::OfferWall);
    std::vector<std::string> replies;
    // Both listeners write to one list, so the final check also covers the order of success and
    // error.
    AdMediation::SetCurrencyListeners(
        [&](const AdCurrencyResponse& r) {
            replies.push_back(r.currencyId + " " + r.currencyName + " " + std::to_string(static_cast<int>(r.deltaOfCurrency)) +
                              " " + r.transactionId);
        },
        [&](const std::string& error) { replies.push_back("error " + error); });
    AdMediation::Fetch(AdKind::OfferWall);
    Frames(4);
    AdShowOptions options;
    options.closeOnFirstClick = true;
    ASSERT_TRUE(AdMediation::Show(AdKind::OfferWall, options));
    AdMediation::ClickFullScreen();
    Frames(1);
    EXPECT_FALSE(AdMediation::IsShowing()) << "closes on its first click";
    // The click is reported before the close it causes.
    EXPECT_EQ(States(), (std::vector<std::string>{"requested", "loaded", "show", "click", "hide"}));

    // With no id the request is answered for "coins", with the 10 earned by the single click; an
    // unknown id goes to the error listener instead.
    AdMediation::RequestCurrencyUpdate(std::nullopt);
    AdMediation::RequestCurrencyUpdate(std::string("gems"));
    Frames(2);
    EXPECT_EQ(replies, (std::vector<std::string>{"coins Coins 10 txn-1", "error Unknown currency id 'gems'"}));
}

TEST_F(AdMediationTest, TheMediationTestScreenListsTheNetworksAndCloses)
{
    AdMediation::Settings().networks = {"One", "Two"};
    StartSdk();
    AdMediation::ShowMediationTest();
    ASSERT_TRUE(AdMediation::IsShowing());
    // Rows are numbered from 1, so Network2 is the second entry, "Two".
    SceneObject* row = scene().Find("MediationTestSuite/Network2");
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->GetComponent<Text>()->text.find("Two"), std::string::npos);
    // Ten seconds, five times the length set for the timed overlays.
    Frames(40);
    EXPECT_TRUE(AdMediation::IsShowing()) << "it waits for its close control";
    ASSERT_TRUE(scene().Find("MediationTestSuite/CloseButton")->GetComponent<Button>()->Click());
    Frames(1);
    EXPECT_FALSE(AdMediation::IsShowing());
}

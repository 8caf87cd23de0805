// The ad test console in its real scene: every control's console line and SDK call, the tag and
// currency-id rules, each SDK callback's line, and the console's time stamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/ScrollingTextArea.h"
#include "platform/AdMediation.h"
#include "platform/BuildSettings.h"
#include "platform/Gui.h"
#include "platform/LocationService.h"
#include "scenes/BuildList.h"
#include "support/GameFixture.h"

using namespace engine;

namespace {
// Drives the ad console scene through its controls and the manager's methods, then compares two
// logs: the console's text and the calls recorded by the mediation layer. SetUp boots the scene
// with fixed conditions and marks the end of both logs; NewLines and NewCalls return what was
// added since and move their mark on, so an expectation covers just the steps since the last read.
// The scene is found by name, so reordering the build list does no harm, and -1 means it isn't
// listed. The stamp cases at the end need no scene.
const int kAdTestConsoleIndex = [] {
    const auto list = MainBuildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == kAdTestConsoleSceneName) return static_cast<int>(i);
    return -1;
}();
}  // namespace

class AdManagerTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        AdMediation::ResetForTests();
        // Has to be set before the scene boots, because booting already starts the SDK. A fetched
        // ad is not available until this second has passed, which the Frames(4) calls below wait
        // out.
        AdMediation::Settings().loadSeconds = 1.0f;
        AdMediation::Settings().failureRate = 0;
        AdMediation::Settings().networks = {"NetA"};
        LocationService::ResetForTests();
        LocationSimulation failing;
        failing.settlesOn = LocationStatus::Failed;  // the probe writes its two lines at the start and ends
        LocationService::Configure(failing);
        // 3661 s is 1 h, 1 min and 1 s, so the stamp is "[01:01:01] " for the whole test and the
        // expected lines can be written out in full.
        ScrollingTextArea::utcNow = [] { return std::time_t{3661}; };
        BootList(MainBuildList(), kAdTestConsoleIndex);
        Frames(1);
        manager = scene().FindFirst<AdManager>();
        console = scene().FindFirst<ScrollingTextArea>();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(console, nullptr);
        // The marks go after the startup output, so tests don't see it through NewLines and
        // NewCalls. The startup test reads both logs from the beginning instead.
        mark = console->text.LineCount();
        callMark = AdMediation::Calls().size();
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        AdMediation::ResetForTests();
        LocationService::ResetForTests();
        // The clock is a static and outlives the fixture; left alone, the fixed time would carry
        // over into later tests.
        ScrollingTextArea::utcNow = [] { return std::time(nullptr); };
    }
    // Console lines since the mark, without their stamps (checked to be "[01:01:01] ").
    std::vector<std::string> NewLines()
    {
        std::vector<std::string> out;
        for (size_t i = mark; i < console->text.LineCount(); ++i) {
            const std::string line(console->text.Line(i));
            // The stamp takes 11 characters: two brackets, eight for the time and one space. A
            // message of two lines, such as the banner's rectangle, counts as two entries, each
            // with its own stamp.
            EXPECT_EQ(line.substr(0, 11), "[01:01:01] ") << line;
            out.push_back(line.substr(11));
        }
        mark = console->text.LineCount();
        return out;
    }
    // Gives each recorded call as its name, a space and its arguments, or the bare name when there
    // are none: "fetch" with "interstitial default" becomes "fetch interstitial default".
    // "bannerRect" calls are left out of the result, but the mark moves past them too.
    std::vector<std::string> NewCalls()
    {
        std::vector<std::string> out;
        const auto& calls = AdMediation::Calls();
        for (size_t i = callMark; i < calls.size(); ++i)
            if (calls[i].name != "bannerRect") out.push_back(calls[i].name + (calls[i].args.empty() ? "" : " " + calls[i].args));
        callMark = calls.size();
        return out;
    }
    // Toggles are clicked through here as well, so their objects must also answer to
    // GetComponent<Button>. A failed ASSERT leaves only this helper; the calling test carries on.
    void Click(const std::string& path)
    {
        SceneObject* o = scene().Find("Canvas/AdTestConsole/" + path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->GetComponent<Button>()->Click()) << path;
    }
    void Select(const char* kind) { Click(std::string("Kinds/") + kind + "Toggle"); }
    AdManager* manager = nullptr;
    ScrollingTextArea* console = nullptr;
    // Indexes of the first console line and the first SDK call not yet read.
    size_t mark = 0;
    size_t callMark = 0;
};

TEST_F(AdManagerTest, StartsTheSdkWithEveryListenerAndTheFirstLineHasNoLeadingBreak)
{
    const std::string id = BuildSettings::Get().adPublisherId;
    std::vector<std::string> calls;
    for (const AdCall& c : AdMediation::Calls()) calls.push_back(c.name + (c.args.empty() ? "" : " " + c.args));
    // The order counts: the network listener and the debug switch come before the start, the
    // listeners for the ad kinds and the currency after it.
    EXPECT_EQ(calls, (std::vector<std::string>{"setNetworkCallbackListener", "setDebugLogs true", "start " + id + " 0",
                                               "setDisplayListener banner", "setDisplayListener interstitial",
                                               "setDisplayListener rewarded", "setDisplayListener video",
                                               "setDisplayListener offerwall", "setCurrencyListeners"}));
    // 11 characters of stamp, 20 of text and the line break make 32. A break in front of the first
    // line would shift the text and fail the comparison.
    EXPECT_EQ(console->text.str().substr(0, 32), "[01:01:01] AdType: Interstitial\n");
    EXPECT_EQ(manager->bannerPosition, "top");
    EXPECT_TRUE(scene().Find("Canvas/AdTestConsole/StandardControls")->activeInHierarchy());
    EXPECT_FALSE(scene().Find("Canvas/AdTestConsole/BannerControls")->activeInHierarchy());
    EXPECT_FALSE(scene().Find("Canvas/AdTestConsole/OfferwallControls")->activeInHierarchy());
}

TEST_F(AdManagerTest, TheKindTogglesPickOneKindAndItsControls)
{
    Select("Banner");
    EXPECT_EQ(manager->SelectedAdType(), AdManager::AdType::Banner);
    // Choosing Banner also turns the Interstitial toggle off, and that second change must not
    // write a line of its own.
    EXPECT_EQ(NewLines(), std::vector<std::string>{"AdType: Banner"}) << "the kind left says nothing";
    EXPECT_TRUE(scene().Find("Canvas/AdTestConsole/BannerControls")->activeInHierarchy());
    EXPECT_FALSE(scene().Find("Canvas/AdTestConsole/StandardControls")->activeInHierarchy());
    EXPECT_FALSE(scene().Find("Canvas/AdTestConsole/Kinds/InterstitialToggle")->GetComponent<Toggle>()->isOn());
    Select("Offerwall");
    EXPECT_TRUE(scene().Find("Canvas/AdTestConsole/OfferwallControls")->activeInHierarchy());
    EXPECT_FALSE(scene().Find("Canvas/AdTestConsole/BannerControls")->activeInHierarchy());
    // Called directly, as a toggle being switched off would do it. The selection must stay on
    // Offerwall rather than move to Video or to nothing.
    manager->VideoSelected(false);
    EXPECT_EQ(manager->SelectedAdType(), AdManager::AdType::Offerwall) << "a toggle turned off does nothing";
}

// What is typed into the tag field, and the tag that must then appear both in the console and in
// the SDK call.
struct TagCase {
    const char* field;
    const char* tag;
};
// Keeps the booted scene of the base fixture and adds the parameter, so each tag case runs in a
// fresh scene.
class AdTagTest : public AdManagerTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(AdTagTest, EmptyOrBlankMeansDefaultInTheLineAndTheCall)
{
    manager->adTagTextField->text = GetParam().field;
    const std::string tag = GetParam().tag;
    manager->FetchButton();
    manager->IsAvailableButton();
    // A fetch writes two lines, the button's own and the one from the SDK's request callback. No
    // frame runs between the fetch and the question, so the ad can't have loaded and the answer is
    // "not available".
    EXPECT_EQ(NewLines(), (std::vector<std::string>{"Fetching Interstitial with tag: " + tag, "INTERSTITIAL: requested Tag : " + tag,
                                                    "Interstitial with tag: " + tag + " is not available"}));
    EXPECT_EQ(NewCalls(), (std::vector<std::string>{"fetch interstitial " + tag, "isAvailable interstitial " + tag}));
}

// White space goes from both ends but stays inside: "  end screen " becomes "end screen". A field
// of nothing but blanks, tabs or breaks counts as empty.
INSTANTIATE_TEST_SUITE_P(Tags, AdTagTest,
                         ::testing::Values(TagCase{"", "default"}, TagCase{"   ", "default"}, TagCase{" \t\n", "default"},
                                           TagCase{"menu", "menu"}, TagCase{"  end screen ", "end screen"}));

TEST_F(AdManagerTest, BannerRules)
{
    Select("Banner");
    // Drops the line written by selecting the kind, so the next check starts from nothing.
    NewLines();
    NewCalls();
    manager->IsAvailableButton();
    manager->FetchButton();
    EXPECT_EQ(NewLines(), (std::vector<std::string>{"Banner with tag: default is not available", "Fetching Banner with tag: default"}));
    EXPECT_EQ(NewCalls(), std::vector<std::string>{}) << "neither asks the SDK";

    Click("BannerControls/BottomToggle");
    EXPECT_EQ(manager->bannerPosition, "bottom");
    manager->ShowButton();
    Frames(4);  // it loads
    // Nothing was fetched before, so showing the banner makes the request itself, and the loaded
    // and show lines follow once the load is done.
    EXPECT_EQ(NewLines(), (std::vector<std::string>{"Showing Banner with tag: default", "BANNER: requested Tag : default",
                                                    "BANNER: loaded Tag : default", "    (x,y): (320,0) - WxH: 640x100",
                                                    "BANNER: show Tag : default"}));
    EXPECT_EQ(NewCalls(), std::vector<std::string>{"showBanner bottom default"});
    manager->HideButton();
    manager->DestroyButton();
    // Hiding is confirmed by a callback line; destroying gives only the button's own line.
    EXPECT_EQ(NewLines(), (std::vector<std::string>{"Hiding Banner", "BANNER: hide Tag : default", "Destroying Banner"}));
    EXPECT_EQ(NewCalls(), (std::vector<std::string>{"hideBanner", "destroyBanner"}));

    for (const char* kind : {"Interstitial", "Video", "Incentivized", "Offerwall"}) {
        Select(kind);
        NewLines();
        manager->HideButton();
        manager->DestroyButton();
        EXPECT_EQ(NewLines(), std::vector<std::string>{}) << kind << ": not even a line";
        // The calls weren't cleared after Select, so this also checks that choosing a kind makes
        // no SDK call.
        EXPECT_EQ(NewCalls(), std::vector<std::string>{}) << kind;
    }
}

TEST_F(AdManagerTest, EachFullScreenKindFetchesShowsWithItsOptionsAndReportsUnderItsName)
{
    // One kind under its different names: the toggle's name also stands in the button lines, the
    // label opens the SDK's lines, and the kind stands in the network's lines and in the calls.
    // Incentivized, for instance, is "rewarded" to the SDK.
    struct Row {
        const char* toggle;
        const char* label;
        const char* kind;
        const char* showArgs;
    };
    const Row rows[] = {{"Interstitial", "INTERSTITIAL", "interstitial", "interstitial default"},
                        {"Video", "VIDEO", "video", "video default"},
                        {"Incentivized", "INCENTIVIZED", "rewarded", "rewarded default info=test app incentivized info!"},
                        {"Offerwall", "OFFERWALL", "offerwall", "offerwall default closeOnFirstClick"}};
    // The close option's control is active only while Offerwall is selected, so it is set first.
    // Offerwall is the last row, so the setting has to survive the other three kinds being chosen
    // in between.
    Select("Offerwall");
    Click("OfferwallControls/CloseOnFirstClickToggle");  // on; read when the offer wall is shown
    for (const Row& r : rows) {
        SCOPED_TRACE(r.toggle);
        Select(r.toggle);
        NewLines();
        NewCalls();
        manager->FetchButton();
        Frames(4);
        manager->ShowButton();
        const std::string L = r.label;
        // Four lines from the fetch and its load, then two from the show. There is no second
        // "requested" line, because the show uses the ad already loaded.
        EXPECT_EQ(NewLines(), (std::vector<std::string>{std::string("Fetching ") + r.toggle + " with tag: default",
                                                        L + ": requested Tag : default", std::string("[NetA]: ") + r.kind + " loaded",
                                                        L + ": loaded Tag : default",
                                                        std::string("Showing ") + r.toggle + " with tag: default",
                                                        L + ": show Tag : default"}));
        EXPECT_EQ(NewCalls(), (std::vector<std::string>{std::string("fetch ") + r.kind + " default", std::string("show ") + r.showArgs}));
        AdMediation::CloseFullScreen();
        Frames(1);
        const auto closed = NewLines();
        ASSERT_FALSE(closed.empty());
        // Only the last line is compared; what a kind writes before its hide line is left open.
        EXPECT_EQ(closed.back(), L + ": hide Tag : default");
    }
}

TEST_F(AdManagerTest, CurrencyConsentAndToolLines)
{
    manager->offerwallCurrencyIdTextField->text = "  ";
    manager->VCSRequestButton();
    manager->offerwallCurrencyIdTextField->text = " gems ";
    manager->VCSRequestButton();
    // A blank id is sent as "(none)" and a filled one is trimmed, so " gems " goes out as "gems".
    EXPECT_EQ(NewCalls(), (std::vector<std::string>{"requestCurrencyUpdate (none)", "requestCurrencyUpdate gems"}));
    EXPECT_EQ(NewLines(), std::vector<std::string>{}) << "the request itself writes no line";
    Frames(2);
    // The answers arrive in the order of the requests. The request without an id is answered with
    // the coins currency, the one for an unknown id with an error.
    EXPECT_EQ(NewLines(), (std::vector<std::string>{"OFFERWALL VCS Response: id:coins name: 'Coins' amount : 0 trans: txn-1",
                                                    "OFFERWALL VCS Error: Unknown currency id 'gems'"}));

    manager->AcceptGdprButton();
    manager->SetGdprDataA();
    manager->SetGdprDataB();
    manager->ClearGdprData();
    manager->RejectGdprButton();
    manager->DebugLogSwitch(false);
    manager->RemoteDataButton();
    manager->ShowMediationTest();
    // No frame runs between the buttons, so these lines have to be written at once. Consent data
    // takes a heading line and a data line, and a missing value is printed as "null".
    EXPECT_EQ(NewLines(), (std::vector<std::string>{"Accepting GDPR", "Set GDPR Data A: ",
                                                    "{key_A1=value_A1, key_A2=value_A2, key_A3=null}", "Set GDPR Data B: ",
                                                    "{key_B1=value_B1}", "Clearing GDPR Data", "Rejecting GDPR",
                                                    "Disabling debug logging",
                                                    "Remote data: " + AdMediation::Settings().remoteData,
                                                    "Showing mediation test suite"}));
    EXPECT_EQ(NewCalls(), (std::vector<std::string>{"setConsent true",
                                                    "setConsentData {key_A1=value_A1, key_A2=value_A2, key_A3=null}",
                                                    "setConsentData {key_B1=value_B1}", "clearConsentData", "setConsent false",
                                                    "setDebugLogs false", "remoteData", "showMediationTest"}));
    // The test suite counts as a full-screen view, so it has to be reported as showing.
    EXPECT_TRUE(AdMediation::IsShowing());
}

TEST_F(AdManagerTest, TheConsoleScrollsToItsNewestLineAndDrawsItAlongTheBottom)
{
    // Numbered 0 to 39, so the newest line is "entry 39".
    for (int i = 0; i < 40; ++i) console->Append("entry " + std::to_string(i), true);
    Frames(1);
    const auto lines = Gui::DrawnLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[01:01:01] entry 39");
    // The background: black at 0.7, as wide as the screen less the paddings, its height, at the bottom.
    const GuiCommand& back = Gui::Commands().front();
    ASSERT_EQ(back.kind, GuiCommand::Kind::Box);
    EXPECT_EQ(back.color, Color(0, 0, 0, 0.7f));
    EXPECT_FLOAT_EQ(back.rect.x, 10);
    // A padding of 10 on each side takes 20 off the width; the bottom edge likewise ends 10 above
    // the screen's.
    EXPECT_FLOAT_EQ(back.rect.width, Gui::ScreenSize().x - 20);
    EXPECT_FLOAT_EQ(back.rect.y + back.rect.height, Gui::ScreenSize().y - 10);
    EXPECT_FLOAT_EQ(Gui::skin().verticalScrollbar.fixedWidth, 0.05f * Gui::ScreenSize().x);
    // Both scrollbar sizes follow the screen's width, even this height: at a width of 1280 they
    // would be 64 and 44.8.
    EXPECT_FLOAT_EQ(Gui::skin().horizontalScrollbarThumb.fixedHeight, 0.035f * Gui::ScreenSize().x);
}

struct StampCase {
    std::time_t utc;
    const char* stamp;
};
// Stamp is static and works from its argument alone, so neither a scene nor the replaced clock is
// needed.
class StampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampTest, TwoDigitUtcHoursMinutesSeconds) { EXPECT_EQ(ScrollingTextArea::Stamp(GetParam().utc), GetParam().stamp); }

// 45296 is 12 x 3600 + 34 x 60 + 56, hence 12:34:56. 86399 is the last second of a day and 86400
// wraps to zero; the last case, many days on, shows that the date is dropped.
INSTANTIATE_TEST_SUITE_P(Times, StampTest,
                         ::testing::Values(StampCase{0, "[00:00:00] "}, StampCase{3661, "[01:01:01] "},
                                           StampCase{45296, "[12:34:56] "}, StampCase{86399, "[23:59:59] "},
                                           StampCase{86400, "[00:00:00] "}, StampCase{1767225599, "[23:59:59] "}));

// The consent dialog in the real menu scene: what the ad SDK is told, in which order, what is stored,
// and which panel shows; the banner it starts stays off the driving HUD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdConsentController.h"
#include "ads/AdQuickCaller.h"
#include "core/AppConstants.h"
#include "platform/AdMediation.h"
#include "platform/AdsSecondary.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "scenes/BuildList.h"
#include "support/GameFixture.h"
#include "ui/UIManager.h"

using namespace engine;

// Clicks through the consent dialog in the menu scene and checks the SDK's recorded calls, the
// stored preference, the controller's static flags and the active panels against each other. SetUp
// clears the state that outlives a scene, and BootMenu then loads the menu. Reload changes scene
// within the same run, so it shows what is remembered without a new launch. Tests note the length
// of the call log before a step and pass it to CallsSince, which returns just the calls made after
// that point.
class ConsentTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        AdMediation::ResetForTests();
        AdsSecondary::ResetForTests();
        AdMediation::Settings().loadSeconds = 1.0f;
        AdMediation::Settings().failureRate = 0;
        // Both flags are statics that survive scene loads and earlier tests, so they must be
        // cleared before the menu boots and decides whether to show the dialog.
        AdConsentController::gdprstatus = false;
        AdConsentController::notNowThisRun = false;
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        AdMediation::ResetForTests();
        AdsSecondary::ResetForTests();
        AdConsentController::notNowThisRun = false;
    }
    void BootMenu()
    {
        BootList(MainBuildList(), kMenuSceneIndex);
        Frames(1, kFrame);
    }
    void Reload(int index = kMenuSceneIndex)
    {
        // The load is only requested here and happens later, so objects of the old scene must not
        // be used after this call.
        engine->RequestLoad(index);
        Frames(2, kFrame);  // the load at the end of the first, the new scene's first frame after it
    }
    // Takes the full path from the canvas down and runs one frame afterwards. That frame counts
    // towards ad loading: each click uses up 0.125 s of the 1 s load.
    void Click(const std::string& path)
    {
        SceneObject* o = scene().Find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->GetComponent<Button>()->Click()) << path << " is not clickable";
        Frames(1, kFrame);
    }
    // Nothing is filtered out, so any extra call fails the comparison. The caller keeps the
    // starting index, and 0 means the whole log.
    static std::vector<std::string> CallsSince(size_t from)
    {
        std::vector<std::string> out;
        const auto& calls = AdMediation::Calls();
        for (size_t i = from; i < calls.size(); ++i) out.push_back(calls[i].name + (calls[i].args.empty() ? "" : " " + calls[i].args));
        return out;
    }
    // -1 stands for a question never answered, 1 for consent given and 0 for consent withdrawn.
    static int Gdpr() { return Preferences::GetInt(AppConstants::GDPR, -1); }
    // Eight of these frames make exactly the 1 s load time, so the tests wait nine to be past it.
    static constexpr float kFrame = 0.125f;
};

TEST_F(ConsentTest, AFreshInstallShowsTheDialogAndTellsTheSdkNothing)
{
    BootMenu();
    // Two more seconds, enough for a load to finish if one had been started by mistake.
    Frames(16, kFrame);
    EXPECT_TRUE(Active("Canvas/ConsentPanel"));
    EXPECT_FALSE(Active("Canvas/ConsentRejectPanel"));
    EXPECT_FALSE(Active("Canvas/MainMenu/AdButtons")) << "no ads without consent";
    EXPECT_TRUE(AdMediation::Calls().empty());
    EXPECT_EQ(Gdpr(), -1);
}

TEST_F(ConsentTest, AcceptTellsTheSdkInOrderStoresTheChoiceAndTheNextStartSkipsTheDialog)
{
    BootMenu();
    Click("Canvas/ConsentPanel/AcceptButton");
    const std::string id = BuildSettings::Get().adPublisherId;
    // Consent and its data must reach the SDK before the start, so that it never runs without
    // knowing the choice. The banner and the three fetches can only follow the start.
    EXPECT_EQ(CallsSince(0), (std::vector<std::string>{"setConsent true",
                                                       "setConsentData {key_A1=value_A1, key_A2=value_A2, key_A3=null}",
                                                       "start " + id + " 0", "showBanner top default",
                                                       "fetch interstitial default", "fetch rewarded default",
                                                       "fetch video default"}));
    EXPECT_TRUE(AdConsentController::gdprstatus);
    EXPECT_EQ(Gdpr(), 1);
    EXPECT_FALSE(Active("Canvas/ConsentPanel"));
    Frames(9, kFrame);
    EXPECT_TRUE(AdMediation::BannerVisible());
    EXPECT_TRUE(AdMediation::IsAvailable(AdKind::Interstitial));

    // Taken before the reload, so that just the new scene's calls are compared. The SDK stays
    // started across scene loads, and a second start or fetch would show up here.
    const size_t before = AdMediation::Calls().size();
    Reload();
    EXPECT_FALSE(Active("Canvas/ConsentPanel")) << "consent given: no dialog at the next start";
    EXPECT_EQ(CallsSince(before), std::vector<std::string>{}) << "nor is the SDK started again";
}

TEST_F(ConsentTest, RejectThenNoClosesTheQuestionAndChangesNothing)
{
    BootMenu();
    Click("Canvas/ConsentPanel/RejectButton");
    EXPECT_TRUE(Active("Canvas/ConsentRejectPanel"));
    Click("Canvas/ConsentRejectPanel/NoButton");
    EXPECT_FALSE(Active("Canvas/ConsentRejectPanel"));
    // The reject question opens over the dialog without closing it, so answering No leads back to
    // a choice still open.
    EXPECT_TRUE(Active("Canvas/ConsentPanel"));
    EXPECT_TRUE(AdMediation::Calls().empty());
    EXPECT_EQ(Gdpr(), -1);
}

TEST_F(ConsentTest, RejectThenYesAfterAnAcceptWithdrawsTheConsentAndLeavesTheBanner)
{
    BootMenu();
    Click("Canvas/ConsentPanel/AcceptButton");
    Frames(9, kFrame);
    ASSERT_TRUE(AdMediation::BannerVisible());
    // Back to the dialog through the settings panel's Privacy entry.
    Click("Canvas/MainMenu/SettingsButton");
    Click("Canvas/Settings/PrivacyButton");
    ASSERT_TRUE(Active("Canvas/ConsentPanel"));
    Click("Canvas/ConsentPanel/RejectButton");
    // Taken after the question is open, so the list holds only what Yes itself does.
    const size_t before = AdMediation::Calls().size();
    Click("Canvas/ConsentRejectPanel/YesButton");
    // The data is cleared first, then the consent is withdrawn; the SDK is not stopped.
    EXPECT_EQ(CallsSince(before), (std::vector<std::string>{"clearConsentData", "setConsent false"}));
    EXPECT_EQ(AdMediation::Consent(), false);
    EXPECT_FALSE(AdMediation::ConsentData().has_value());
    EXPECT_FALSE(AdConsentController::gdprstatus);
    // 0, not -1: the player has answered, which differs from never having been asked.
    EXPECT_EQ(Gdpr(), 0);
    EXPECT_FALSE(Active("Canvas/ConsentRejectPanel"));
    EXPECT_TRUE(Active("Canvas/ConsentPanel"));
    EXPECT_TRUE(AdMediation::BannerVisible()) << "a banner already shown stays";
    EXPECT_TRUE(AdMediation::IsStarted());
}

TEST_F(ConsentTest, AShowBeforeAnyFetchCompletesDoesNothing)
{
    BootMenu();
    Click("Canvas/ConsentPanel/AcceptButton");
    auto* controller = scene().FindFirst<AdConsentController>();
    ASSERT_NE(controller, nullptr);
    const size_t before = AdMediation::Calls().size();
    // Only the click's single frame has run, 0.125 s of the 1 s load. Each of the three asks
    // whether its ad is available, is told no and stops there.
    controller->showinerstial();
    controller->videoad();
    controller->rewardedad();
    Frames(1, kFrame);
    EXPECT_FALSE(AdMediation::IsShowing());
    EXPECT_EQ(CallsSince(before), (std::vector<std::string>{"isAvailable interstitial default", "isAvailable video default",
                                                            "isAvailable rewarded default"}))
        << "no show and no fetch again";
    // With the click's frame and the one above, these make ten frames or 1.25 s, so the rewarded
    // ad is ready for the button.
    Frames(8, kFrame);  // the loads are done
    Click("Canvas/MainMenu/AdButtons/RewardedButton");
    EXPECT_TRUE(AdMediation::IsShowing());
}

TEST_F(ConsentTest, NotNowAndThePolicyLeaveTheChoiceOpen)
{
    BootMenu();
    Click("Canvas/ConsentPanel/PrivacyPolicyButton");
    ASSERT_FALSE(Application::OpenedUrls().empty());
    EXPECT_EQ(Application::OpenedUrls().back(), BuildSettings::Get().privacyPolicyUrl);
    Click("Canvas/ConsentPanel/NotNowButton");
    EXPECT_FALSE(Active("Canvas/ConsentPanel"));
    EXPECT_TRUE(AdMediation::Calls().empty());
    // Reading the policy and putting the question off both leave the preference unwritten, which
    // is why the dialog can come back.
    EXPECT_EQ(Gdpr(), -1);
    Reload();
    EXPECT_FALSE(Active("Canvas/ConsentPanel")) << "put off for the rest of the run";
    // Clearing the static stands in for a restart: it is lost when the program ends, while the
    // preferences stay.
    AdConsentController::notNowThisRun = false;  // the next launch
    Reload();
    EXPECT_TRUE(Active("Canvas/ConsentPanel")) << "unanswered: asked again at the next launch";
}

TEST_F(ConsentTest, TheBannerStaysOffTheDrivingHudAndComesBackInTheMenus)
{
    BootMenu();
    Click("Canvas/ConsentPanel/AcceptButton");
    Frames(9, kFrame);
    ASSERT_TRUE(AdMediation::BannerVisible());
    // The level, vehicle and status are set by hand in place of going through the menus, so that
    // the gameplay scene opens straight on the driving HUD.
    GameManager::Instance().currentLevel = 1;
    GameManager::Instance().selectedVehicle = 1;
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    Reload(kGameplaySceneIndex);
    Frames(2, kFrame);
    // Makes sure the HUD is really up; otherwise a hidden banner would prove nothing.
    ASSERT_EQ(GameManager::UI->CurrentScreen, SCREEN_NAME::GAME_PLAY);
    EXPECT_FALSE(AdMediation::BannerVisible());
    // The interstitial had time to load after the accept, so this refusal comes from the driving
    // and not from a missing ad.
    EXPECT_FALSE(AdMediation::Show(AdKind::Interstitial)) << "no full-screen ad while driving";
    EXPECT_FALSE(AdMediation::IsShowing());
    Reload(kMenuSceneIndex);
    Frames(1, kFrame);
    EXPECT_TRUE(AdMediation::BannerVisible());
}

TEST_F(ConsentTest, AQuickCallerStartsTheAdsWhateverTheStoredConsent)
{
    // A scene with this one component and no consent dialog, while the consent flag is false.
    BootList({{"Quick", [](Scene& s) { s.CreateObject("Ads").AddComponent<AdQuickCaller>(); }}});
    Frames(1, kFrame);
    const std::string id = BuildSettings::Get().adPublisherId;
    // No consent call is made at all, and the banner comes after the fetches, whereas accepting in
    // the dialog shows it before them.
    EXPECT_EQ(CallsSince(0), (std::vector<std::string>{"start " + id + " 0", "fetch interstitial default",
                                                       "fetch rewarded default", "fetch video default",
                                                       "showBanner top default"}));
}

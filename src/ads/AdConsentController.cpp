/*
 * Turns the buttons of the consent dialog into ad SDK calls and panel visibility. Accepting is the
 * one path here that starts the SDK, and it stores the 1 that OnStart looks for to keep the dialog
 * closed. Rejecting takes two steps: one handler opens the confirmation, another carries it out.
 * The static flags belong to the class, so they survive the menus being loaded again.
 */
#include "ads/AdConsentController.h"

#include "ads/AdCalls.h"
#include "core/AppConstants.h"
#include "platform/AdMediation.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/Preferences.h"

using engine::AdKind;
using engine::AdMediation;

void AdConsentController::OnStart()
{
    // The SDK is not started here: only an accept starts it. Put off with "Not now", the dialog
    // does not come back each time the menus are loaded again in the same run.
    if (engine::Preferences::GetInt(AppConstants::GDPR, 0) == 1 || notNowThisRun)
        if (engine::SceneObject* panel = gdprscence.Get()) panel->SetActive(false);
}

void AdConsentController::IACCEPT()
{
    // Consent and its data go in before StartSdk, so they are already set when the SDK starts; the
    // banner and the fetches follow the start.
    AdMediation::SetConsent(true);
    SetGdprData(GetGdprConsentDataA());
    gdprstatus = true;
    engine::Preferences::SetInt(AppConstants::GDPR, 1);
    if (engine::SceneObject* panel = gdprscence.Get()) panel->SetActive(false);
    ad_calls::StartSdk();
    AdMediation::ShowBanner("top");
    AdMediation::Fetch(AdKind::Interstitial);
    AdMediation::Fetch(AdKind::Rewarded);
    AdMediation::Fetch(AdKind::Video);
}

void AdConsentController::RejectGdpr()
{
    if (engine::SceneObject* panel = gdprrejectscence.Get()) panel->SetActive(true);
}

void AdConsentController::yesfromrejectiongdp()
{
    AdMediation::ClearConsentData();
    AdMediation::SetConsent(false);
    if (engine::SceneObject* panel = gdprrejectscence.Get()) panel->SetActive(false);
    if (engine::SceneObject* panel = gdprscence.Get()) panel->SetActive(true);
    gdprstatus = false;
    // OnStart hides the dialog for a stored 1, so 0 lets it show at the next launch.
    engine::Preferences::SetInt(AppConstants::GDPR, 0);
}

void AdConsentController::nofromrejectiongdp()
{
    // Backing out closes only the confirmation; the consent and the stored choice stay as they
    // were.
    if (engine::SceneObject* panel = gdprrejectscence.Get()) panel->SetActive(false);
}

void AdConsentController::PRIVACYPOLICY() { engine::Application::OpenUrl(engine::BuildSettings::Get().privacyPolicyUrl); }

void AdConsentController::ClearGdprData() { AdMediation::ClearConsentData(); }

void AdConsentController::showinerstial() { ad_calls::ShowIfAvailable(AdKind::Interstitial); }
void AdConsentController::videoad() { ad_calls::ShowIfAvailable(AdKind::Video); }
void AdConsentController::rewardedad() { ad_calls::ShowIfAvailable(AdKind::Rewarded); }

void AdConsentController::NotNowButton()
{
    notNowThisRun = true;
    if (engine::SceneObject* panel = gdprrejectscence.Get()) panel->SetActive(false);
    if (engine::SceneObject* panel = gdprscence.Get()) panel->SetActive(false);
}

engine::AdConsentData AdConsentController::GetGdprConsentDataA() { return ad_calls::ConsentDataA(); }

void AdConsentController::SetGdprData(const engine::AdConsentData& gdprConsentData)
{
    AdMediation::SetConsentData(gdprConsentData);
}

/*
 * Starts the SDK first, then requests the three full-screen kinds and shows a top banner. The show
 * handlers skip a kind with nothing loaded and do not fetch it again.
 */
#include "ads/AdQuickCaller.h"

#include "ads/AdCalls.h"
#include "platform/AdMediation.h"
#include "platform/SceneObject.h"

using engine::AdKind;
using engine::AdMediation;

void AdQuickCaller::OnStart()
{
    ad_calls::StartSdk();
    AdMediation::Fetch(AdKind::Interstitial);
    AdMediation::Fetch(AdKind::Rewarded);
    AdMediation::Fetch(AdKind::Video);
    AdMediation::ShowBanner("top");
}

void AdQuickCaller::showinerstial() { ad_calls::ShowIfAvailable(AdKind::Interstitial); }
void AdQuickCaller::videoad() { ad_calls::ShowIfAvailable(AdKind::Video); }
void AdQuickCaller::rewardedad() { ad_calls::ShowIfAvailable(AdKind::Rewarded); }

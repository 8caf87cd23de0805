/*
 * Thin, stateless helpers over the ad mediation layer; the show step asks about availability on
 * each call, and the publisher id is read when starting.
 */
#include "ads/AdCalls.h"

#include "platform/BuildSettings.h"

namespace ad_calls {

engine::AdConsentData ConsentDataA()
{
    return {{"key_A1", "value_A1"}, {"key_A2", "value_A2"}, {"key_A3", std::nullopt}};
}

engine::AdConsentData ConsentDataB() { return {{"key_B1", "value_B1"}}; }

void ShowIfAvailable(engine::AdKind kind)
{
    if (engine::AdMediation::IsAvailable(kind)) engine::AdMediation::Show(kind);
}

void StartSdk() { engine::AdMediation::Start(engine::BuildSettings::Get().adPublisherId, 0); }

}  // namespace ad_calls

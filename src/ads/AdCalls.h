#pragma once
// What the ad behaviours share: the consent maps handed to the ad SDK and the show-if-ready step.
#include "platform/AdMediation.h"

namespace ad_calls {

// "key_A1" -> "value_A1", "key_A2" -> "value_A2", "key_A3" -> no value; a new map on every call.
engine::AdConsentData ConsentDataA();
// "key_B1" -> "value_B1".
engine::AdConsentData ConsentDataB();

// Shows an ad of the kind when one is loaded; otherwise nothing (no fetch, no message).
void ShowIfAvailable(engine::AdKind kind);

// Starts the SDK with the build's publisher id and option flags 0.
void StartSdk();

}  // namespace ad_calls

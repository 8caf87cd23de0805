#pragma once
// The second ad SDK, simulated: it caches interstitials per placement and shows a cached one as a
// full-screen overlay. Caching takes loadSeconds of real (unscaled) time and can be told to fail;
// a shown ad closes itself after autoCloseSeconds of real time or when it is clicked anywhere.
// Showing uses up the cached ad; the next one must be cached again. State is process-wide, like a
// real SDK's, and survives scene loads; an overlay does not (it belongs to the scene it covers).
//
//   AdsSecondary::CacheInterstitial();            // at the default placement
//   if (AdsSecondary::HasInterstitial()) ...      // once loadSeconds have passed
//   AdsSecondary::ShowInterstitial();             // false, and nothing shown, when none is cached
#include <functional>
#include <string>
#include <string_view>

#include "platform/Component.h"

namespace engine {

struct AdsSecondarySettings {
    float loadSeconds = 1.0f;
    float autoCloseSeconds = 3.0f;
    bool failLoads = false;  // every cache request from now on fails when its load time is over
};

class AdsSecondary {
public:
    static constexpr std::string_view kDefaultPlacement = "Default";

    static void CacheInterstitial(std::string_view placement = kDefaultPlacement);
    static bool HasInterstitial(std::string_view placement = kDefaultPlacement);
    static bool IsLoading(std::string_view placement = kDefaultPlacement);
    static bool ShowInterstitial(std::string_view placement = kDefaultPlacement);
    static bool IsShowing();
    static void CloseAd();

    // Listener callbacks, each with the placement; called on the main thread between frames.
    static inline std::function<void(const std::string&)> onInterstitialCached;
    static inline std::function<void(const std::string&)> onInterstitialFailed;
    static inline std::function<void(const std::string&)> onInterstitialShown;
    static inline std::function<void(const std::string&)> onInterstitialClosed;

    static AdsSecondarySettings& Settings();
    static int ShowCount();          // ads shown since the last reset
    static int CacheRequestCount();  // cache calls since the last reset
    static int ShowRequestCount();   // show calls, shown or not
    // Finishes loads whose time is over (the scene's pump calls it every frame; queries do too).
    static void Poll();
    static void ResetForTests();
};

// The overlay of a shown ad: counts real time and closes the ad when it is up.
class AdsSecondaryOverlay : public Component {
public:
    void OnUpdate() override;
    void OnDestroy() override;
    double shownSeconds = 0;
};

}  // namespace engine

#pragma once
// The ad-mediation SDK, simulated in-process with the behaviour a real one has.
//
// Index
//   AdKind, AdShowOptions, AdCall         the vocabulary
//   AdMediation                           start, consent, fetch/show, banner, offer wall, tools
//   AdFreeZone                            a component that keeps ads off the screen while it is up
//
// Start comes first: fetch, show, banner, offer-wall and tool calls made before it are refused with
// a log line, as a real SDK refuses them. Consent and listeners may be set at any time. A fetch
// takes the configured load time of real (unscaled) time and fails at the configured rate, drawn
// from a seeded generator, so a run replays exactly. A shown ad is a full-screen overlay in the
// active scene with a close control; it closes after its time or on the close control (a rewarded
// ad that ran its whole time reports its completion). The banner is a strip at the top or bottom of
// the canvas. Every call is recorded, so tests can see what was asked and in which order.
//
//   AdMediation::Start(publisherId, 0);
//   AdMediation::Fetch(AdKind::Interstitial);
//   if (AdMediation::IsAvailable(AdKind::Interstitial)) AdMediation::Show(AdKind::Interstitial);
//
// State is process-wide and survives scene loads; an overlay belongs to the scene it covers, and
// the banner follows the player from scene to scene.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Ui.h"

namespace engine {

enum class AdKind { Interstitial, Video, Rewarded, OfferWall, Banner };
std::string_view AdKindName(AdKind kind);  // "interstitial", "video", "rewarded", "offerwall", "banner"

constexpr std::string_view kDefaultAdTag = "default";

struct AdShowOptions {
    std::string tag{kDefaultAdTag};
    std::optional<std::string> incentivizedInfo;  // rewarded: passed back with the completion
    std::string bannerPosition = "top";           // banner: "top" or "bottom"
    bool closeOnFirstClick = false;               // offer wall
};

// Consent data: keys to values, a key may carry no value.
using AdConsentData = std::map<std::string, std::optional<std::string>>;
// "{key_A1=value_A1, key_A3=null}": the form a console prints.
std::string ToText(const AdConsentData& data);

struct AdCall {
    std::string name;  // "start", "setConsent", "fetch", "show", "showBanner", ...
    std::string args;  // what it was called with, as text ("interstitial default", "top", ...)
};

struct AdCurrencyResponse {
    std::string currencyId;
    std::string currencyName;
    float deltaOfCurrency = 0;
    std::string transactionId;
};

struct AdMediationSettings {
    float loadSeconds = 1.0f;      // fetch to loaded (or failed)
    float failureRate = 0.0f;      // 0..1, share of fetches that fail
    unsigned seed = 1;             // of the failure draws
    float interstitialSeconds = 5; // an ad closes itself after its time
    float videoSeconds = 8;
    float rewardedSeconds = 8;
    float offerWallSeconds = 15;
    std::vector<std::string> networks{"SimNet Alpha", "SimNet Beta", "SimNet Gamma"};
    std::string remoteData = "{}";
};

class AdMediation {
public:
    using DisplayListener = std::function<void(const std::string& state, const std::string& tag)>;
    using NetworkListener = std::function<void(const std::string& network, const std::string& callback)>;

    static void Start(std::string_view publisherId, int optionFlags);
    static bool IsStarted();

    static void SetConsent(bool consent);
    static std::optional<bool> Consent();  // none until set
    static void SetConsentData(const AdConsentData& data);
    static void ClearConsentData();
    static const std::optional<AdConsentData>& ConsentData();
    static void SetDebugLogs(bool on);

    // --- Full-screen kinds (and the banner's availability, which is never true) ---
    static void Fetch(AdKind kind, std::string_view tag = kDefaultAdTag);
    static bool IsAvailable(AdKind kind, std::string_view tag = kDefaultAdTag);
    static bool Show(AdKind kind, std::string_view tag = kDefaultAdTag);
    static bool Show(AdKind kind, const AdShowOptions& options);
    static bool IsShowing();        // a full-screen ad or the mediation test screen is up
    static void CloseFullScreen();  // the overlay's close control
    static void ClickFullScreen();  // a click on the ad itself

    // --- Banner ---
    static void ShowBanner(std::string_view position = "top", std::string_view tag = kDefaultAdTag);
    static void HideBanner();
    static void DestroyBanner();
    static bool BannerVisible();  // wanted up, loaded, and not held off by an AdFreeZone
    static Rect BannerRect();     // canvas pixels, origin bottom left; empty before a banner loads

    // --- Listeners (called on the main thread, between frames) ---
    static void SetDisplayListener(AdKind kind, DisplayListener listener);
    static void SetNetworkCallbackListener(NetworkListener listener);
    static void SetCurrencyListeners(std::function<void(const AdCurrencyResponse&)> onResponse,
                                     std::function<void(const std::string& error)> onError);

    // --- Offer wall currency, remote data, tools ---
    static void RequestCurrencyUpdate(const std::optional<std::string>& currencyId);
    static std::string RemoteData();
    static void ShowMediationTest();

    // --- For tests and scripts ---
    static const std::vector<AdCall>& Calls();
    static int CallCount(std::string_view name);
    static AdMediationSettings& Settings();
    // Finishes loads whose time is over and keeps the banner in the active scene (the scene's pump
    // calls it every frame; queries do too).
    static void Poll();
    static void ResetForTests();
};

// Ads stay off the screen while an active object carries this: no full-screen ad is shown and the
// banner is held back, to come back when the zone goes.
class AdFreeZone : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    static bool AnyActive();
};

// The overlay of a shown full-screen ad or of the mediation test screen: counts real time.
class AdMediationOverlay : public Component {
public:
    void OnUpdate() override;
    void OnDestroy() override;
    double shownSeconds = 0;
    double closeAfterSeconds = 0;  // 0: stays until closed
};

}  // namespace engine

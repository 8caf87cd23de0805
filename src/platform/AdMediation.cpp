/*
 * Simulates an ad SDK within the engine: loads are timers with a random outcome, and ads are UI
 * objects laid over the scene. After Start, Fetch sets a slot loading, Poll turns it ready or
 * failed and tells the listeners, and Show uses a ready slot up and builds an overlay whose
 * OnDestroy reports the end. The banner has its own timed load and lives on a kept root object
 * that also runs Poll every update. Everything but the count of ad-free zones sits in the one
 * State behind S().
 */
#include "platform/AdMediation.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "platform/BuildSettings.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

// Index
//   --- State ---
//   --- Overlays and the banner strip ---
//   --- Start, consent, listeners ---
//   --- Fetch and show ---
//   --- Banner ---
//   --- Offer wall, remote data, tools ---
//   --- Poll ---

namespace engine {

namespace {

constexpr int kOverlayOrder = 1000;  // over every screen of the game, as the second SDK's ads
constexpr int kBannerOrder = kOverlayOrder;  // over the diagnostic console too; made first, so under an ad
constexpr Vector2 kBannerSize{640, 100};
constexpr float kCurrencyReplySeconds = 0.5f;
constexpr float kOfferWallClickReward = 10;

// --- State ---

enum class Load { None, Loading, Ready, Failed };

// One load for a kind and tag. The outcome is drawn when the load starts and waits in willFail;
// readyAt, in unscaled time, only decides when it comes out.
struct Slot {
    Load state = Load::None;
    double readyAt = 0;
    bool willFail = false;
    std::string network;
};

// wanted and loaded are separate, so a hidden banner stays loaded and comes back without a new
// load.
struct Banner {
    bool wanted = false;  // shown and not hidden
    bool loaded = false;
    bool loading = false;
    double readyAt = 0;
    bool willFail = false;
    std::string position = "top";
    std::string tag{kDefaultAdTag};
};

struct CurrencyRequest {
    double due = 0;
    std::optional<std::string> currencyId;
};

// A report that Poll holds until it has finished walking the slots.
struct Event {
    AdKind kind;
    std::string state;
    std::string tag;
};

struct State {
    AdMediationSettings settings;
    bool started = false;
    bool debugLogs = false;
    std::optional<bool> consent;
    std::optional<AdConsentData> consentData;
    std::map<std::pair<AdKind, std::string>, Slot> slots;
    std::map<AdKind, AdMediation::DisplayListener> display;
    AdMediation::NetworkListener network;
    std::function<void(const AdCurrencyResponse&)> currencyResponse;
    std::function<void(const std::string&)> currencyError;
    std::mt19937 rng{1};
    int draws = 0;
    Handle<SceneObject> keeper;   // the kept root that pumps and holds the banner
    Handle<SceneObject> overlay;  // a full-screen ad or the test screen
    AdKind showingKind = AdKind::Interstitial;
    AdShowOptions showing;
    bool showingTestScreen = false;
    Banner banner;
    Rect bannerRect;
    std::vector<CurrencyRequest> currencyRequests;
    // Coins earned by offer wall clicks; the next successful currency reply pays them all and sets
    // this to 0.
    float unclaimedCurrency = 0;
    int transactions = 0;
    std::vector<AdCall> calls;
};
// The settings are copied, so changes made through Settings() stay in this state and are gone
// after ResetForTests.
State Fresh()
{
    State s;
    s.settings = BuildSettings::Get().ads;
    return s;
}
State& S()
{
    static State s = Fresh();
    return s;
}

// Kept outside State on purpose of counting: a reset must not zero it while zones are still
// enabled, or their later OnDisable would take it below 0.
int& ActiveFreeZones()
{
    static int zones = 0;
    return zones;
}

void Record(std::string name, std::string args = {}) { S().calls.push_back({std::move(name), std::move(args)}); }

void Debug(const std::string& text)
{
    if (S().debugLogs) Log::Info("Ad SDK [debug]: " + text);
}

// True means the caller must stop. Callers record the call first, so refused calls show up in
// Calls() too.
bool Refused(std::string_view call)
{
    if (S().started) return false;
    Log::Error("Ad SDK: " + std::string(call) + " refused: the SDK has not been started");
    return true;
}

void Report(AdKind kind, const std::string& state, const std::string& tag)
{
    Debug(std::string(AdKindName(kind)) + " " + state + " (tag " + tag + ")");
    auto it = S().display.find(kind);
    if (it == S().display.end() || !it->second) return;
    const auto listener = it->second;  // a listener may replace itself
    listener(state, tag);
}

void ReportNetwork(const std::string& network, const std::string& callback)
{
    Debug("[" + network + "] " + callback);
    if (const auto listener = S().network) listener(network, callback);
}

// Makes one draw per load and counts it, since NextNetwork picks by that count. A failure rate of
// 0 never fails, because no draw is below 0.
bool DrawFailure()
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    ++S().draws;
    return u(S().rng) < S().settings.failureRate;
}

// Does not advance the count itself. With three networks, counts 1, 2 and 3 pick entries 1, 2 and
// 0.
std::string NextNetwork()
{
    const auto& n = S().settings.networks;
    if (n.empty()) return "default";
    return n[static_cast<size_t>(S().draws) % n.size()];
}

float SecondsFor(AdKind kind)
{
    const auto& s = S().settings;
    switch (kind) {
    case AdKind::Interstitial: return s.interstitialSeconds;
    case AdKind::Video: return s.videoSeconds;
    case AdKind::Rewarded: return s.rewardedSeconds;
    case AdKind::OfferWall: return s.offerWallSeconds;
    case AdKind::Banner: return 0;
    }
    return 0;
}

Scene* ActiveScene()
{
    Engine* e = Engine::Instance();
    return e && e->HasScene() ? &e->ActiveScene() : nullptr;
}

// --- Overlays and the banner strip ---

UiRect& FillRect(SceneObject& o)
{
    auto& rect = o.AddComponent<UiRect>();
    rect.stretch = true;
    rect.size = {0, 0};
    return rect;
}

Text& AddLabel(SceneObject& parent, std::string name, std::string text, Vector2 position, Vector2 size, float fontSize)
{
    SceneObject& o = parent.scene().CreateObject(std::move(name), &parent);
    o.AddComponent<UiRect>().size = size;
    o.transform.localPosition = {position.x, position.y, 0};
    auto& label = o.AddComponent<Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    return label;
}

void AddCloseControl(SceneObject& root)
{
    SceneObject& close = root.scene().CreateObject("CloseButton", &root);
    auto& rect = close.AddComponent<UiRect>();
    // Anchor and pivot are both the upper right corner, so the offset of -20, -20 moves the
    // control inwards.
    rect.anchor = rect.pivot = {1.0f, 1.0f};
    rect.size = {90, 90};
    close.transform.localPosition = {-20, -20, 0};
    auto& image = close.AddComponent<Image>();
    image.shape = Image::Shape::Circle;
    image.color = Color(1, 1, 1, 0.85f);
    close.AddComponent<Button>().AddListener([] { AdMediation::CloseFullScreen(); });
    Text& cross = AddLabel(close, "Text", "X", {0, 0}, {90, 90}, 40);
    cross.color = Color::Black();
    cross.bold = true;
}

// Shared by ads and the test screen, which is why the click handler has to tell the two apart.
SceneObject& MakeOverlayRoot(Scene& scene, std::string name, Color shade)
{
    SceneObject& root = scene.CreateObject(std::move(name));
    root.AddComponent<Canvas>().sortOrder = kOverlayOrder;
    FillRect(root);
    SceneObject& back = scene.CreateObject("Background", &root);
    FillRect(back);
    back.AddComponent<Image>().color = shade;
    // The ad takes every click: nothing may reach the game's buttons underneath.
    back.AddComponent<Button>().AddListener([] { AdMediation::ClickFullScreen(); });
    return root;
}

std::string Title(AdKind kind)
{
    switch (kind) {
    case AdKind::Interstitial: return "Advertisement";
    case AdKind::Video: return "Video advertisement";
    case AdKind::Rewarded: return "Rewarded video";
    case AdKind::OfferWall: return "Offer wall";
    case AdKind::Banner: return "Banner";
    }
    return "Advertisement";
}

SceneObject& MakeAdOverlay(Scene& scene, AdKind kind, const AdShowOptions& options, const std::string& network)
{
    SceneObject& root = MakeOverlayRoot(scene, "MediationAd", Color(0.06f, 0.07f, 0.12f, 0.97f));
    Text& title = AddLabel(root, "Title", Title(kind), {0, 90}, {1000, 110}, 64);
    title.bold = true;
    AddLabel(root, "Network", "from " + network + "  -  tag " + options.tag, {0, 0}, {1000, 60}, 30).color =
        Color(0.75f, 0.8f, 0.9f, 1);
    std::string hint = "Tap X to close";
    if (kind == AdKind::OfferWall) hint = "Tap an offer to earn coins";
    AddLabel(root, "Hint", hint, {0, -80}, {1000, 60}, 30);
    // Left empty here: AdMediationOverlay finds this label by its name on each update and writes
    // the seconds left.
    AddLabel(root, "Countdown", "", {0, -160}, {1000, 60}, 30).color = Color(1, 0.82f, 0.25f, 1);
    AddCloseControl(root);
    auto& overlay = root.AddComponent<AdMediationOverlay>();
    overlay.closeAfterSeconds = SecondsFor(kind);
    return root;
}

SceneObject& MakeTestScreen(Scene& scene)
{
    SceneObject& root = MakeOverlayRoot(scene, "MediationTestSuite", Color(0.1f, 0.1f, 0.12f, 0.97f));
    Text& title = AddLabel(root, "Title", "Mediation test suite", {0, 250}, {1000, 90}, 54);
    title.bold = true;
    const auto& networks = S().settings.networks;
    for (size_t i = 0; i < networks.size(); ++i) {
        // Rows go down in steps of 70: the first at 140, the second at 70, the third at 0.
        const float y = 140.0f - 70.0f * static_cast<float>(i);
        Text& row = AddLabel(root, "Network" + std::to_string(i + 1),
                             networks[i] + "  -  adapter ready, " + (S().started ? "initialised" : "not started"),
                             {0, y}, {1000, 60}, 32);
        row.color = Color(0.55f, 0.9f, 0.6f, 1);
    }
    AddCloseControl(root);
    // Needed here as well, because its OnDestroy clears the overlay handle and the test screen
    // flag.
    root.AddComponent<AdMediationOverlay>();
    return root;
}

// The pump and the banner live on one root that is kept across scene loads: loads finish and the
// banner stays on screen whichever scene is up.
class AdMediationKeeper : public Component {
public:
    // Without this, loads would finish only when a call such as Fetch or IsAvailable happened to
    // poll.
    void OnUpdate() override { AdMediation::Poll(); }
};

// Returns the kept root, building it on first need. Null means there is no scene to build it in;
// PlaceBanner asks again, so a Start without a scene does not rule out a later root.
SceneObject* Keeper()
{
    if (SceneObject* k = S().keeper.Get()) return k;
    Scene* scene = ActiveScene();
    if (!scene) return nullptr;
    SceneObject& root = scene->CreateObject("AdMediation");
    root.AddComponent<Canvas>().sortOrder = kBannerOrder;
    FillRect(root);
    root.AddComponent<AdMediationKeeper>();
    scene->KeepAcrossScenes(root);
    S().keeper = &root;
    return &root;
}

// The rectangle is measured from the lower left: on a 1920 x 1080 canvas a top banner starts at x
// (1920 - 640) / 2 = 640 and y 1080 - 100 = 980, a bottom one at y 0.
Rect BannerRectFor(const std::string& position)
{
    const Vector2 extent = CanvasExtent::size;
    const float x = (extent.x - kBannerSize.x) / 2;
    const float y = position == "bottom" ? 0.0f : extent.y - kBannerSize.y;
    return {x, y, kBannerSize.x, kBannerSize.y};
}

// Only looks the strip up and creates nothing; null until a banner has been placed.
SceneObject* BannerObject()
{
    SceneObject* keeper = S().keeper.Get();
    Transform* strip = keeper ? keeper->transform.Find("Banner") : nullptr;
    return strip ? &strip->object() : nullptr;
}

// Builds the strip the first time; later calls reuse it and only change its edge, its text and the
// stored rectangle.
void PlaceBanner()
{
    SceneObject* keeper = Keeper();
    if (!keeper) return;
    SceneObject* strip = BannerObject();
    if (!strip) {
        strip = &keeper->scene().CreateObject("Banner", keeper);
        strip->AddComponent<UiRect>().size = kBannerSize;
        strip->AddComponent<Image>().color = Color(0.97f, 0.97f, 0.95f, 1);
        // The tag is read at the time of the click, so a later ShowBanner with another tag is
        // reported correctly.
        strip->AddComponent<Button>().AddListener([] { Report(AdKind::Banner, "click", S().banner.tag); });
        Text& text = AddLabel(*strip, "Text", "", {0, 0}, kBannerSize, 30);
        text.color = Color(0.1f, 0.12f, 0.2f, 1);
        text.bold = true;
    }
    auto* rect = strip->GetComponent<UiRect>();
    const bool top = S().banner.position != "bottom";
    rect->anchor = rect->pivot = {0.5f, top ? 1.0f : 0.0f};
    if (Transform* t = strip->transform.Find("Text"))
        if (auto* text = t->object().GetComponent<Text>()) text->text = "Ad  -  " + NextNetwork() + " banner";
    S().bannerRect = BannerRectFor(S().banner.position);
}

void UpdateBannerVisibility()
{
    SceneObject* strip = BannerObject();
    if (!strip) return;
    const bool visible = AdMediation::BannerVisible();
    // Poll comes through here every time, so the strip follows ad-free zones as they come and go,
    // and is switched only on a real change.
    if (strip->activeSelf() != visible) strip->SetActive(visible);
}

}  // namespace

std::string_view AdKindName(AdKind kind)
{
    switch (kind) {
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Video: return "video";
    case AdKind::Rewarded: return "rewarded";
    case AdKind::OfferWall: return "offerwall";
    case AdKind::Banner: return "banner";
    }
    return "?";
}

std::string ToText(const AdConsentData& data)
{
    std::string out = "{";
    for (const auto& [key, value] : data) {
        // The opening brace makes the size 1, so the comma starts with the second pair: "{a=1,
        // b=null}".
        if (out.size() > 1) out += ", ";
        out += key + "=" + (value ? *value : std::string("null"));
    }
    return out + "}";
}

AdMediationSettings& AdMediation::Settings() { return S().settings; }
const std::vector<AdCall>& AdMediation::Calls() { return S().calls; }
// Matches the exact recorded name and includes calls that were refused.
int AdMediation::CallCount(std::string_view name)
{
    return static_cast<int>(std::count_if(S().calls.begin(), S().calls.end(), [&](const AdCall& c) { return c.name == name; }));
}

// --- Start, consent, listeners ---

void AdMediation::Start(std::string_view publisherId, int optionFlags)
{
    Record("start", std::string(publisherId) + " " + std::to_string(optionFlags));
    if (S().started) {
        Log::Info("Ad SDK: already started");
        return;
    }
    if (publisherId.empty()) {
        Log::Error("Ad SDK: start refused: no publisher id");
        return;
    }
    S().started = true;
    // Seeding again and zeroing the count makes the same sequence of loads give the same failures
    // and networks after each start.
    S().rng.seed(S().settings.seed);
    S().draws = 0;
    // Created now so that polling begins at once rather than with the first banner.
    Keeper();
    Log::Info("Ad SDK: started with publisher id " + std::string(publisherId));
}

bool AdMediation::IsStarted() { return S().started; }

void AdMediation::SetConsent(bool consent)
{
    Record("setConsent", consent ? "true" : "false");
    S().consent = consent;
    Debug(std::string("consent ") + (consent ? "given" : "withdrawn"));
}

std::optional<bool> AdMediation::Consent() { return S().consent; }

void AdMediation::SetConsentData(const AdConsentData& data)
{
    Record("setConsentData", ToText(data));
    S().consentData = data;
}

void AdMediation::ClearConsentData()
{
    Record("clearConsentData");
    // Leaves no value at all, which a caller can tell from an empty set of pairs.
    S().consentData.reset();
}

const std::optional<AdConsentData>& AdMediation::ConsentData() { return S().consentData; }

void AdMediation::SetDebugLogs(bool on)
{
    Record("setDebugLogs", on ? "true" : "false");
    S().debugLogs = on;
}

void AdMediation::SetDisplayListener(AdKind kind, DisplayListener listener)
{
    Record("setDisplayListener", std::string(AdKindName(kind)));
    // Replaces the earlier listener of this kind; an empty one silences it, as Report checks
    // before calling.
    S().display[kind] = std::move(listener);
}

void AdMediation::SetNetworkCallbackListener(NetworkListener listener)
{
    Record("setNetworkCallbackListener");
    S().network = std::move(listener);
}

void AdMediation::SetCurrencyListeners(std::function<void(const AdCurrencyResponse&)> onResponse,
                                       std::function<void(const std::string&)> onError)
{
    Record("setCurrencyListeners");
    S().currencyResponse = std::move(onResponse);
    S().currencyError = std::move(onError);
}

// --- Fetch and show ---

void AdMediation::Fetch(AdKind kind, std::string_view tag)
{
    Record("fetch", std::string(AdKindName(kind)) + " " + std::string(tag));
    if (Refused("fetch")) return;
    if (kind == AdKind::Banner) {
        Log::Info("Ad SDK: a banner loads when it is shown; nothing fetched");
        return;
    }
    // Settles loads that are already due, so the state tested below is current: a finished ad is
    // kept, and a failed one can be asked for again.
    Poll();
    Slot& slot = S().slots[{kind, std::string(tag)}];
    // A load under way or an ad already waiting is not asked for twice.
    if (slot.state == Load::Loading || slot.state == Load::Ready) return;
    slot.state = Load::Loading;
    slot.readyAt = Time::unscaledNow + S().settings.loadSeconds;
    // The draw must come before the network is picked, as it moves the count on. With two networks
    // the first load after Start has count 1 and gets entry 1.
    slot.willFail = DrawFailure();
    slot.network = NextNetwork();
    // Reported last, so a listener that fetches the same tag again finds it loading and changes
    // nothing.
    Report(kind, "requested", std::string(tag));
}

bool AdMediation::IsAvailable(AdKind kind, std::string_view tag)
{
    Record("isAvailable", std::string(AdKindName(kind)) + " " + std::string(tag));
    if (!S().started) return false;
    // A query can therefore run listeners, because a load that has come due is reported from here.
    Poll();
    auto it = S().slots.find({kind, std::string(tag)});
    return it != S().slots.end() && it->second.state == Load::Ready;
}

bool AdMediation::Show(AdKind kind, std::string_view tag)
{
    AdShowOptions options;
    options.tag = std::string(tag);
    return Show(kind, options);
}

// Shows an ad that is already loaded and never waits for one. Without a ready slot it reports
// "unavailable"; in an ad-free zone, or with something already on screen, it returns false without
// a report and the slot stays ready for a later try.
bool AdMediation::Show(AdKind kind, const AdShowOptions& options)
{
    if (kind == AdKind::Banner) {
        ShowBanner(options.bannerPosition, options.tag);
        // True says only that the request was passed on; the banner may still have to load.
        return true;
    }
    std::string args = std::string(AdKindName(kind)) + " " + options.tag;
    if (options.incentivizedInfo) args += " info=" + *options.incentivizedInfo;
    if (kind == AdKind::OfferWall) args += options.closeOnFirstClick ? " closeOnFirstClick" : "";
    Record("show", std::move(args));
    if (Refused("show")) return false;
    Poll();
    auto it = S().slots.find({kind, options.tag});
    if (it == S().slots.end() || it->second.state != Load::Ready) {
        Log::Info("Ad SDK: no " + std::string(AdKindName(kind)) + " loaded for tag " + options.tag + "; nothing shown");
        Report(kind, "unavailable", options.tag);
        return false;
    }
    if (ActiveFreeZones() > 0) {
        Log::Info("Ad SDK: " + std::string(AdKindName(kind)) + " held back: ads are off while this screen is up");
        return false;
    }
    Scene* scene = ActiveScene();
    if (IsShowing() || !scene) return false;
    const std::string network = it->second.network;
    it->second.state = Load::None;  // showing uses the ad up
    S().overlay = &MakeAdOverlay(*scene, kind, options, network);
    // ClickFullScreen and the overlay's OnDestroy read these fields for their reports, so they are
    // filled before the listener hears "show".
    S().showingKind = kind;
    S().showing = options;
    S().showingTestScreen = false;
    Log::Info("Ad SDK: showing " + std::string(AdKindName(kind)) + " for tag " + options.tag);
    Report(kind, "show", options.tag);
    return true;
}

bool AdMediation::IsShowing() { return static_cast<bool>(S().overlay); }

void AdMediation::CloseFullScreen()
{
    // Only destroys the object. The reports of the end come from the overlay's OnDestroy, so each
    // way of closing gives the same ones.
    if (SceneObject* o = S().overlay.Get()) o->scene().Destroy(*o);
}

void AdMediation::ClickFullScreen()
{
    // The test screen uses the same background button but is no ad, so its clicks are not
    // reported.
    if (!IsShowing() || S().showingTestScreen) return;
    Report(S().showingKind, "click", S().showing.tag);
    if (S().showingKind == AdKind::OfferWall) {
        // Each click adds 10, so three clicks leave 30 waiting for RequestCurrencyUpdate.
        S().unclaimedCurrency += kOfferWallClickReward;
        if (S().showing.closeOnFirstClick) CloseFullScreen();
    }
}

// --- Banner ---

void AdMediation::ShowBanner(std::string_view position, std::string_view tag)
{
    Record("showBanner", std::string(position) + " " + std::string(tag));
    if (Refused("banner show")) return;
    Banner& b = S().banner;
    // Anything other than "bottom" counts as "top", so the stored position is one of these two.
    const std::string pos = position == "bottom" ? "bottom" : "top";
    // Compared before the position is overwritten on the next line.
    const bool moved = b.loaded && b.position != pos;
    b.position = pos;
    b.tag = std::string(tag);
    b.wanted = true;
    if (b.loaded) {
        if (moved) PlaceBanner();
        UpdateBannerVisibility();
        Report(AdKind::Banner, "show", b.tag);
        return;
    }
    // The load under way is kept and takes over the new position and tag, since Poll reads both
    // when it ends.
    if (b.loading) return;
    b.loading = true;
    b.readyAt = Time::unscaledNow + S().settings.loadSeconds;
    b.willFail = DrawFailure();
    Report(AdKind::Banner, "requested", b.tag);
}

void AdMediation::HideBanner()
{
    Record("hideBanner");
    if (Refused("banner hide")) return;
    Banner& b = S().banner;
    // Read before wanted changes, so "hide" is reported only for a banner that was really on
    // screen.
    const bool was = BannerVisible();
    b.wanted = false;
    UpdateBannerVisibility();
    if (was) Report(AdKind::Banner, "hide", b.tag);
}

void AdMediation::DestroyBanner()
{
    Record("destroyBanner");
    if (Refused("banner destroy")) return;
    const bool was = BannerVisible();
    // Copied because the reset below puts the default tag back.
    const std::string tag = S().banner.tag;
    // This also drops a load under way: loading becomes false, so Poll never finishes it.
    S().banner = Banner{};
    S().bannerRect = Rect{};
    if (SceneObject* strip = BannerObject()) strip->scene().Destroy(*strip);
    if (was) Report(AdKind::Banner, "hide", tag);
}

// A banner under an ad-free zone counts as not visible but stays wanted, and returns when the last
// zone is disabled.
bool AdMediation::BannerVisible() { return S().banner.wanted && S().banner.loaded && ActiveFreeZones() == 0; }

Rect AdMediation::BannerRect()
{
    Record("bannerRect");
    // The place stays stored while the banner is hidden; only PlaceBanner and DestroyBanner change
    // it.
    return S().bannerRect;
}

// --- Offer wall, remote data, tools ---

void AdMediation::RequestCurrencyUpdate(const std::optional<std::string>& currencyId)
{
    Record("requestCurrencyUpdate", currencyId ? *currencyId : std::string("(none)"));
    if (Refused("currency update")) return;
    // The answer comes from a later Poll, not from within this call.
    S().currencyRequests.push_back({Time::unscaledNow + kCurrencyReplySeconds, currencyId});
}

std::string AdMediation::RemoteData()
{
    Record("remoteData");
    if (Refused("remote data")) return {};
    return S().settings.remoteData;
}

void AdMediation::ShowMediationTest()
{
    Record("showMediationTest");
    if (Refused("mediation test suite")) return;
    Scene* scene = ActiveScene();
    if (IsShowing() || !scene) return;
    // Takes the same handle as an ad, so the test screen and an ad cannot be up together.
    S().overlay = &MakeTestScreen(*scene);
    S().showingTestScreen = true;
}

// --- Poll ---

void AdMediation::Poll()
{
    State& s = S();
    // The tiny margin lets a load due at this very moment count as due despite rounding.
    const double now = Time::unscaledNow + 1e-9;
    // Collect first, report after: a listener may fetch again, which changes the slots.
    std::vector<Event> events;
    std::vector<std::pair<std::string, std::string>> networkEvents;
    for (auto& [key, slot] : s.slots) {
        if (slot.state != Load::Loading || now < slot.readyAt) continue;
        slot.state = slot.willFail ? Load::Failed : Load::Ready;
        const std::string what = std::string(AdKindName(key.first)) + (slot.willFail ? " failed to load" : " loaded");
        networkEvents.emplace_back(slot.network, what);
        events.push_back({key.first, slot.willFail ? "failed" : "loaded", key.second});
    }
    Banner& b = s.banner;
    if (b.loading && now >= b.readyAt) {
        b.loading = false;
        if (b.willFail) {
            // A failed load withdraws the wish, so nothing is retried until ShowBanner is called
            // again.
            b.wanted = false;
            events.push_back({AdKind::Banner, "failed", b.tag});
        } else {
            b.loaded = true;
            PlaceBanner();
            events.push_back({AdKind::Banner, "loaded", b.tag});
            // A banner hidden while loading is reported as loaded but not as shown.
            if (b.wanted) events.push_back({AdKind::Banner, "show", b.tag});
        }
    }
    // Done before the reports, so listeners find the strip already in its new state.
    UpdateBannerVisibility();
    for (const auto& [network, what] : networkEvents) ReportNetwork(network, what);
    for (const Event& e : events) Report(e.kind, e.state, e.tag);

    std::vector<CurrencyRequest> due;
    // Due requests are moved out before any callback runs, because a callback may ask again and
    // grow the list.
    std::erase_if(s.currencyRequests, [&](const CurrencyRequest& r) {
        if (now < r.due) return false;
        due.push_back(r);
        return true;
    });
    for (const CurrencyRequest& r : due) {
        // A request without an id means coins; any other id gets the error and leaves the
        // unclaimed amount alone.
        if (r.currencyId && *r.currencyId != "coins") {
            if (const auto onError = s.currencyError) onError("Unknown currency id '" + *r.currencyId + "'");
            continue;
        }
        // Paying out also empties the balance: after two offer clicks the first reply carries 20
        // and a second in the same pass 0.
        AdCurrencyResponse response{"coins", "Coins", std::exchange(s.unclaimedCurrency, 0.0f),
                                    "txn-" + std::to_string(++s.transactions)};
        if (const auto onResponse = s.currencyResponse) onResponse(response);
    }
}

void AdMediation::ResetForTests()
{
    // The handles are the way to these objects, so both are destroyed before the state that holds
    // them is replaced.
    CloseFullScreen();
    if (SceneObject* k = S().keeper.Get()) k->scene().Destroy(*k);
    S() = Fresh();
}

// --- The zone and the overlay ---

void AdFreeZone::OnEnable() { ++ActiveFreeZones(); }
// A count rather than a flag, so overlapping zones work: with two enabled, disabling one leaves 1
// and ads stay off.
void AdFreeZone::OnDisable() { --ActiveFreeZones(); }
bool AdFreeZone::AnyActive() { return ActiveFreeZones() > 0; }

void AdMediationOverlay::OnUpdate()
{
    // Unscaled time, so the countdown keeps running while the game is paused with a time scale of
    // 0.
    shownSeconds += Time::unscaledDelta;
    if (closeAfterSeconds <= 0) return;
    if (Transform* t = object().transform.Find("Countdown"))
        if (auto* text = t->object().GetComponent<Text>()) {
            // Rounded up: 1.2 s into a 5 s ad leaves 3.8 and shows 4, and 0 appears only at the
            // end.
            const int left = static_cast<int>(std::ceil(std::max(0.0, closeAfterSeconds - shownSeconds)));
            text->text = S().showingKind == AdKind::Rewarded ? "Reward in " + std::to_string(left) + " s"
                                                            : "Closes in " + std::to_string(left) + " s";
        }
    if (shownSeconds + 1e-9 >= closeAfterSeconds) AdMediation::CloseFullScreen();
}

void AdMediationOverlay::OnDestroy()
{
    // Closed by its control, by time, or taken away with its scene: the ad is over either way.
    State& s = S();
    // Only the overlay the state still points to may report; one left over after a reset ends
    // silently.
    if (s.overlay.Get() != &object()) return;
    // Cleared before the reports, so a listener that hears "hide" finds nothing showing and can
    // show the next ad.
    s.overlay.Reset();
    if (s.showingTestScreen) {
        s.showingTestScreen = false;
        return;
    }
    // Kind and tag are copied because a listener may start another ad, which overwrites the shared
    // fields.
    const AdKind kind = s.showingKind;
    const std::string tag = s.showing.tag;
    if (kind == AdKind::Rewarded) {
        // The reward needs the full time: a 30 s ad closed after 12 s is incomplete, and one with
        // no time limit never completes.
        const bool complete = closeAfterSeconds > 0 && shownSeconds + 1e-9 >= closeAfterSeconds;
        // The result goes out before "hide", so the game knows about the reward when the ad is
        // reported gone.
        Report(kind, complete ? "incentivized_result_complete" : "incentivized_result_incomplete", tag);
    }
    Report(kind, "hide", tag);
}

}  // namespace engine

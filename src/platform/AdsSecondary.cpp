/*
 * Simulates loading and showing interstitial ads with timers and a scene overlay.
 * CacheInterstitial marks a placement as loading and sets its due time; Poll, run by the scene's
 * pump and by the queries, turns due loads into ready or failed ones and calls the listeners.
 * ShowInterstitial spends a ready ad and builds the overlay, whose component counts the time on
 * screen. A click or the timer goes through CloseAd, and the overlay's OnDestroy then clears the
 * showing state and reports the close.
 */
#include "platform/AdsSecondary.h"

#include <map>
#include <utility>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Ui.h"

namespace engine {

namespace {

// A placement goes from None to Loading, then to Ready or Failed. Showing a Ready ad takes it back
// to None, and a Failed one may be requested again.
enum class Cache { None, Loading, Ready, Failed };

struct Placement {
    Cache state = Cache::None;
    double readyAt = 0;
    bool willFail = false;
};

struct State {
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, Placement, std::less<>> placements;
    AdsSecondarySettings settings;
    Handle<SceneObject> overlay;
    std::string showingPlacement;
    int shows = 0;
    int cacheRequests = 0;
    int showRequests = 0;
};
State& S()
{
    static State s;
    return s;
}

void Notify(const std::function<void(const std::string&)>& listener, const std::string& placement)
{
    if (listener) listener(placement);
}

// Resolves loads every frame so the cached/failed callbacks come on time even when nobody asks.
class AdsPump : public SceneSystem {
public:
    explicit AdsPump(Scene&) {}
    void Update(float) override { AdsSecondary::Poll(); }
};

void EnsurePump()
{
    if (Engine* e = Engine::Instance(); e && e->HasScene()) e->ActiveScene().System<AdsPump>();
}

SceneObject* MakeOverlay(Scene& scene)
{
    SceneObject& root = scene.CreateObject("SecondaryAd");
    root.AddComponent<Canvas>().sortOrder = 1000;  // over every screen of the game
    auto& rect = root.AddComponent<UiRect>();
    rect.stretch = true;
    rect.size = {0, 0};

    SceneObject& shade = scene.CreateObject("Background", &root);
    auto& shadeRect = shade.AddComponent<UiRect>();
    shadeRect.stretch = true;
    shadeRect.size = {0, 0};
    shade.AddComponent<Image>().color = Color(0.05f, 0.05f, 0.08f, 0.96f);
    // A click anywhere on the ad closes it; it must never reach the game's buttons underneath.
    shade.AddComponent<Button>().AddListener([] { AdsSecondary::CloseAd(); });

    SceneObject& label = scene.CreateObject("Text", &root);
    label.AddComponent<UiRect>().size = {900, 120};
    auto& text = label.AddComponent<Text>();
    text.text = "Advertisement";
    text.fontSize = 56;
    text.bold = true;

    SceneObject& close = scene.CreateObject("CloseButton", &root);
    auto& closeRect = close.AddComponent<UiRect>();
    closeRect.anchor = closeRect.pivot = {1.0f, 1.0f};
    closeRect.size = {90, 90};
    close.transform.localPosition = {-20, -20, 0};
    auto& closeImage = close.AddComponent<Image>();
    closeImage.shape = Image::Shape::Circle;
    closeImage.color = Color(1, 1, 1, 0.85f);
    close.AddComponent<Button>().AddListener([] { AdsSecondary::CloseAd(); });
    SceneObject& cross = scene.CreateObject("Text", &close);
    cross.AddComponent<UiRect>().size = {90, 90};
    auto& crossText = cross.AddComponent<Text>();
    crossText.text = "X";
    crossText.color = Color::Black();
    crossText.bold = true;

    // This component runs the close timer, and its OnDestroy is what reports the ad as closed.
    root.AddComponent<AdsSecondaryOverlay>();
    return &root;
}

}  // namespace

AdsSecondarySettings& AdsSecondary::Settings() { return S().settings; }

void AdsSecondary::Poll()
{
    for (auto& [name, p] : S().placements) {
        // With loadSeconds 1, a request at 10.0 is due at 11.0: a poll at 10.9 skips it, one at
        // 11.0 settles it. The small tolerance absorbs rounding in the sum.
        if (p.state != Cache::Loading || Time::unscaledNow + 1e-9 < p.readyAt) continue;
        if (p.willFail) {
            p.state = Cache::Failed;
            Log::Info("Secondary ads: interstitial for " + name + " failed to load");
            Notify(onInterstitialFailed, name);
        } else {
            // The state changes before the listener runs, so a listener that queries or shows this
            // placement sees it ready, and a nested Poll doesn't report it twice. Inserting
            // another placement from there leaves the map's iterators valid.
            p.state = Cache::Ready;
            Log::Info("Secondary ads: interstitial cached for " + name);
            Notify(onInterstitialCached, name);
        }
    }
}

void AdsSecondary::CacheInterstitial(std::string_view placement)
{
    ++S().cacheRequests;
    Poll();
    auto [it, added] = S().placements.try_emplace(std::string(placement));
    Placement& p = it->second;
    // A load under way or an ad already waiting is not asked for twice, as the real SDK does.
    if (p.state == Cache::Loading || p.state == Cache::Ready) return;
    p.state = Cache::Loading;
    p.readyAt = Time::unscaledNow + S().settings.loadSeconds;
    // The outcome is fixed at request time; changing failLoads later doesn't affect a load under
    // way.
    p.willFail = S().settings.failLoads;
    Log::Info("Secondary ads: caching an interstitial for " + std::string(placement));
    // Without a scene no pump is set up, and the load settles at the next call that polls.
    EnsurePump();
}

bool AdsSecondary::HasInterstitial(std::string_view placement)
{
    Poll();
    auto it = S().placements.find(placement);
    return it != S().placements.end() && it->second.state == Cache::Ready;
}

bool AdsSecondary::IsLoading(std::string_view placement)
{
    Poll();
    auto it = S().placements.find(placement);
    return it != S().placements.end() && it->second.state == Cache::Loading;
}

bool AdsSecondary::IsShowing() { return static_cast<bool>(S().overlay); }

bool AdsSecondary::ShowInterstitial(std::string_view placement)
{
    // Counted before the checks, so refused calls are included.
    ++S().showRequests;
    if (!HasInterstitial(placement)) {
        Log::Info("Secondary ads: no interstitial cached for " + std::string(placement) + "; nothing shown");
        return false;
    }
    if (IsShowing()) return false;
    Engine* e = Engine::Instance();
    if (!e || !e->HasScene()) return false;
    // The cached ad is spent only once every refusal is behind, so a call made while another ad is
    // up keeps it. From here the placement can be cached again, even during the show.
    S().placements[std::string(placement)].state = Cache::None;
    S().overlay = MakeOverlay(e->ActiveScene());
    S().showingPlacement = std::string(placement);
    ++S().shows;
    Log::Info("Secondary ads: showing an interstitial for " + std::string(placement));
    Notify(onInterstitialShown, S().showingPlacement);
    return true;
}

void AdsSecondary::CloseAd()
{
    // Does nothing when no ad is up. The state is cleared in the overlay's OnDestroy, not here.
    if (SceneObject* o = S().overlay.Get()) o->scene().Destroy(*o);
}

int AdsSecondary::ShowCount() { return S().shows; }
int AdsSecondary::CacheRequestCount() { return S().cacheRequests; }
int AdsSecondary::ShowRequestCount() { return S().showRequests; }

void AdsSecondary::ResetForTests()
{
    CloseAd();
    S() = State{};
    onInterstitialCached = onInterstitialFailed = onInterstitialShown = onInterstitialClosed = nullptr;
}

void AdsSecondaryOverlay::OnUpdate()
{
    shownSeconds += Time::unscaledDelta;
    // Settings are read each frame, so a new autoCloseSeconds also applies to an ad already up. At
    // 3 seconds and frames of 0.5, the sixth update closes it.
    if (shownSeconds + 1e-9 >= AdsSecondary::Settings().autoCloseSeconds) AdsSecondary::CloseAd();
}

void AdsSecondaryOverlay::OnDestroy()
{
    // Closed by its button, by time, or taken away with its scene: the ad is over either way.
    if (S().overlay.Get() != &object()) return;
    // The handle and the name are cleared before the listener is called, so it finds IsShowing
    // false and can show another ad without its placement being overwritten afterwards.
    S().overlay.Reset();
    const std::string placement = std::exchange(S().showingPlacement, {});
    Log::Info("Secondary ads: interstitial closed");
    Notify(AdsSecondary::onInterstitialClosed, placement);
}

}  // namespace engine

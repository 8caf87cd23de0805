/*
 * Runs the ad test console. The toggles set the selected kind and the banner position, and the
 * fetch, availability and show buttons act on that selection together with the tag typed in the
 * text field. The SDK's answers come back later through listeners registered in OnStart, which
 * write to the same console as the buttons. Those listeners hold a handle to this component and
 * look it up on every call, so a late callback after the screen has closed does nothing.
 */
#include "ads/AdManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "ads/AdCalls.h"

using engine::AdKind;
using engine::AdMediation;

namespace {

// Maps by name because the two enums are separate types; Incentivized becomes Rewarded. With no
// default in the switch, a compiler can warn about a kind left out, and the final return covers
// values outside the enum.
AdKind KindOf(AdManager::AdType type)
{
    switch (type) {
    case AdManager::AdType::Interstitial: return AdKind::Interstitial;
    case AdManager::AdType::Video: return AdKind::Video;
    case AdManager::AdType::Incentivized: return AdKind::Rewarded;
    case AdManager::AdType::Banner: return AdKind::Banner;
    case AdManager::AdType::Offerwall: return AdKind::OfferWall;
    }
    return AdKind::Interstitial;
}

// The text of a field, or none when the field is missing or holds only white space.
std::optional<std::string> Trimmed(const engine::Handle<engine::TextField>& field)
{
    const engine::TextField* f = field.Get();
    if (!f) return std::nullopt;
    // The unsigned char parameter matters: isspace is undefined for negative values, which bytes
    // above 127 would give where plain char is signed.
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto begin = std::find_if_not(f->text.begin(), f->text.end(), space);
    // base() of the reverse search points one past the last visible character: for " ab " begin is
    // index 1 and end is index 3, giving "ab".
    const auto end = std::find_if_not(f->text.rbegin(), f->text.rend(), space).base();
    // For text of only spaces the first search stops at the end and the second at the start, so
    // begin lies past end; for empty text they are equal.
    if (begin >= end) return std::nullopt;
    return std::string(begin, end);
}

template <class T>
std::string Shortest(T value)
{
    char out[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same value, and
    // it ignores the locale, so the decimal mark stays a point.
    const auto [end, ec] = std::to_chars(out, out + sizeof out, value);
    return ec == std::errc() ? std::string(out, end) : std::string("?");
}

}  // namespace

// The float overload keeps the value a float: 0.1f prints as "0.1", while widening it to double
// first would bring out the digits of its rounding error.
std::string NumberText(float value) { return Shortest(value); }
std::string NumberText(double value) { return Shortest(value); }

std::string_view AdManager::NameOf(AdType type)
{
    switch (type) {
    case AdType::Interstitial: return "Interstitial";
    case AdType::Video: return "Video";
    case AdType::Incentivized: return "Incentivized";
    case AdType::Banner: return "Banner";
    case AdType::Offerwall: return "Offerwall";
    }
    return "?";
}

// With no console attached the line is dropped, and it misses the log too, since the console is
// what forwards entries there.
void AdManager::Append(std::string_view line)
{
    if (ScrollingTextArea* c = console.Get()) c->Append(line, true);
}

// --- Start ---

void AdManager::OnStart()
{
    // The SDK keeps its listeners for the whole run; this screen may be gone when one fires.
    const engine::Handle<AdManager> self = this;
    // Builds one listener per label. The label is captured as a bare pointer, so it must outlive
    // the listener; the string literals passed below do.
    auto display = [self](const char* label) {
        return [self, label](const std::string& state, const std::string& tag) {
            if (AdManager* m = self.Get()) m->Append(std::string(label) + ": " + state + " Tag : " + tag);
        };
    };
    // Set before StartSdk so that network callbacks raised during the start can already reach the
    // console.
    AdMediation::SetNetworkCallbackListener([self](const std::string& network, const std::string& callback) {
        if (AdManager* m = self.Get()) m->Append("[" + network + "]: " + callback);
    });
    AdMediation::SetDebugLogs(true);
    ad_calls::StartSdk();
    // Banner has its own listener because "loaded" also prints where it lies, for example "(x,y):
    // (0,10) - WxH: 320x50".
    AdMediation::SetDisplayListener(AdKind::Banner, [self](const std::string& state, const std::string& tag) {
        AdManager* m = self.Get();
        if (!m) return;
        m->Append("BANNER: " + state + " Tag : " + tag);
        if (state != "loaded") return;
        const engine::Rect r = AdMediation::BannerRect();
        m->Append("    (x,y): (" + NumberText(r.x) + "," + NumberText(r.y) + ") - WxH: " + NumberText(r.width) + "x" +
                  NumberText(r.height));
    });
    AdMediation::SetDisplayListener(AdKind::Interstitial, display("INTERSTITIAL"));
    AdMediation::SetDisplayListener(AdKind::Rewarded, display("INCENTIVIZED"));
    AdMediation::SetDisplayListener(AdKind::Video, display("VIDEO"));
    AdMediation::SetDisplayListener(AdKind::OfferWall, display("OFFERWALL"));
    AdMediation::SetCurrencyListeners(
        [self](const engine::AdCurrencyResponse& r) {
            if (AdManager* m = self.Get())
                m->Append("OFFERWALL VCS Response: id:" + r.currencyId + " name: '" + r.currencyName +
                          "' amount : " + NumberText(r.deltaOfCurrency) + " trans: " + r.transactionId);
        },
        [self](const std::string& error) {
            if (AdManager* m = self.Get()) m->Append("OFFERWALL VCS Error: " + error);
        });
    bannerPosition = "top";
    // Goes through the setter rather than the field, so the first "AdType:" line is written and
    // the control groups match the selection from the start.
    SetSelectedAdType(AdType::Interstitial);
}

void AdManager::SetSelectedAdType(AdType type)
{
    _selectedAdType = type;
    Append("AdType: " + std::string(NameOf(type)));
    ShowControls();
}

void AdManager::ShowControls()
{
    const auto show = [](const engine::Handle<engine::SceneObject>& h, bool on) {
        if (engine::SceneObject* o = h.Get()) o->SetActive(on);
    };
    // The three conditions exclude each other and cover every kind, so exactly one group is
    // switched on; Interstitial, Video and Incentivized share the standard one.
    show(bannerControls, _selectedAdType == AdType::Banner);
    show(offerwallControls, _selectedAdType == AdType::Offerwall);
    show(standardControls, _selectedAdType != AdType::Banner && _selectedAdType != AdType::Offerwall);
}

// --- Kind and position toggles ---

void AdManager::InterstitialSelected(bool selected)
{
    // A call with false is ignored here and in the handlers below, so switching one toggle off
    // cannot disturb the choice made by another.
    if (selected) SetSelectedAdType(AdType::Interstitial);
}
void AdManager::VideoSelected(bool selected)
{
    if (selected) SetSelectedAdType(AdType::Video);
}
void AdManager::IncentivizedSelected(bool selected)
{
    if (selected) SetSelectedAdType(AdType::Incentivized);
}
void AdManager::BannerSelected(bool selected)
{
    if (selected) SetSelectedAdType(AdType::Banner);
}
void AdManager::OfferwallSelected(bool selected)
{
    if (selected) SetSelectedAdType(AdType::Offerwall);
}
void AdManager::BannerPositionTop(bool selected)
{
    if (selected) bannerPosition = "top";
}
void AdManager::BannerPositionBottom(bool selected)
{
    if (selected) bannerPosition = "bottom";
}

// --- Ads ---

std::string AdManager::adTag() const { return Trimmed(adTagTextField).value_or(std::string(engine::kDefaultAdTag)); }

// A blank field gives no value rather than a default, unlike adTag, and VCSRequestButton passes
// that absence on to the SDK.
std::optional<std::string> AdManager::currencyId() const { return Trimmed(offerwallCurrencyIdTextField); }

void AdManager::FetchButton()
{
    const std::string tag = adTag();
    Append("Fetching " + std::string(NameOf(_selectedAdType)) + " with tag: " + tag);
    if (_selectedAdType != AdType::Banner) AdMediation::Fetch(KindOf(_selectedAdType), tag);
}

void AdManager::IsAvailableButton()
{
    const std::string tag = adTag();
    // The kind is tested first, so for Banner the SDK is not asked and the answer is "not
    // available".
    const bool available = _selectedAdType != AdType::Banner && AdMediation::IsAvailable(KindOf(_selectedAdType), tag);
    Append(std::string(NameOf(_selectedAdType)) + " with tag: " + tag + " is " + (available ? "available" : "not available"));
}

void AdManager::ShowButton()
{
    engine::AdShowOptions options;
    options.tag = adTag();
    Append("Showing " + std::string(NameOf(_selectedAdType)) + " with tag: " + options.tag);
    // Only the option that belongs to the selected kind is filled in; Interstitial and Video go
    // out with just the tag.
    switch (_selectedAdType) {
    case AdType::Incentivized: options.incentivizedInfo = "test app incentivized info!"; break;
    case AdType::Banner: options.bannerPosition = bannerPosition; break;
    case AdType::Offerwall:
        // If the toggle is missing, closeOnFirstClick keeps the default of AdShowOptions.
        if (const engine::Toggle* t = offerwallCloseOnFirstClickToggle.Get()) options.closeOnFirstClick = t->isOn();
        break;
    default: break;
    }
    AdMediation::Show(KindOf(_selectedAdType), options);
}

void AdManager::HideButton()
{
    // Hiding and destroying apply to banners alone; for another kind the button does nothing and
    // writes no line.
    if (_selectedAdType != AdType::Banner) return;
    Append("Hiding Banner");
    AdMediation::HideBanner();
}

void AdManager::DestroyButton()
{
    if (_selectedAdType != AdType::Banner) return;
    Append("Destroying Banner");
    AdMediation::DestroyBanner();
}

// --- Consent and tools ---

void AdManager::DebugLogSwitch(bool on)
{
    Append(on ? "Enabling debug logging" : "Disabling debug logging");
    AdMediation::SetDebugLogs(on);
}

void AdManager::AcceptGdprButton()
{
    Append("Accepting GDPR");
    AdMediation::SetConsent(true);
}

void AdManager::RejectGdprButton()
{
    Append("Rejecting GDPR");
    AdMediation::SetConsent(false);
}

void AdManager::SetGdprDataA()
{
    Append("Set GDPR Data A: ");
    SetGdprData(ad_calls::ConsentDataA());
}

void AdManager::SetGdprDataB()
{
    Append("Set GDPR Data B: ");
    SetGdprData(ad_calls::ConsentDataB());
}

// An empty optional means "clear": the console shows "null" and the stored consent data is removed
// instead of replaced.
void AdManager::SetGdprData(const std::optional<engine::AdConsentData>& gdprConsentData)
{
    Append(gdprConsentData ? engine::ToText(*gdprConsentData) : std::string("null"));
    if (gdprConsentData) AdMediation::SetConsentData(*gdprConsentData);
    else AdMediation::ClearConsentData();
}

void AdManager::ClearGdprData()
{
    Append("Clearing GDPR Data");
    AdMediation::ClearConsentData();
}

// Writes no line itself; the result appears when one of the currency listeners set in OnStart
// fires.
void AdManager::VCSRequestButton() { AdMediation::RequestCurrencyUpdate(currencyId()); }

void AdManager::RemoteDataButton() { Append("Remote data: " + AdMediation::RemoteData()); }

void AdManager::ShowMediationTest()
{
    Append("Showing mediation test suite");
    AdMediation::ShowMediationTest();
}

// Ignores its arguments; being virtual, it can be overridden by a subclass that needs the
// location.
void AdManager::UpdateLocation(float, float, float, float, float, double) {}

#pragma once
// The ad test console: starts the ad SDK with debug logs and a listener for every ad kind, and
// offers a control for every SDK operation. Every action and every callback becomes one line of
// the console.
#include <optional>
#include <string>
#include <string_view>

#include "ads/ScrollingTextArea.h"
#include "platform/AdMediation.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

class AdManager : public engine::Behaviour {
public:
    enum class AdType { Interstitial = 0, Video = 1, Incentivized = 2, Banner = 3, Offerwall = 4 };
    static std::string_view NameOf(AdType type);

    engine::Handle<engine::TextField> adTagTextField;
    engine::Handle<engine::SceneObject> bannerControls;
    engine::Handle<engine::SceneObject> offerwallControls;
    engine::Handle<engine::SceneObject> standardControls;
    engine::Handle<ScrollingTextArea> console;
    engine::Handle<engine::Toggle> offerwallCloseOnFirstClickToggle;
    engine::Handle<engine::TextField> offerwallCurrencyIdTextField;
    AdType _selectedAdType = AdType::Interstitial;
    std::string bannerPosition = "top";

    AdType SelectedAdType() const { return _selectedAdType; }
    void SetSelectedAdType(AdType type);

    void OnStart() override;

    void InterstitialSelected(bool selected);
    void VideoSelected(bool selected);
    void IncentivizedSelected(bool selected);
    void BannerSelected(bool selected);
    void OfferwallSelected(bool selected);
    void FetchButton();
    void IsAvailableButton();
    void ShowButton();
    void HideButton();
    void DestroyButton();
    void BannerPositionTop(bool selected);
    void BannerPositionBottom(bool selected);
    void DebugLogSwitch(bool on);
    void AcceptGdprButton();
    void RejectGdprButton();
    void SetGdprDataA();
    void SetGdprDataB();
    void ClearGdprData();
    void VCSRequestButton();
    void RemoteDataButton();
    void ShowMediationTest();
    virtual void UpdateLocation(float latitude, float longitude, float horizAcc, float vertAcc, float alt, double timestamp);

    std::string adTag() const;
    std::optional<std::string> currencyId() const;

private:
    void Append(std::string_view line);
    void SetGdprData(const std::optional<engine::AdConsentData>& gdprConsentData);
    void ShowControls();
};

// Numbers in their shortest exact decimal form ("10", "2.5", "52.3676"), as the console prints them.
std::string NumberText(float value);
std::string NumberText(double value);

/*
 * Builds the two consent dialogs and ties their buttons to one controller. The controller is
 * created first because the button listeners bind a handle to it; it receives the finished panels
 * afterwards. The settings panel then gains a button that reopens the consent dialog and one that
 * loads the diagnostics scene. A column of ad buttons goes on the main menu, and a small behaviour
 * polls the ad SDK each frame to show or hide it.
 */
#include "scenes/ConsentPanels.h"

#include "ads/AdConsentController.h"
#include "ads/privacypolicyreject.h"
#include "platform/AdMediation.h"
#include "platform/SceneManager.h"
#include "scenes/BuildList.h"
#include "scenes/DialogTable.h"
#include "scenes/UiBuilder.h"

namespace {

using namespace ui_build;

constexpr Vector2 kChoice{250, 76};

// The main menu's ad buttons are up only while the ad SDK runs, that is once consent was given.
class AdButtonsLook : public engine::Behaviour {
public:
    engine::Handle<SceneObject> row;
    void OnUpdate() override
    {
        // A null result, when the row no longer exists, skips the update. Comparing with
        // activeSelf first means SetActive is called only when the state has to flip, in either
        // direction.
        SceneObject* r = row.Get();
        const bool on = engine::AdMediation::IsStarted();
        if (r && r->activeSelf() != on) r->SetActive(on);
    }
};

// The wash takes every click: the menus underneath wait for an answer.
SceneObject& MakeDialog(SceneObject& canvas, const std::string& name, DialogTable table)
{
    SceneObject& panel = MakeFill(canvas, name);
    // The wash pointer is used without a check, so the table must have a non-empty washName:
    // FillDialog leaves the pointer null otherwise. The added button has no listener, it only
    // takes the press.
    FillDialog(panel, std::move(table)).wash->object().AddComponent<engine::Button>();
    return panel;
}

}  // namespace

SceneObject& BuildConsentPanels(SceneObject& canvas, SceneObject& settingsPanel)
{
    // The controller sits outside both panels, so hiding a dialog does not deactivate it.
    SceneObject& holder = canvas.scene().CreateObject("AdConsent");
    auto& controller = holder.AddComponent<AdConsentController>();
    const engine::Handle<AdConsentController> consent = &controller;

    SceneObject& panel = MakeDialog(
        canvas, "ConsentPanel",
        {.washName = "Wash",
         .wash = Color(0, 0, 0, 0.7f),
         .card = {"Dialog", {0, 0}, {860, 500}, palette::kCard},
         .labels = {{"Title", "YOUR PRIVACY", {0, 185}, {760, 64}, 46, palette::kPrimary, Weight::Bold},
                    {"Body",
                     "Ads keep this game free. With your consent our ad partners may use data from this device to show "
                     "ads that suit you. Without it you still see ads, just not chosen for you. You can change your "
                     "choice any time under Settings, Privacy.",
                     {0, 50}, {760, 190}, 26}},
         .buttons = {{"AcceptButton", "Accept", {-135, -95}, kChoice, palette::kGood,
                      Bind(consent, &AdConsentController::IACCEPT)},
                     {"RejectButton", "Reject", {135, -95}, kChoice, palette::kDanger,
                      Bind(consent, &AdConsentController::RejectGdpr)},
                     {"PrivacyPolicyButton", "Privacy policy", {-135, -190}, {250, 56}, palette::kSecondary,
                      Bind(consent, &AdConsentController::PRIVACYPOLICY)},
                     {"NotNowButton", "Not now", {135, -190}, {250, 56}, palette::kSecondary,
                      Bind(consent, &AdConsentController::NotNowButton)}}});

    // Built after the consent panel, so it lies above that panel when both are up.
    SceneObject& reject = MakeDialog(
        canvas, "ConsentRejectPanel",
        {.washName = "Wash",
         .wash = Color(0, 0, 0, 0.45f),
         .card = {"Dialog", {0, 0}, {720, 340}, palette::kCard},
         .labels = {{"Title", "NO PERSONALISED ADS?", {0, 110}, {660, 60}, 40, palette::kPrimary, Weight::Bold},
                    {"Body", "Ads will still show, but they will not be chosen for you.", {0, 25}, {640, 90}, 26}},
         .buttons = {{"YesButton", "Yes", {-135, -100}, kChoice, palette::kDanger,
                      Bind(consent, &AdConsentController::yesfromrejectiongdp)},
                     {"NoButton", "No", {135, -100}, kChoice, palette::kSecondary,
                      Bind(consent, &AdConsentController::nofromrejectiongdp)}}});
    // Only this dialog is switched off here; the consent panel is left active.
    reject.SetActive(false);

    controller.gdprscence = &panel;
    controller.gdprrejectscence = &reject;

    // The settings panel's entries: the consent dialog again, and the diagnostics screen, in the
    // bottom corners of its card (the panel itself covers the window; the card is 900x620 in its
    // middle).
    engine::Button& privacy = MakeButton(settingsPanel, "PrivacyButton", "Privacy", {-340, -225}, {170, 60},
                                         palette::kSecondary, nullptr);
    auto& reopen = privacy.object().AddComponent<privacypolicyreject>();
    reopen.gdprpolicy = &panel;
    // The listener is added afterwards because its target lives on the button's own object, which
    // has to exist first.
    privacy.AddListener(Bind(engine::Handle<privacypolicyreject>(&reopen), &privacypolicyreject::showgdprrejectoption));
    // The ad buttons: a column at the main menu's right edge.
    if (engine::Transform* menu = canvas.transform.Find("MainMenu")) {
        // Without a "MainMenu" child neither this column nor its watcher is made; the settings
        // entries do not depend on it.
        SceneObject& row = MakeRect(menu->object(), "AdButtons", {-20, -20}, {190, 300}, kRight);
        struct Ad {
            const char* name;
            const char* caption;
            void (AdConsentController::*handler)();
        };
        const Ad ads[] = {{"InterstitialButton", "Ad break", &AdConsentController::showinerstial},
                          {"VideoButton", "Video", &AdConsentController::videoad},
                          {"RewardedButton", "Rewarded", &AdConsentController::rewardedad},
                          {"ClearAdDataButton", "Clear ad data", &AdConsentController::ClearGdprData}};
        // Centres fall at 105, 35, -35 and -105, which leaves 12 between buttons 58 high. The
        // count is written out, so it must change together with the table.
        for (int i = 0; i < 4; ++i)
            MakeButton(row, ads[i].name, ads[i].caption, {0, 105.0f - 70.0f * static_cast<float>(i)}, {190, 58},
                       palette::kSecondary, Bind(consent, ads[i].handler));
        row.SetActive(false);
        // The watcher is on the holder, not on the row: there it would go inactive with the row
        // and could not bring it back.
        holder.AddComponent<AdButtonsLook>().row = &row;
    }
    // Mirrors the Privacy button: centred at 340 and 170 wide, it ends at 425, 25 inside the
    // card's edge at 450.
    MakeButton(settingsPanel, "DiagnosticsButton", "Diagnostics", {340, -225}, {170, 60}, palette::kSecondary,
               [] { engine::SceneManager::Load(kAdTestConsoleSceneName); });
    return panel;
}

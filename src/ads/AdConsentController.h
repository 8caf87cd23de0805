#pragma once
// The consent dialog of the menus: accepting records the consent, starts the ad SDK, shows a banner
// and pre-loads the full-screen ads; rejecting asks for confirmation, and a confirmed rejection
// withdraws the consent and brings the dialog back. "Not now" leaves the dialog unanswered for the
// rest of this run: no ad SDK call, nothing stored, the dialog is back at the next launch.
#include "platform/AdMediation.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

class AdConsentController : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> gdprscence;        // the consent panel
    engine::Handle<engine::SceneObject> gdprrejectscence;  // the rejection confirmation panel
    static inline bool gdprstatus = false;                 // the last choice made in this run
    static inline bool notNowThisRun = false;              // put off until the next launch

    void OnStart() override;

    void IACCEPT();
    void RejectGdpr();
    void yesfromrejectiongdp();
    void nofromrejectiongdp();
    void PRIVACYPOLICY();
    void ClearGdprData();
    void showinerstial();
    void videoad();
    void rewardedad();
    void NotNowButton();

private:
    engine::AdConsentData GetGdprConsentDataA();
    void SetGdprData(const engine::AdConsentData& gdprConsentData);
};

#include "gameplay/BusRecovery.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "core/TimeFormat.h"
#include "gameplay/Player.h"
#include "gameplay/Timer.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"

namespace {
// Lifted a little so the wheels settle onto the road rather than start inside it.
constexpr float kDropHeight = 0.3f;
}  // namespace

void BusRecovery::OnEnable()
{
    controller = object().GetComponent<engine::VehicleController>();
    body = object().GetComponent<engine::RigidBody>();
    troubleSeconds = 0;
}

bool BusRecovery::InTrouble() const
{
    const engine::RigidBody* rb = body.Get();
    const engine::VehicleController* c = controller.Get();
    if (!rb || !c || rb->isKinematic) return false;  // held at a stop is not stuck
    if (object().transform.up().y < overturnedUpY) return true;
    // Waiting with the pedals up is not stuck: only a bus that is asked to move and will not.
    const engine::VehicleInput& in = c->appliedInput();
    return in.throttle != 0 && std::abs(c->speedKmh()) < stuckBelowKmh;
}

bool BusRecovery::DrivingAgain() const
{
    const engine::RigidBody* rb = body.Get();
    const engine::VehicleController* c = controller.Get();
    if (!rb || !c || rb->isKinematic) return true;
    return object().transform.up().y >= overturnedUpY && std::abs(c->speedKmh()) >= stuckBelowKmh;
}

void BusRecovery::OnUpdate()
{
    // Letting go of the pedals to reach for R keeps the offer: only driving off again ends it.
    if (InTrouble()) troubleSeconds += engine::Time::delta;
    else if (DrivingAgain()) troubleSeconds = 0;
    if (engine::Input::GetKeyDown(engine::Key::R) && GameManager::player.Get() == object().GetComponent<Player>())
        Recover();
    // Between recoveries the notice offers the control while it is available.
    if (engine::Text* text = notice.Get(); text && !IsScheduled("HideNotice")) {
        if (CanRecover()) text->text = "Stuck? Press R to recover";
        text->object().SetActive(CanRecover());
    }
}

bool BusRecovery::Recover()
{
    if (!CanRecover() || !findLane) return false;
    LanePose pose;
    if (!findLane(object().transform.position(), pose)) return false;
    object().transform.SetPositionAndRotation(pose.position + engine::Vector3(0, kDropHeight, 0),
                                              engine::Quaternion::Euler(0, pose.headingDeg, 0));
    if (engine::RigidBody* rb = body.Get()) {
        rb->SetVelocity(engine::Vector3::Zero());
        rb->SetAngularVelocity(engine::Vector3::Zero());
    }
    troubleSeconds = 0;
    ++recoveries;

    // The countdown ends the mission only when it reaches 0 exactly, so the cost stops at 1 s.
    GameManager& gm = GameManager::Instance();
    float cost = 0;
    if (Timer* timer = GameManager::TIMER.Get();
        timer && gm.GameMode == GAME_MODE::LEVELS && gm.gameStatus == GAME_STATUS::GAME_PLAY) {
        const float before = timer->RemainingTime;
        timer->RemainingTime = std::max(std::min(before, 1.0f), before - std::round(timeCost));
        cost = before - timer->RemainingTime;
        if (engine::Text* label = timer->GUITimer.Get()) label->text = MinutesSecondsText(timer->RemainingTime);
    }
    if (engine::Text* text = notice.Get()) {
        text->text = cost > 0 ? "Recovered: -" + std::to_string(static_cast<int>(cost)) + " s" : "Recovered";
        text->object().SetActive(true);
        Schedule("HideNotice", noticeSeconds, [this] {
            if (engine::Text* t = notice.Get()) t->object().SetActive(false);
        });
    }
    return true;
}

void BusRecovery::RecoverPlayer()
{
    if (Player* player = GameManager::player.Get())
        if (BusRecovery* r = player->object().GetComponent<BusRecovery>()) r->Recover();
}

void BusRecovery::Describe(nlohmann::ordered_json& out) const
{
    out["troubleSeconds"] = troubleSeconds;
    out["canRecover"] = CanRecover();
    out["recoveries"] = recoveries;
}

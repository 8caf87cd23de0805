/*
 * Turns the vehicle's trigger contacts into mission events: pickup, boarding, drop-off and damage.
 * OnTriggerEnter filters out repeated contacts and hands the first to React; passengers who reach
 * closed doors wait in atDoor until OnUpdate finds the doors ready. Level sets IsReadyToDrop once
 * nobody is waiting, and that decides whether the destination completes the mission. Success and
 * failure both pause for two seconds and then check gameStatus, so the first to finish decides the
 * outcome.
 */
#include "gameplay/Player.h"

#include <algorithm>
#include <utility>

#include "core/GameManager.h"
#include "gameplay/BusDoors.h"
#include "gameplay/GameController.h"
#include "gameplay/GamePlayUI.h"
#include "gameplay/Level.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Passenger.h"
#include "gameplay/Timer.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "ui/UIManager.h"

// Index
//   --- Creation and enable ---
//   --- Trigger reactions ---
//   --- Closing sequences ---

namespace {
Level* CurrentLevel()
{
    GameController* controller = GameManager::CONTROLLER.Get();
    const int index = GameManager::Instance().currentLevel - 1;
    // currentLevel counts from 1, so level 1 is entry 0. A number outside the list gives null,
    // which callers must check for.
    if (!controller || index < 0 || index >= static_cast<int>(controller->levels.size())) return nullptr;
    return controller->levels[static_cast<size_t>(index)].Get();
}
}  // namespace

// --- Creation and enable ---

void Player::LookUpParts()
{
    // Each lookup overwrites its handle, so a part that is gone leaves null instead of an old
    // object.
    engine::Transform* followed = transform().Find("FollowedObject");
    FollowdObject = followed ? &followed->object() : nullptr;
    engine::Transform* arrow = transform().Find("Arrow");
    Arrow = arrow ? arrow->object().GetComponent<LookAtBehaviour>() : nullptr;
    CarController = object().GetComponent<engine::VehicleController>();
    ThisRigidBody = object().GetComponent<engine::RigidBody>();
}

void Player::OnCreate()
{
    if (engine::Slider* meter = damageSlider.Get()) meter->SetValue(0);
    Lives = 5;
    isReadyToCrash = true;
    GameManager::player = this;
    IsReadyToDrop = false;
    LookUpParts();
    Doors.clear();
    if (engine::Transform* doors = transform().Find("Doors"))
        for (engine::Transform* door : doors->Children()) Doors.emplace_back(&door->object());
}

void Player::OnEnable()
{
    // A vehicle that is switched on takes over as the current player, so code going through
    // GameManager reaches the active one. It starts without permission to drop, whatever was set
    // before.
    GameManager::player = this;
    IsReadyToDrop = false;
    LookUpParts();
}

void Player::OnDisable()
{
    // A deactivated vehicle hears no more exits; it enters everything afresh when it comes back.
    overlaps.clear();
    // Anyone queued at the door is forgotten too, so nobody boards from an old queue when the
    // vehicle returns.
    atDoor.clear();
}

// --- Trigger reactions ---

void Player::OnTriggerEnter(engine::Collider& other)
{
    // Several of the vehicle's colliders can enter the same trigger. With two, the first enter
    // records a count of 1 and reacts, and the second just raises it to 2. The exits bring it back
    // to 0, and after that a new enter reacts again.
    auto it = std::find_if(overlaps.begin(), overlaps.end(), [&](const Overlap& o) { return o.other.Get() == &other; });
    if (it != overlaps.end()) {
        ++it->colliders;
        return;
    }
    // Recorded before reacting, so a further enter for the same collider is counted and not acted
    // on twice.
    overlaps.push_back({&other, 1});
    React(other);
}

void Player::OnTriggerExit(engine::Collider& other)
{
    auto it = std::find_if(overlaps.begin(), overlaps.end(), [&](const Overlap& o) { return o.other.Get() == &other; });
    // An exit can arrive without an entry, for example after OnDisable has cleared the list.
    if (it == overlaps.end()) return;
    if (--it->colliders <= 0) {
        overlaps.erase(it);
        // A passenger who moves away before the doors are ready loses the place in the queue.
        std::erase_if(atDoor, [&](const engine::Handle<engine::SceneObject>& p) { return p.Get() == &other.object(); });
    }
}

void Player::OnUpdate()
{
    if (atDoor.empty()) return;
    const BusDoors* doors = object().GetComponent<BusDoors>();
    // A vehicle without BusDoors does not hold anyone back.
    if (doors && !doors->LetsBoard()) return;
    // The queue is emptied before anyone boards, so the list walked here cannot change during the
    // loop. Handles of passengers already gone give null and are skipped.
    const std::vector<engine::Handle<engine::SceneObject>> waiting = std::exchange(atDoor, {});
    for (const engine::Handle<engine::SceneObject>& p : waiting)
        if (engine::SceneObject* passenger = p.Get()) Board(*passenger);
}

void Player::Board(engine::SceneObject& hit)
{
    // Must come before the removal, while the component and its sound can still be reached.
    if (Passenger* passenger = hit.GetComponent<Passenger>()) passenger->Board();
    scene().Destroy(hit);
    engine::Vibration::Vibrate();
    if (Level* level = CurrentLevel()) StartRoutine(level->CheckForMorePassengers());
}

void Player::React(engine::Collider& other)
{
    engine::SceneObject& hit = other.object();
    engine::Log::Error(hit.tag);
    GameManager& gm = GameManager::Instance();

    if (hit.CompareTag("PickupPoint") && gm.gameStatus == GAME_STATUS::GAME_PLAY) {
        // Removed on first contact, so one pickup point starts the boarding once.
        scene().Destroy(hit);
        const std::vector<Passenger*> waiting = scene().FindAll<Passenger>();
        passengers = static_cast<int>(waiting.size());
        for (Passenger* p : waiting) StartRoutine(p->State_Walk());
        // Held still for the boarding; Level::CheckForMorePassengers releases the body when nobody
        // is left.
        if (engine::RigidBody* body = ThisRigidBody.Get()) body->SetKinematic(true);
    }
    if (hit.CompareTag("Passenger")) {
        const BusDoors* doors = object().GetComponent<BusDoors>();
        if (doors && !doors->LetsBoard()) atDoor.emplace_back(&hit);
        else Board(hit);
    }
    if (hit.CompareTag("Destination")) {
        if (IsReadyToDrop) {
            if (engine::RigidBody* body = ThisRigidBody.Get()) body->SetKinematic(true);
            StartRoutine(CompleteLevel());
        } else {
            // Arriving too early slows the game to a fifth of its speed while the HUD reminds the
            // driver of the passengers.
            engine::Time::scale = 0.2f;
            if (GamePlayUI* hud = scene().FindFirst<GamePlayUI>()) hud->ShowPickupPassengers();
        }
    }
    if (hit.CompareTag("Hurdle")) {
        // Each new contact adds one point. Without a meter, hurdles do not end the mission.
        if (engine::Slider* meter = damageSlider.Get()) {
            meter->SetValue(meter->value() + 1);
            // Hits on a meter that stops at 20 read 20 again and start another sequence; it finds
            // the first one already ended the mission and does nothing.
            if (meter->value() == static_cast<float>(kHurdlesToFail)) StartRoutine(GameOver());
        }
    }
}

// --- Closing sequences ---

int Player::StarsFor(float remainingTime, float levelTime)
{
    // remaining / levelTime * 100 against 50 and 40, cross-multiplied so the exact half and the
    // exact 40 % never fall on the wrong side through a rounded quotient.
    if (!(levelTime > 0)) return 1;
    // A float times 2 or 5 fits a double exactly, so neither comparison below suffers from
    // rounding.
    const double left = remainingTime, full = levelTime;
    // For a level of 100 seconds, 51 left gives 3 stars, exactly 50 gives 2, and exactly 40 gives
    // 1, because both comparisons are strict.
    if (left * 2.0 > full) return 3;
    if (left * 5.0 > full * 2.0) return 2;
    return 1;
}

engine::Routine Player::CompleteLevel()
{
    if (LookAtBehaviour* arrow = Arrow.Get()) arrow->object().SetActive(false);
    co_await engine::WaitSeconds{2.0f};
    GameManager& gm = GameManager::Instance();
    // If GameOver ended the mission during the wait, that result stands and nothing is scored.
    if (gm.gameStatus != GAME_STATUS::GAME_PLAY) co_return;
    if (engine::RigidBody* body = ThisRigidBody.Get()) body->SetKinematic(true);
    Timer* timer = GameManager::TIMER.Get();
    Level* level = CurrentLevel();
    const float remaining = timer ? timer->RemainingTime : 0.0f;
    // Stars and time must be in GameManager before the screen is shown, since LevelComplete reads
    // them as it is enabled.
    gm.levelStars = StarsFor(remaining, level ? level->LevelTime : 0.0f);
    // The fraction is cut off, so 61.9 seconds left are stored as 61.
    gm.levelRemainingTime = static_cast<int>(remaining);
    gm.gameStatus = GAME_STATUS::SUCCESS;
    if (UIManager* ui = GameManager::UI.Get()) ui->Show(SCREEN_NAME::LEVEL_COMPLETE);
}

engine::Routine Player::GameOver()
{
    co_await engine::WaitSeconds{2.0f};
    GameManager& gm = GameManager::Instance();
    // The bus can still be driven during the wait, so a delivery may have completed the mission by
    // now; then the failure is dropped. The same check stops a second sequence started by further
    // hits.
    if (gm.gameStatus != GAME_STATUS::GAME_PLAY) co_return;
    if (engine::RigidBody* body = ThisRigidBody.Get()) body->SetKinematic(true);
    // Changing the status is what makes any closing sequence still waiting give up when it wakes.
    gm.gameStatus = GAME_STATUS::GAME_OVER;
    if (UIManager* ui = GameManager::UI.Get()) ui->Show(SCREEN_NAME::GAME_OVER);
}

/*
 * Steps through numbered instructions, with TutorialCues polling the player's actions and
 * reporting the awaited one. The two share counter, the number of the awaited event, and
 * enableTutorial, which is true only while an instruction is up and can be answered. An accepted
 * event closes that gate, and ShowNextTutorial opens it again with the next instruction.
 */
#include "gameplay/GameTutorial.h"

#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"

// --- GameTutorial ---

void GameTutorial::OnStart()
{
    if (engine::SceneObject* bg = tutorialBG.Get()) bg->SetActive(true);
    if (!tutorialsInstructions.empty())
        if (engine::SceneObject* first = tutorialsInstructions.front().Get()) first->SetActive(true);
    enableTutorial = true;
    // Goes from 0 to 1, matching the first TutorialCue; events count from 1 while the list counts
    // from 0.
    ++counter;
}

void GameTutorial::TutorialEvent(int currentCounter)
{
    engine::Log::Info("counter = " + std::to_string(counter));
    engine::Log::Info("currentCounter = " + std::to_string(currentCounter));
    if (!enableTutorial || currentCounter != counter) return;
    // Event 1 moves counter to 2 and hides entry 0. With the gate shut below, a cue that stays
    // true on the next frames cannot start a second routine.
    counter = currentCounter + 1;
    engine::Time::scale = 1.0f;
    if (engine::SceneObject* bg = tutorialBG.Get()) bg->SetActive(false);
    const size_t index = static_cast<size_t>(currentCounter - 1);
    if (index < tutorialsInstructions.size())
        if (engine::SceneObject* shown = tutorialsInstructions[index].Get()) shown->SetActive(false);
    enableTutorial = false;
    StartRoutine(ShowNextTutorial(currentCounter));
}

engine::Routine GameTutorial::ShowNextTutorial(int value)
{
    co_await engine::WaitSeconds{kPauseSeconds};
    // After the last instruction the gate stays shut, so later events are ignored.
    if (value == static_cast<int>(tutorialsInstructions.size())) co_return;
    if (engine::SceneObject* bg = tutorialBG.Get()) bg->SetActive(true);
    // The finished event's number is also the list index of the next instruction: after event 1,
    // entry 1 shows.
    const size_t index = static_cast<size_t>(value);
    if (index < tutorialsInstructions.size())
        if (engine::SceneObject* next = tutorialsInstructions[index].Get()) next->SetActive(true);
    enableTutorial = true;
}

// --- TutorialCues ---

void TutorialCues::OnStart()
{
    // The starting head count is the baseline for PassengerAboard: with 5 waiting, a count of 4
    // means someone has boarded.
    if (engine::SceneObject* group = passengers.Get()) waitingAtStart = group->transform.childCount();
}

bool TutorialCues::Happened(TutorialCue cue)
{
    Player* player = GameManager::player.Get();
    const engine::VehicleController* car = player ? player->CarController.Get() : nullptr;
    switch (cue) {
    case TutorialCue::Accelerate: return car && car->appliedInput().throttle > kThrottleOn;
    case TutorialCue::Steer: return steerHeld >= kSteerHoldSeconds;
    case TutorialCue::ReachPickup: {
        const engine::SceneObject* pickup = pickupPoint.Get();
        // A pickup that is missing counts as reached, just like one switched off.
        return !pickup || !pickup->activeInHierarchy();
    }
    case TutorialCue::PassengerAboard: {
        const engine::SceneObject* group = passengers.Get();
        return group && group->transform.childCount() < waitingAtStart;
    }
    }
    return false;
}

void TutorialCues::OnUpdate()
{
    Player* player = GameManager::player.Get();
    const engine::VehicleController* car = player ? player->CarController.Get() : nullptr;
    // Timed on every frame, even while another instruction is up. Letting the steering fall to 0.3
    // or below restarts the 0.4 seconds; either direction counts.
    if (car && std::abs(car->appliedInput().steer) > kSteerOn) steerHeld += engine::Time::delta;
    else steerHeld = 0;

    GameTutorial* t = tutorial.Get();
    if (!t || !t->enableTutorial) return;
    // Keeps the cast below within the four known cues; once counter reaches 5 nothing more is
    // sent.
    if (t->counter < 1 || t->counter > static_cast<int>(TutorialCue::PassengerAboard)) return;
    if (Happened(static_cast<TutorialCue>(t->counter))) t->TutorialEvent(t->counter);
}

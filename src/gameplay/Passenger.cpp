#include "gameplay/Passenger.h"

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "gameplay/Utility.h"
#include "platform/SceneObject.h"

void Passenger::OnCreate()
{
    ThisAnimator = object().GetComponent<engine::Animator>();
    ThisAgent = object().GetComponent<engine::NavAgent>();
}

void Passenger::OnStart()
{
    if (isWalking)
        if (engine::Animator* animator = ThisAnimator.Get()) animator->SetBool("IsWalk", true);
}

engine::Routine Passenger::State_Walk()
{
    co_await engine::WaitSeconds{0};
    CurrentState = AI_STATE::WALK;
    Player* player = GameManager::player.Get();
    engine::SceneObject* door = player ? Utility::GetClosestObject(object(), player->Doors, false) : nullptr;
    engine::NavAgent* agent = ThisAgent.Get();
    // The bus is held still while boarding, so the door is taken once.
    if (agent && door) agent->SetDestination(door->transform.position());
    if (engine::Animator* animator = ThisAnimator.Get()) animator->SetBool("IsWalk", true);
    if (agent) agent->speed = speed;
}

void Passenger::Board()
{
    // A one-shot plays on after its source is gone, so the removal does not cut it short.
    if (engine::AudioSource* door = doorSound.Get()) door->Play();
}

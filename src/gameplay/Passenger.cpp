#include "gameplay/Passenger.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "gameplay/BoardingRoute.h"

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "gameplay/Utility.h"
#include "platform/Physics.h"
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
    // The bus is held still while boarding, so the door and the way round the bus are taken once.
    std::vector<engine::Vector3> route;
    if (door) {
        const std::optional<BusFootprint> body = FootprintOf(player->object());
        route = body ? BoardingRoute(player->object(), *body, door->transform.position(), transform().position(),
                                     RouteClearance())
                     : std::vector<engine::Vector3>{door->transform.position()};
    }
    if (agent && !route.empty()) agent->SetDestination(route.front());
    if (engine::Animator* animator = ThisAnimator.Get()) animator->SetBool("IsWalk", true);
    if (agent) agent->speed = speed;

    for (size_t next = 1; next < route.size(); ++next) {
        // Named, not a temporary of the co_await: g++ 12 destroys such a temporary twice.
        // Measured along the path to where the mesh put the waypoint: one that fell off the walkable
        // ground (a planter, the plaza's edge) is snapped to the nearest point that is on it.
        const engine::WaitUntil reached{[walker = ThisAgent] {
            const engine::NavAgent* a = walker.Get();
            return !a || !a->hasPath() || a->remainingDistance() < kWaypointReach;
        }};
        co_await reached;
        agent = ThisAgent.Get();
        if (!agent) co_return;
        agent->SetDestination(route[next]);
    }
}

float Passenger::RouteClearance() const
{
    // Someone whose reach touches the body boards there, so the walk keeps the reach off it, and a
    // little more, since the walker turns at a waypoint before quite standing on it.
    float reach = 0;
    if (const auto* capsule = object().GetComponent<engine::CapsuleCollider>()) reach = capsule->radius;
    if (const engine::NavAgent* agent = ThisAgent.Get()) reach = std::max(reach, agent->radius);
    return reach + kWaypointReach + 0.2f;
}

void Passenger::Board()
{
    // A one-shot plays on after its source is gone, so the removal does not cut it short.
    if (engine::AudioSource* door = doorSound.Get()) door->Play();
}

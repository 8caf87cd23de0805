/*
 * Tracks who is still waiting by recounting the children of "Passengers" instead of counting
 * boardings one by one. OnCreate fixes the total once, and CheckForMorePassengers rebuilds the
 * list after each boarding. An empty list opens the drop-off phase: it tells GameManager and the
 * player, turns the arrow to the destination and lets the bus move again.
 */
#include "gameplay/Level.h"

#include "core/GameManager.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Player.h"
#include "platform/Physics.h"
#include "platform/Transform.h"

namespace {
engine::SceneObject* Child(const engine::SceneObject& parent, const char* name)
{
    engine::Transform* t = parent.transform.Find(name);
    return t ? &t->object() : nullptr;
}
}  // namespace

engine::SceneObject* Level::PassengerGroup() const { return Child(object(), "Passengers"); }

void Level::OnCreate()
{
    playerSpawningPoint = Child(object(), "PlayerSpawningPoint");
    PickupPoint = Child(object(), "PickupPoint");
    Destination = Child(object(), "Destination");
    engine::SceneObject* group = PassengerGroup();
    TotalPassengers = group ? group->transform.childCount() : 0;
    RemainingPassengers = TotalPassengers;
}

void Level::ResetCoins()
{
    Passengers.clear();
    if (engine::SceneObject* group = PassengerGroup())
        for (engine::Transform* child : group->transform.Children()) Passengers.emplace_back(&child->object());
    // With 6 passengers in total and 2 still listed, this gives 4.
    RemainingPassengers = TotalPassengers - static_cast<int>(Passengers.size());
}

engine::Routine Level::CheckForMorePassengers()
{
    // By the end of the frame a passenger who boarded in it is gone from "Passengers".
    co_await engine::EndOfFrame{};
    ResetCoins();
    // While someone is still listed the bus stays kinematic, as Player left it at the pickup
    // point. A missing group counts as nobody waiting.
    if (!Passengers.empty()) co_return;

    GameManager::Instance().isReadyToFinish = true;
    Player* player = GameManager::player.Get();
    if (!player) co_return;
    player->IsReadyToDrop = true;
    LookAtBehaviour* arrow = player->Arrow.Get();
    // Aimed before it is shown below, so the arrow does not reappear with its old target.
    if (arrow) arrow->Target = Destination;
    if (engine::RigidBody* body = player->ThisRigidBody.Get()) body->SetKinematic(false);
    if (arrow) arrow->object().SetActive(true);
}

#include "gameplay/BusDoors.h"

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "gameplay/Passenger.h"
#include "gameplay/Player.h"
#include "platform/AnimatedPart.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"

void BusDoors::OnEnable()
{
    body = object().GetComponent<engine::RigidBody>();
    controller = object().GetComponent<engine::VehicleController>();
    passengersFound = false;
    // A bus driven off with its doors open (a vehicle change mid-boarding) comes back closed.
    const engine::Transform* group = transform().Find("Doors");
    doors.assign(group ? static_cast<size_t>(group->childCount()) : 0u, Door{});
    if (group)
        for (size_t i = 0; i < doors.size(); ++i)
            if (auto* a = group->GetChild(static_cast<int>(i))->object().GetComponent<engine::Animator>())
                a->SetBool("IsOpen", false);
}

void BusDoors::OnDisable()
{
    // The doors were shut on the way out (OnEnable shuts them on the way back): nothing holds.
    if (engine::VehicleController* c = controller.Get()) c->brakeHold = false;
    if (engine::Text* t = notice.Get()) t->object().SetActive(false);
}

bool BusDoors::AnyOpen() const
{
    for (const Door& d : doors)
        if (d.open) return true;
    return false;
}

void BusDoors::Set(size_t index, bool open)
{
    if (doors[index].open == open) return;
    doors[index].open = open;
    if (const engine::Transform* group = transform().Find("Doors"))
        if (auto* a = group->GetChild(static_cast<int>(index))->object().GetComponent<engine::Animator>())
            a->SetBool("IsOpen", open);
    if (engine::AudioSource* s = sound.Get()) s->Play();
}

void BusDoors::SetAllOpen(bool open)
{
    for (size_t i = 0; i < doors.size(); ++i) Set(i, open);
}

void BusDoors::TogglePlayer()
{
    Player* player = GameManager::player.Get();
    BusDoors* self = player ? player->object().GetComponent<BusDoors>() : nullptr;
    if (self && self->playerControl) self->SetAllOpen(!self->AnyOpen());
}

bool BusDoors::LeavesShut() const
{
    // A door told to shut still slides for a moment: the bus waits until every leaf is home.
    const engine::Transform* group = transform().Find("Doors");
    if (!group) return true;
    for (const engine::Transform* door : group->Children())
        for (const engine::Transform* leaf : door->Children())
            if (const auto* part = leaf->object().GetComponent<engine::AnimatedPart>(); part && part->openAmount() > 0)
                return false;
    return true;
}

bool BusDoors::Holding() const { return AnyOpen() || !LeavesShut(); }

bool BusDoors::Interlocked() const { return Interlocked(Holding()); }

bool BusDoors::Interlocked(bool holding) const
{
    const engine::RigidBody* rb = body.Get();
    return holding && !(rb && rb->isKinematic);
}

void BusDoors::ApplyInterlock()
{
    const bool holding = Holding();
    if (engine::VehicleController* c = controller.Get()) c->brakeHold = holding;
    // Only the bus this HUD belongs to speaks on it; a parked one with its doors open says nothing.
    engine::Text* text = notice.Get();
    if (!text || GameManager::player.Get() != object().GetComponent<Player>()) return;
    const bool show = Interlocked(holding);
    if (show) text->text = playerControl ? "Doors open: close them (O) to drive off" : "Doors closing...";
    if (text->object().activeSelf() != show) text->object().SetActive(show);
}

void BusDoors::OnUpdate()
{
    UpdateDoors();
    ApplyInterlock();
}

void BusDoors::UpdateDoors()
{
    const engine::Transform* group = transform().Find("Doors");
    if (!group || doors.empty() || playerControl) return;
    // People board a bus held at its stop; a bus on the move has no one to open for, and looking
    // for passengers walks the whole scene, so it is only done while held or with a door open.
    const engine::RigidBody* rb = body.Get();
    if (!(rb && rb->isKinematic) && !AnyOpen()) {
        passengersFound = false;
        return;
    }
    if (!passengersFound) {
        passengers.clear();
        for (Passenger* p : scene().FindAll<Passenger>()) passengers.emplace_back(p);
        passengersFound = true;
    }
    // Only passengers on their way to a bus open doors; the ones still waiting at the stop do not.
    std::vector<engine::Vector3> walking;
    for (const engine::Handle<Passenger>& h : passengers)
        if (const Passenger* p = h.Get(); p && p->CurrentState == AI_STATE::WALK && p->object().activeInHierarchy())
            walking.push_back(p->transform().position());
    const float dt = engine::Time::delta;
    for (size_t i = 0; i < doors.size(); ++i) {
        const engine::Vector3 at = group->GetChild(static_cast<int>(i))->position();
        bool wanted = false;
        for (const engine::Vector3& p : walking) wanted = wanted || engine::Vector3::Distance(p, at) <= reachMeters;
        Door& d = doors[i];
        d.sinceWanted = wanted ? 0.0f : d.sinceWanted + dt;
        if (wanted) Set(i, true);
        else if (d.open && d.sinceWanted >= closeDelaySeconds) Set(i, false);
    }
}

void BusDoors::Describe(nlohmann::ordered_json& out) const
{
    auto& list = out["doorsOpen"] = nlohmann::ordered_json::array();
    for (const Door& d : doors) list.push_back(d.open);
    out["doorsHold"] = Interlocked();
}

/*
 * Fills two HUD groups each frame, independently of each other. The target group follows the
 * player's guidance arrow and gives the stop's name and distance; the boarding group follows the
 * chosen level's state and counts passengers. Each group is hidden when its condition fails, and
 * its texts are then left as they were.
 */
#include "gameplay/TargetReadout.h"

#include <cmath>

#include "core/GameManager.h"
#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/MissionBrief.h"
#include "gameplay/Player.h"
#include "gameplay/StopSign.h"
#include "platform/Math.h"

std::string TargetReadout::DistanceText(float metres)
{
    // Tenths are rounded as an integer and then split: 1234 m gives 12, shown as "1.2 km". Just
    // under the limit the metre form still applies, so 996 reads "1000 m".
    if (metres >= 1000) {
        const int tenths = engine::Mathf::RoundToInt(metres / 100.0f);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " km";
    }
    // Tens of metres: the figure should settle while the bus creeps into the bay.
    return std::to_string(engine::Mathf::RoundToInt(metres / 10.0f) * 10) + " m";
}

namespace {
void Show(const engine::Handle<engine::SceneObject>& group, bool on)
{
    if (engine::SceneObject* g = group.Get(); g && g->activeSelf() != on) g->SetActive(on);
}
}  // namespace

void TargetReadout::OnUpdate()
{
    const Player* player = GameManager::player.Get();
    const LookAtBehaviour* arrow = player ? player->Arrow.Get() : nullptr;
    const engine::SceneObject* target = arrow && arrow->object().activeInHierarchy() ? arrow->Target.Get() : nullptr;
    // The arrow can still hold a stop that has been switched off; that counts as having no target.
    if (target && !target->activeInHierarchy()) target = nullptr;
    Show(targetGroup, target != nullptr);
    if (target) {
        const StopSign* sign = target->GetComponent<StopSign>();
        const std::string kind = target->tag == "Destination" ? "Drop off at " : "Pick up at ";
        if (engine::Text* t = targetText.Get()) t->text = kind + (sign ? sign->stopName : std::string("the stop"));
        engine::Vector3 d = target->transform.position() - player->object().transform.position();
        // Height is dropped, so the figure is the distance over the ground, in a straight line.
        d.y = 0;
        if (engine::Text* t = distanceText.Get()) t->text = DistanceText(d.Magnitude());
    }

    // Boarding: the pickup point is gone (the bus reached it) and not everyone is aboard yet.
    const GameController* c = controller.Get();
    const Level* level = c && GameManager::Instance().GameMode == GAME_MODE::LEVELS ? MissionBrief::ChosenLevel(*c) : nullptr;
    const bool boarding = level && level->object().activeInHierarchy() && !level->PickupPoint &&
                          !GameManager::Instance().isReadyToFinish && level->TotalPassengers > 0;
    Show(boardingGroup, boarding);
    if (boarding) {
        const engine::Transform* group = level->object().transform.Find("Passengers");
        // Whoever is no longer a child of "Passengers" counts as aboard: 8 in total with 6
        // children left reads "Boarding 2/8".
        const int waiting = group ? group->childCount() : 0;
        if (engine::Text* t = boardingText.Get())
            t->text = "Boarding " + std::to_string(level->TotalPassengers - waiting) + "/" +
                      std::to_string(level->TotalPassengers);
    }
}

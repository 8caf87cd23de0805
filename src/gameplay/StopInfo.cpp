/*
 * Rewrites the HUD line each frame from the object the guidance arrow points at, and clears it
 * when a link is absent: no player, a hidden arrow, no target, or a target without a StopInfo.
 */
#include "gameplay/StopInfo.h"

#include "core/GameManager.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Player.h"
#include "platform/SceneObject.h"

void NextStopLine::OnUpdate()
{
    engine::Text* text = line.Get();
    if (!text) return;
    const Player* player = GameManager::player.Get();
    const LookAtBehaviour* arrow = player ? player->Arrow.Get() : nullptr;
    const engine::SceneObject* target = arrow && arrow->object().activeInHierarchy() ? arrow->Target.Get() : nullptr;
    const StopInfo* stop = target ? target->GetComponent<StopInfo>() : nullptr;
    if (!stop) {
        text->text.clear();
        return;
    }
    text->text = (target->CompareTag("Destination") ? "Terminus: " : "Next stop: ") + stop->stopName;
}

#include "gameplay/DestinationBoard.h"

#include "core/GameManager.h"
#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "gameplay/MissionBrief.h"
#include "gameplay/StopSign.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"

std::string DestinationBoard::Destination()
{
    const GameController* controller = GameManager::CONTROLLER.Get();
    if (!controller || GameManager::Instance().GameMode != GAME_MODE::LEVELS) return kNotInService;
    const Level* level = MissionBrief::ChosenLevel(*controller);
    // By name, not the level's own handle: the bus is switched on before its level is.
    const engine::Transform* stop = level ? level->object().transform.Find("Destination") : nullptr;
    const StopSign* sign = stop ? stop->object().GetComponent<StopSign>() : nullptr;
    return sign && !sign->stopName.empty() ? sign->stopName : kNotInService;
}

// Both: the first time the bus is switched on the scene may still be starting its mission, and a
// bus switched on again later (a change of vehicle) gets no second start.
void DestinationBoard::OnEnable() { Refresh(); }
void DestinationBoard::OnStart() { Refresh(); }

void DestinationBoard::Refresh()
{
    if (engine::TextMesh* text = object().GetComponent<engine::TextMesh>()) text->text = Destination();
}

/*
 * Sets up the HUD once at start, along one of two paths chosen by the game mode. A free ride is
 * finished after the clock parts and the text; a mission goes on to find its level and write the
 * time.
 */
#include "gameplay/MissionBrief.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/TimeFormat.h"
#include "gameplay/GameController.h"
#include "gameplay/Level.h"

const Level* MissionBrief::ChosenLevel(const GameController& c)
{
    if (c.levels.empty()) return nullptr;
    // The controller falls back to the nearest level the same way.
    const int last = static_cast<int>(c.levels.size());
    // With 10 levels, 0 becomes 1 and 12 becomes 10. The empty case has to return earlier, since
    // clamp needs a lower bound no greater than the upper one.
    const int n = std::clamp(GameManager::Instance().currentLevel, 1, last);
    return c.levels[static_cast<size_t>(n - 1)].Get();
}

void MissionBrief::OnStart()
{
    const bool freeRide = GameManager::Instance().GameMode == GAME_MODE::FREE_RIDE;
    for (const auto& part : clockParts)
        if (engine::SceneObject* o = part.Get()) o->SetActive(!freeRide);
    if (engine::Text* text = instructions.Get()) text->text = freeRide ? freeRideText : missionText;
    if (freeRide) return;
    const GameController* c = controller.Get();
    // The controller set on this object takes precedence over the one registered in GameManager.
    if (!c) c = GameManager::CONTROLLER.Get();
    if (const Level* level = c ? ChosenLevel(*c) : nullptr)
        if (engine::Text* label = countdown.Get()) label->text = MinutesSecondsText(level->LevelTime);
}

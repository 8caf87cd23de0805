/*
 * Sets up a drive from the choices held in GameManager and swaps vehicles during it. OnStart
 * clears the last results, activates the chosen vehicle, then either places it for a free ride or
 * activates the level, aims the arrow and starts the clock. ChangeCar carries position, arrow
 * target and mission progress over to the next vehicle. Both go through Activate, which also
 * points the camera at the new vehicle.
 */
#include "gameplay/GameController.h"

#include <string>

#include "core/GameManager.h"
#include "gameplay/Level.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Player.h"
#include "gameplay/SmoothFollowCamera.h"
#include "gameplay/Timer.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "ui/UIManager.h"

namespace {
// The menus only offer numbers in range; anything else (a hand-edited state, a scene with fewer
// entries) falls back to the nearest entry rather than indexing past the end.
int InRange(int number, size_t count, const char* what)
{
    // Needs a count of at least 1, which callers ensure by returning early on an empty list. With
    // 5 entries, 7 becomes 5 and 0 becomes 1.
    const int last = static_cast<int>(count);
    if (number >= 1 && number <= last) return number;
    const int used = number < 1 ? 1 : last;
    engine::Log::Error(std::string(what) + " " + std::to_string(number) + " is not in this scene (1.." +
                       std::to_string(last) + "); using " + std::to_string(used));
    return used;
}

void Place(engine::SceneObject& vehicle, const engine::SceneObject& at)
{
    vehicle.transform.SetPositionAndRotation(at.transform.position(), at.transform.rotation());
}
}  // namespace

void GameController::OnCreate() { GameManager::CONTROLLER = this; }

Player* GameController::Activate(engine::SceneObject& vehicle)
{
    vehicle.SetActive(true);
    Player* player = vehicle.GetComponent<Player>();
    if (SmoothFollowCamera* camera = scene().FindFirst<SmoothFollowCamera>(); camera && player)
        camera->target = player->FollowdObject;
    return player;
}

void GameController::OnStart()
{
    GameManager& gm = GameManager::Instance();
    // GameManager outlives the scene, so these would otherwise still hold the previous mission's
    // values.
    gm.isReadyToFinish = false;
    gm.levelStars = 0;
    gm.levelRemainingTime = 0;
    if (UIManager* ui = GameManager::UI.Get()) ui->Show(SCREEN_NAME::GAME_PLAY);

    if (vehicles.empty()) {
        engine::Log::Error("The gameplay scene has no vehicles");
        return;
    }
    // The corrected number is written back, so ChangeCar later counts on from the vehicle really
    // in use.
    gm.selectedVehicle = InRange(gm.selectedVehicle, vehicles.size(), "Vehicle");
    engine::SceneObject* vehicle = vehicles[static_cast<size_t>(gm.selectedVehicle - 1)].Get();
    Player* player = vehicle ? Activate(*vehicle) : nullptr;
    // Outside GAME_PLAY the vehicle is already active and followed by the camera, but no level or
    // clock is started.
    if (!player || gm.gameStatus != GAME_STATUS::GAME_PLAY) return;

    if (gm.GameMode == GAME_MODE::FREE_RIDE) {
        // A free ride activates no level, so the arrow has nothing to point at and is hidden.
        if (engine::SceneObject* point = freeRidePoint.Get()) Place(player->object(), *point);
        if (LookAtBehaviour* arrow = player->Arrow.Get()) arrow->object().SetActive(false);
        return;
    }

    if (levels.empty()) {
        engine::Log::Error("The gameplay scene has no levels");
        return;
    }
    gm.currentLevel = InRange(gm.currentLevel, levels.size(), "Level");
    Level* level = levels[static_cast<size_t>(gm.currentLevel - 1)].Get();
    if (!level) return;
    level->object().SetActive(true);
    if (engine::SceneObject* spawn = level->playerSpawningPoint.Get()) Place(player->object(), *spawn);
    if (LookAtBehaviour* arrow = player->Arrow.Get()) arrow->Target = level->PickupPoint;
    // The remaining time is set before the countdown routine starts, so it counts from this
    // level's full time.
    if (Timer* timer = GameManager::TIMER.Get()) {
        // Always the full time, whatever difficulty mode the settings hold: the star rule and the
        // completion time both measure against LevelTime.
        timer->RemainingTime = level->LevelTime;
        StartRoutine(timer->StartTime());
    }
}

void GameController::ChangeCar()
{
    GameManager& gm = GameManager::Instance();
    if (vehicles.empty()) return;
    Player* current = GameManager::player.Get();
    engine::Handle<engine::SceneObject> arrowTarget;
    // Taken while the old vehicle is still the current one; the new vehicle's arrow needs the same
    // target, be it the pickup or a later one.
    if (current && current->Arrow) arrowTarget = current->Arrow->Target;

    gm.selectedVehicle = InRange(gm.selectedVehicle, vehicles.size(), "Vehicle");
    engine::SceneObject* old = vehicles[static_cast<size_t>(gm.selectedVehicle - 1)].Get();
    if (!old) return;
    const engine::Vector3 position = old->transform.position();
    const engine::Quaternion rotation = old->transform.rotation();
    old->SetActive(false);

    // Numbers run from 1, so with 3 vehicles the one after 3 is 1 again. With a single vehicle the
    // same one is switched off and back on.
    gm.selectedVehicle += 1;
    if (gm.selectedVehicle > static_cast<int>(vehicles.size())) gm.selectedVehicle = 1;
    engine::SceneObject* next = vehicles[static_cast<size_t>(gm.selectedVehicle - 1)].Get();
    if (!next) return;
    Player* player = Activate(*next);
    next->transform.SetPositionAndRotation(position, rotation);
    if (player) {
        if (player->Arrow) player->Arrow->Target = arrowTarget;
        // The new vehicle takes over the mission where the old one left it: with everyone aboard
        // it must still be able to finish at the destination.
        player->IsReadyToDrop = gm.isReadyToFinish;
    }
}

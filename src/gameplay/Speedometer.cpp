/*
 * Copies the driven vehicle's live figures to the HUD each frame, reaching them through the
 * registered player's controller. Without a player or controller the labels read "0", "-" and "0
 * rpm" and the bar is empty; a widget that is not set is skipped.
 */
#include "gameplay/Speedometer.h"

#include <cmath>

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Math.h"
#include "platform/Vehicle.h"

// Gear 0 reads "D1" like first gear, since only negative gears count as reverse.
std::string Speedometer::GearText(int gear) { return gear < 0 ? "R" : "D" + std::to_string(gear < 1 ? 1 : gear); }

void Speedometer::OnUpdate()
{
    const Player* player = GameManager::player.Get();
    const engine::VehicleController* car = player ? player->CarController.Get() : nullptr;
    const float speed = car ? std::abs(car->speedKmh()) : 0.0f;
    const float rpm = car ? car->engineRpm() : 0.0f;
    if (engine::Text* t = speedText.Get()) t->text = std::to_string(engine::Mathf::RoundToInt(speed));
    if (engine::Text* t = gearText.Get()) t->text = car ? GearText(car->currentGear()) : "-";
    // Revs read in fifties, as a dial would: the last digits of a live figure only flicker.
    if (engine::Text* t = rpmText.Get()) t->text = std::to_string(engine::Mathf::RoundToInt(rpm / 50.0f) * 50) + " rpm";
    if (engine::Image* bar = rpmBar.Get())
        bar->SetFillAmount(car && car->settings.maxRpm > 0 ? rpm / car->settings.maxRpm : 0.0f);
}

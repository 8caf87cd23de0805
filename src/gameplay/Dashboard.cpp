/*
 * Copies the driven bus's state onto the dashboard's texts and lamps each frame. The bus is looked
 * up anew through GameManager every time, so a change of vehicle needs no rewiring. A bus without
 * doors or lights components shows those lamps unlit.
 */
#include "gameplay/Dashboard.h"

#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "gameplay/BusDoors.h"
#include "gameplay/BusLights.h"
#include "gameplay/Player.h"
#include "platform/SceneObject.h"
#include "platform/Vehicle.h"

using engine::Color;

namespace {
void Light(const engine::Handle<engine::Image>& lamp, bool on, Color lit)
{
    if (engine::Image* i = lamp.Get()) i->color = on ? lit : Color::Hex(0x3a4048);
}
}  // namespace

void Dashboard::OnUpdate()
{
    Player* player = GameManager::player.Get();
    if (!player) return;
    engine::SceneObject& bus = player->object();
    if (const auto* c = bus.GetComponent<engine::VehicleController>()) {
        // The sign is dropped before rounding: reversing at -12.6 reads "13 km/h".
        if (engine::Text* t = speed.Get())
            t->text = std::to_string(static_cast<int>(std::lround(std::abs(c->speedKmh())))) + " km/h";
        // Reverse is tested first, so it shows even at a standstill. In gear 1 at 0.3 km/h, no
        // throttle reads "N" and the least throttle reads "D1".
        if (engine::Text* t = gear.Get())
            t->text = c->currentGear() < 0 ? "R" : c->speedKmh() < 0.5f && c->appliedInput().throttle == 0
                                                        ? "N"
                                                        : "D" + std::to_string(c->currentGear());
    }
    const auto* doors = bus.GetComponent<BusDoors>();
    Light(doorLamp, doors && doors->AnyOpen(), Color::Hex(0x3fd46a));
    const auto* lights = bus.GetComponent<BusLights>();
    Light(leftLamp, lights && lights->indicator == Indicator::Left && lights->IndicatorLit(), Color::Hex(0xffb21e));
    Light(rightLamp, lights && lights->indicator == Indicator::Right && lights->IndicatorLit(), Color::Hex(0xffb21e));
    Light(headLamp, lights && lights->headlights, Color::Hex(0x4aa3ff));
}

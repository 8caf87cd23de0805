/*
 * Keeps a bus's lamp colours in step with its indicator, headlight and brake state. Keys, the
 * static player calls, nightfall and the controller's brake input change that state, and Paint
 * then recolours the whole set from it, so code that writes a field directly shows nothing until
 * the next Paint. OnUpdate takes nightfall first, then keys, then blink and brake, so L pressed in
 * the frame night falls has the last word.
 */
#include "gameplay/BusLights.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"

using engine::Color;

namespace {
const Color kAmberOn = Color::Hex(0xffb21e), kAmberOff = Color::Hex(0x7a5310);
const Color kHeadOn = Color::Hex(0xfffdf0), kHeadOff = Color::Hex(0xcfcab0);
const Color kTailOn = Color::Hex(0xff2a1a), kTailDim = Color::Hex(0xb01c12), kTailOff = Color::Hex(0x7a1010);
}  // namespace

void BusLights::OnCreate() { controller = object().GetComponent<engine::VehicleController>(); }

// The chosen side and the headlights survive a disable; only the blink starts over.
void BusLights::OnEnable()
{
    blinkClock = 0;
    blinkOn = false;
    Paint();
}

// Gives null when the group, the lamp or its renderer is missing; Paint skips those, so a bus may
// lack some lamps.
engine::MeshRenderer* BusLights::Lamp(const char* name) const
{
    const engine::Transform* lamps = transform().Find("Lamps");
    const engine::Transform* lamp = lamps ? lamps->Find(name) : nullptr;
    return lamp ? lamp->object().GetComponent<engine::MeshRenderer>() : nullptr;
}

void BusLights::ToggleIndicator(Indicator side)
{
    indicator = indicator == side ? Indicator::Off : side;
    blinkClock = 0;
    // Starting dark at clock zero makes the next running OnUpdate see a change, so the new side
    // lights and ticks at once.
    blinkOn = false;
    Paint();
}

void BusLights::ToggleHeadlights()
{
    headlights = !headlights;
    Paint();
}

void BusLights::Honk()
{
    ++honks;
    if (engine::AudioSource* h = horn.Get()) h->Play();
}

BusLights* BusLights::OfPlayer()
{
    Player* player = GameManager::player.Get();
    return player ? player->object().GetComponent<BusLights>() : nullptr;
}

void BusLights::ToggleLeftPlayer()
{
    if (BusLights* l = OfPlayer()) l->ToggleIndicator(Indicator::Left);
}
void BusLights::ToggleRightPlayer()
{
    if (BusLights* l = OfPlayer()) l->ToggleIndicator(Indicator::Right);
}
void BusLights::HonkPlayer()
{
    if (BusLights* l = OfPlayer()) l->Honk();
}
void BusLights::ToggleHeadlightsPlayer()
{
    if (BusLights* l = OfPlayer()) l->ToggleHeadlights();
}

void BusLights::FollowNightfall()
{
    // Looked at every frame, not once at the start: a level may set its sky after the bus exists. A
    // scene without one is searched again now and then, not every frame (the search walks it all).
    if (!environment.Get() && --searchIn <= 0) {
        environment = scene().FindFirst<engine::Environment>();
        // The counter starts at 0, so the first update searches immediately; later tries come 30
        // frames apart, about half a second at 60 frames a second.
        searchIn = 30;
    }
    const engine::Environment* env = environment.Get();
    const bool nightNow = env && engine::IsNight(*env);
    // The remembered state starts as day, so a scene that begins dark switches the headlights on
    // at the first look, while a bright one leaves them as set.
    if (nightNow == night) return;
    night = nightNow;
    headlights = night;
    Paint();
}

void BusLights::OnUpdate()
{
    FollowNightfall();
    if (OfPlayer() == this) {
        using engine::Input;
        using engine::Key;
        if (Input::GetKeyDown(Key::Q)) ToggleIndicator(Indicator::Left);
        if (Input::GetKeyDown(Key::E)) ToggleIndicator(Indicator::Right);
        if (Input::GetKeyDown(Key::H)) Honk();
        if (Input::GetKeyDown(Key::L)) ToggleHeadlights();
    }
    bool changed = false;
    if (indicator != Indicator::Off) {
        // Scaled time: a paused game holds the lamps where they were.
        blinkClock += engine::Time::delta;
        // Lit for the first half of each cycle: at 1.5 blinks a second, 0.2 s gives 0.3 and is
        // lit, 0.4 s gives 0.6 and is dark.
        const bool on = std::fmod(blinkClock * blinksPerSecond, 1.0f) < 0.5f;
        if (on != blinkOn) {
            blinkOn = on;
            changed = true;
            if (engine::AudioSource* t = tick.Get()) t->Play();
        }
    }
    const engine::VehicleController* c = controller.Get();
    // Any brake above zero counts, however light; without a controller the lamps read as not
    // braking.
    const bool brakeNow = c && c->appliedInput().brake > 0;
    if (brakeNow != braking) braking = brakeNow, changed = true;
    // Paint looks up each lamp by name, so it runs only when something changed.
    if (changed) Paint();
}

void BusLights::Paint()
{
    const bool left = IndicatorLit() && indicator == Indicator::Left;
    const bool right = IndicatorLit() && indicator == Indicator::Right;
    for (const char* name : {"IndicatorFL", "IndicatorRL"})
        if (engine::MeshRenderer* m = Lamp(name)) m->color = left ? kAmberOn : kAmberOff;
    for (const char* name : {"IndicatorFR", "IndicatorRR"})
        if (engine::MeshRenderer* m = Lamp(name)) m->color = right ? kAmberOn : kAmberOff;
    for (const char* name : {"HeadL", "HeadR"})
        if (engine::MeshRenderer* m = Lamp(name)) m->color = headlights ? kHeadOn : kHeadOff;
    // Braking outranks the headlights, so the tail lamps brighten by day and night alike.
    for (const char* name : {"TailL", "TailR"})
        if (engine::MeshRenderer* m = Lamp(name)) m->color = braking ? kTailOn : headlights ? kTailDim : kTailOff;
    if (const engine::Transform* lamps = transform().Find("Lamps"))
        if (engine::Transform* beams = lamps->Find("Beams")) beams->object().SetActive(headlights);
}

void BusLights::Describe(nlohmann::ordered_json& out) const
{
    out["indicator"] = indicator == Indicator::Left ? "Left" : indicator == Indicator::Right ? "Right" : "Off";
    out["indicatorLit"] = IndicatorLit();
    out["headlights"] = headlights;
    out["braking"] = braking;
    out["honks"] = honks;
}

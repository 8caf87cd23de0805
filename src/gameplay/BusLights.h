#pragma once
// The bus's own controls beyond the pedals: indicators (Q, E), the horn
// (H) and the headlights (L), with their lamps and sounds. Brake lights follow the brake. The keys
// act on the bus being driven only; the HUD's buttons call the static ...Player() forms. The
// headlights come on by themselves when the scene turns to night (and off when it turns to day);
// in between the driver's L holds.
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Rendering.h"

namespace engine {
class AudioSource;
class VehicleController;
}  // namespace engine

enum class Indicator { Off, Left, Right };

class BusLights : public engine::Behaviour {
public:
    Indicator indicator = Indicator::Off;
    bool headlights = false;
    float blinksPerSecond = 1.5f;
    engine::Handle<engine::AudioSource> horn;
    engine::Handle<engine::AudioSource> tick;  // the indicator relay, once per blink

    void ToggleIndicator(Indicator side);  // the same side again turns it off
    void ToggleHeadlights();
    void Honk();
    // Whether the indicator lamps are lit at this moment of their blink.
    bool IndicatorLit() const { return indicator != Indicator::Off && blinkOn; }
    int honks = 0;

    static BusLights* OfPlayer();
    static void ToggleLeftPlayer();
    static void ToggleRightPlayer();
    static void HonkPlayer();
    static void ToggleHeadlightsPlayer();

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    void Paint();
    engine::MeshRenderer* Lamp(const char* name) const;

    void FollowNightfall();

    engine::Handle<engine::VehicleController> controller;
    engine::Handle<engine::Environment> environment;
    bool night = false;  // as last seen, so only a change of it moves the headlights
    int searchIn = 0;    // frames until the next search for an Environment
    float blinkClock = 0;
    bool blinkOn = false;
    bool braking = false;
};

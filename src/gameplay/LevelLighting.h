#pragma once
// The light a level is played in. Every level of the gameplay scene shares the scene's one
// Environment and the town's street lamps; whichever level the controller activates writes its own
// sky into the Environment, switches the lamps on after dusk and the bus's headlights with them.
#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Math.h"

struct SkyLook {
    engine::Vector3 sunDirection{-0.4f, -1.0f, 0.3f};
    engine::Color sunColor = engine::Color::Hex(0xfff4e0);
    float sunIntensity = 1.0f;
    engine::Color ambient = engine::Color::Hex(0x6a7a8c);
    engine::Color sky = engine::Color::Hex(0x87b8e8);
    engine::Color fogColor = engine::Color::Hex(0xb0c8dc);
    float fogStart = 120;
    float fogEnd = 450;
    bool shadows = true;
};

class LevelLighting : public engine::Behaviour {
public:
    SkyLook look;
    // Children of this object are the lamps; each one's child "Glow" is lit after dark.
    const char* lampsPath = "Town/StreetLights";

    void OnEnable() override;
    // Whether the level's sky is dark enough for lamps and headlights.
    bool IsDark() const;
};

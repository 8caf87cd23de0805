/*
 * Applies the level's look as soon as the level is enabled, then sets lamps and headlights from a
 * single darkness test. The scene objects are looked up at that moment, and those not found are
 * skipped.
 */
#include "gameplay/LevelLighting.h"

#include "gameplay/BusLights.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

// An intensity exactly at the threshold still counts as day.
bool LevelLighting::IsDark() const { return look.sunIntensity < engine::kNightSunIntensity; }

void LevelLighting::OnEnable()
{
    if (engine::Environment* env = scene().FindFirst<engine::Environment>()) {
        env->sunDirection = look.sunDirection;
        env->sunColor = look.sunColor;
        env->sunIntensity = look.sunIntensity;
        env->ambient = look.ambient;
        env->sky = look.sky;
        env->fogColor = look.fogColor;
        env->fogStart = look.fogStart;
        env->fogEnd = look.fogEnd;
        env->shadows = look.shadows;
    }
    // The headlights can just be toggled, so they are compared with this value first and left
    // alone when they already match.
    const bool dark = IsDark();
    if (engine::SceneObject* lamps = scene().Find(lampsPath))
        for (engine::Transform* lamp : lamps->transform.Children())
            if (engine::Transform* glow = lamp->Find("Glow")) glow->object().SetActive(dark);
    // The controller activates the bus before the level: it is already the one being driven.
    if (BusLights* bus = BusLights::OfPlayer(); bus && bus->headlights != dark) bus->ToggleHeadlights();
}

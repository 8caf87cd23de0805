#pragma once
// The walking figure the town's people share, the level's passengers and the pedestrians alike:
// a capsule torso and a ball head on the figure's own object, legs and arms on hip and shoulder
// objects that swing (LimbSwing) while the nearest Animator above them has "IsWalk" on. Six mesh
// parts, so a crowd of them stays cheap to draw.
#include "platform/Color.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

struct PersonLook {
    engine::Color shirt;
    engine::Color skin;
    engine::Color trousers;
    float stridePhaseDeg = 0;      // where in the walk cycle this figure is, so a crowd is not in step
    float stepsPerSecond = 1.6f;   // walk cycles a second: a faster walker swings faster
};

// The look of the level's passenger number index (0 for the first).
PersonLook PassengerLook(int index);

// Adds the figure's meshes and limbs to person (its feet at the object's origin, facing +Z).
void DrawPerson(engine::Scene& scene, engine::SceneObject& person, const PersonLook& look);

#pragma once
// Street lamps along the town's roads and the light each level is played in.
//
// The lamps stand at the back of the pavements, every few dozen metres on alternate sides, clear
// of junctions and stops: a pole, an arm over the footway, a lamp head, and under it a child
// "Glow" (the lit lens and a point Light) that the level's LevelLighting switches on after dusk.
// The town builder gives the poles their one collider, as it does the kerbs.
#include "scenes/GameContent.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine
struct SkyLook;
struct TownLayout;

// "StreetLights" under the town's root (returned), one "LampN" per lamp of the layout; drawn only.
engine::SceneObject& BuildStreetLights(engine::Scene& scene, engine::SceneObject& town, const TownLayout& layout);

// The sky of a time of day.
SkyLook SkyFor(TimeOfDay time);

// The level's LevelLighting, set to its time of day.
void AddLevelLighting(engine::SceneObject& level, const LevelRecord& record);

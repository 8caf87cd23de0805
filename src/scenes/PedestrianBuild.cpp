/*
 * Paints a zebra on each crossing of the walkway network and sets up the object that runs the
 * walkers. Both sides draw on GameWalkways, which Pedestrians falls back on when given no network,
 * so the stripes lie where people cross.
 */
#include <string>

#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/MeshParts.h"
#include "scenes/Pedestrians.h"
#include "scenes/RoadGraph.h"
#include "scenes/Town.h"
#include "scenes/Walkways.h"

namespace {
constexpr float kStripeLift = 0.027f;  // over the road's surface and its junction squares
}

void BuildPedestrians(engine::Scene& scene, const std::vector<int>& levelCounts)
{
    const WalkNetwork& net = GameWalkways();
    engine::SceneObject& crossings = scene.CreateObject("Crossings");
    for (size_t i = 0; i < net.crossings.size(); ++i) {
        // Taking 90 off the heading turns the box's local x, not its z, onto the across direction;
        // a heading of 90 needs no turn.
        const Crossing& c = net.crossings[i];
        // The texture's stripes run across u, its local x: across the road.
        engine::SceneObject& zebra =
            mesh_parts::AddPart(scene, crossings, "Crossing" + std::to_string(i + 1),
                                {c.center.x, kStripeLift, c.center.z},
                                engine::Quaternion::Euler(0, HeadingOf(c.across) - 90, 0));
        auto& paint = mesh_parts::AddMesh(zebra, engine::Primitive::Box, {c.roadHalfWidth * 2, 0.01f, c.halfWidth * 2},
                                          engine::Color::White());
        paint.texture = "crossing";
        paint.castShadows = false;
    }

    engine::SceneObject& holder = scene.CreateObject("Pedestrians");
    auto& people = holder.AddComponent<Pedestrians>();
    // Filled in before OnStart, which reads entry level - 1 for the crowd's size and spawns more
    // walkers around the busy places.
    people.levelCounts = levelCounts;
    for (const Plaza& plaza : GameTown().plazas) people.busyPlaces.push_back(plaza.frontage);
}

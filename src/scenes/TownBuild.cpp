// BuildTown: the layout's boxes as static scene objects. Nothing here has a RigidBody, so every
// collider is static; the ground is one triangle mesh of moderate tiles rather than one huge box,
// which in single precision makes wheel rays miss.
//
// Each group of solids (kerbs, buildings, trees, walls, plaza furniture) is one triangle-mesh
// collider on its group object, while every box keeps its own drawing. The physics world looks at
// every static collider's pose at every step, and three hundred separate kerb and building boxes
// cost more per frame than the bus and the crowd together; a town that never moves needs none of
// that.
#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/Damage.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "scenes/StreetLights.h"
#include "scenes/Town.h"

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {

// Buildings and walls count as knocks when a bus hits one (the hit is found by the bus's impacts;
// the group's one mesh collider has no tag, so a trigger touching it counts nothing).
constexpr const char* kKnockableTag = Damage::kKnockTag;
constexpr float kGroundTile = 60;  // metres, at most, per side of a ground tile

SceneObject& Place(engine::Scene& scene, SceneObject& parent, const std::string& name, const TownBox& box)
{
    SceneObject& o = scene.CreateObject(name, &parent);
    o.transform.localPosition = box.center;
    o.transform.localRotation = engine::Quaternion::Euler(0, box.heading, 0);
    return o;
}

engine::MeshRenderer& Draw(SceneObject& o, const TownBox& box, Vector2 tiling = {1, 1})
{
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.primitive = box.round ? engine::Primitive::Cylinder : engine::Primitive::Box;
    r.size = box.size;
    r.color = box.color;
    r.texture = box.texture;
    r.textureTiling = tiling;
    return r;
}

// The triangles of a group's solid boxes, in the group's space (groups sit at the origin unturned).
struct SolidMesh {
    std::vector<Vector3> vertices;
    std::vector<int> indices;

    void AddBox(const Vector3& center, const Vector3& size, float heading)
    {
        const engine::Quaternion q = engine::Quaternion::Euler(0, heading, 0);
        const int base = static_cast<int>(vertices.size());
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner{(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y,
                                 (i & 4 ? 0.5f : -0.5f) * size.z};
            vertices.push_back(center + q * corner);
        }
        // Two triangles per face; the mesh collider takes either winding.
        static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : kFaces)
            indices.insert(indices.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
    }
    // Walls, buildings and trees stand taller than any bus's underside: no wheel can be on them.
    void AttachTo(SceneObject& group, bool carriesWheels = true)
    {
        if (indices.empty()) return;
        group.AddComponent<engine::MeshCollider>(std::move(vertices), std::move(indices)).carriesWheels = carriesWheels;
    }
};

SceneObject& Solid(engine::Scene& scene, SceneObject& parent, const std::string& name, const TownBox& box,
                   Vector2 tiling, SolidMesh& solids)
{
    SceneObject& o = Place(scene, parent, name, box);
    Draw(o, box, tiling);
    solids.AddBox(box.center, box.size, box.heading);
    return o;
}

void Flat(engine::Scene& scene, SceneObject& parent, const std::string& name, const TownBox& box, Vector2 tiling)
{
    SceneObject& o = Place(scene, parent, name, box);
    auto& r = Draw(o, box, tiling);
    r.castShadows = false;
}

// The land, past the walls so nothing at the edge stands over a void; the sea beyond the quay is
// scenery below it.
void BuildGround(engine::Scene& scene, SceneObject& town, const TownLayout& layout)
{
    SceneObject& ground = scene.CreateObject("Ground", &town);
    const float x0 = layout.groundMinX, z0 = layout.groundMinZ;
    const float sizeX = layout.groundMaxX - x0, sizeZ = layout.groundMaxZ - z0;
    ground.transform.localPosition = {x0 + sizeX * 0.5f, 0, z0 + sizeZ * 0.5f};
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    const int tilesX = static_cast<int>(std::ceil(sizeX / kGroundTile)), tilesZ = static_cast<int>(std::ceil(sizeZ / kGroundTile));
    const int n = tilesX + 1;
    for (int j = 0; j <= tilesZ; ++j)
        for (int i = 0; i <= tilesX; ++i)
            vertices.push_back({sizeX * (static_cast<float>(i) / tilesX - 0.5f), 0, sizeZ * (static_cast<float>(j) / tilesZ - 0.5f)});
    for (int j = 0; j < tilesZ; ++j)
        for (int i = 0; i < tilesX; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    ground.AddComponent<engine::MeshCollider>(std::move(vertices), std::move(indices));
    auto& r = ground.AddComponent<engine::MeshRenderer>();
    r.primitive = engine::Primitive::Plane;
    r.size = {sizeX, 1, sizeZ};
    r.color = Color::Hex(0x5f9a48);
    r.texture = "grass";
    r.textureTiling = {sizeX / 8, sizeZ / 8};
    r.castShadows = false;
}

void BuildPlaza(engine::Scene& scene, SceneObject& parent, const Plaza& plaza, SolidMesh& solids)
{
    SceneObject& o = scene.CreateObject(plaza.name, &parent);
    o.transform.localPosition = plaza.frontage;
    o.transform.localRotation = engine::Quaternion::Euler(0, plaza.heading, 0);

    SceneObject& paving = scene.CreateObject("Paving", &o);
    paving.transform.localPosition = {0, 0.008f, plaza.depth * 0.5f};
    auto& r = paving.AddComponent<engine::MeshRenderer>();
    r.size = {plaza.length, 0.016f, plaza.depth};
    r.color = Color::Hex(0xc9bfa8);
    r.texture = "sidewalk";
    r.textureTiling = {plaza.length / 2, plaza.depth / 2};
    r.castShadows = false;

    // The walkable ground is the level's (its "Walkway"): only the active level's plaza is baked.
    int k = 0;
    for (const TownBox& obstacle : plaza.obstacles) {
        SceneObject& b = scene.CreateObject("Obstacle" + std::to_string(k++), &o);
        b.transform.localPosition = plaza.ToLocal(obstacle.center);
        Draw(b, obstacle);
        solids.AddBox(obstacle.center, obstacle.size, obstacle.heading);
    }
}

}  // namespace

SceneObject& BuildTown(engine::Scene& scene, const TownLayout& layout)
{
    SceneObject& town = scene.CreateObject("Town");
    BuildGround(scene, town, layout);

    SceneObject& roads = scene.CreateObject("Roads", &town);
    int k = 0;
    for (const TownBox& b : layout.roadSurfaces)
        Flat(scene, roads, "Road" + std::to_string(k++), b, {1, b.size.z / b.size.x});
    k = 0;
    for (const TownBox& b : layout.junctions) Flat(scene, roads, "Junction" + std::to_string(k++), b, {1, 1});

    SceneObject& pavements = scene.CreateObject("Pavements", &town);
    k = 0;
    for (const TownBox& b : layout.pavements)
        Flat(scene, pavements, "Pavement" + std::to_string(k++), b, {b.size.x / 3, b.size.z / 3});

    SceneObject& kerbs = scene.CreateObject("Kerbs", &town);
    k = 0;
    SolidMesh kerbSolids;
    for (const TownBox& b : layout.kerbs)
        Solid(scene, kerbs, "Kerb" + std::to_string(k++), b,
              b.texture == "kerb" ? Vector2{1, b.size.z / 2} : Vector2{b.size.x / 3, b.size.z / 3}, kerbSolids);
    kerbSolids.AttachTo(kerbs);

    SceneObject& buildings = scene.CreateObject("Buildings", &town);
    k = 0;
    SolidMesh buildingSolids;
    for (const TownBox& b : layout.buildings)
        Solid(scene, buildings, "Building" + std::to_string(k++), b, {b.size.x / 6, b.size.y / 4}, buildingSolids).tag =
            kKnockableTag;
    buildingSolids.AttachTo(buildings, false);

    SceneObject& trees = scene.CreateObject("Trees", &town);
    k = 0;
    SolidMesh treeSolids;
    for (const TownBox& b : layout.trees) {
        TownBox trunk = b;
        trunk.round = true;
        SceneObject& t = Place(scene, trees, "Tree" + std::to_string(k++), trunk);
        Draw(t, trunk);
        treeSolids.AddBox(b.center, b.size, b.heading);
        SceneObject& crown = scene.CreateObject("Crown", &t);
        crown.transform.localPosition = {0, b.size.y * 0.5f + 1.5f, 0};
        auto& r = crown.AddComponent<engine::MeshRenderer>();
        r.primitive = engine::Primitive::Sphere;
        r.size = {5, 4.5f, 5};
        r.color = Color::Hex(0x3f7a34);
    }
    treeSolids.AttachTo(trees, false);

    SceneObject& walls = scene.CreateObject("Walls", &town);
    k = 0;
    SolidMesh wallSolids;
    for (const TownBox& b : layout.walls)
        Solid(scene, walls, "Wall" + std::to_string(k++), b, {std::max(b.size.x, b.size.z) / 4, 1}, wallSolids).tag =
            kKnockableTag;
    wallSolids.AttachTo(walls, false);

    // Out of the blocks: what stands on the quay, the works' yard and track (solid), and what is
    // only seen (the sea, the ships, the cranes' booms).
    SceneObject& fixtures = scene.CreateObject("Fixtures", &town);
    k = 0;
    SolidMesh fixtureSolids;
    for (const TownBox& b : layout.fixtures)
        Solid(scene, fixtures, "Fixture" + std::to_string(k++), b, {std::max(1.0f, b.size.x / 4), std::max(1.0f, b.size.y / 4)},
              fixtureSolids)
            .tag = kKnockableTag;
    fixtureSolids.AttachTo(fixtures, false);
    SceneObject& scenery = scene.CreateObject("Scenery", &town);
    k = 0;
    for (const TownBox& b : layout.scenery) {
        SceneObject& o = Place(scene, scenery, "Scenery" + std::to_string(k++), b);
        const bool flat = b.size.y < 0.5f;  // paving and the sea: tiled over the ground, casting nothing
        Draw(o, b, flat ? Vector2{b.size.x / 3, b.size.z / 3} : Vector2{std::max(1.0f, b.size.x / 6), std::max(1.0f, b.size.y / 4)})
            .castShadows = !flat;
    }

    SceneObject& plazas = scene.CreateObject("Plazas", &town);
    SolidMesh furniture;
    for (const Plaza& p : layout.plazas) BuildPlaza(scene, plazas, p, furniture);
    furniture.AttachTo(plazas);

    SolidMesh poles;
    for (const TownBox& b : layout.streetLights) poles.AddBox(b.center, b.size, b.heading);
    poles.AttachTo(BuildStreetLights(scene, town, layout), false);

    SceneObject& freeRide = scene.CreateObject("FreeRidePoint", &town);
    freeRide.transform.localPosition = layout.freeRidePosition;
    freeRide.transform.localRotation = engine::Quaternion::Euler(0, layout.freeRideHeading, 0);
    return town;
}

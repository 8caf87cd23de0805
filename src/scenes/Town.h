#pragma once
// The gameplay scene's town, laid out in code so it is the same on every run: a grid of roads
// with rounded outer corners, an S-bend and a park; past it the harbour's quay road along the sea
// (cranes, stacks, moored ships), the works road with its rail siding to the south and the
// suburb's crescent to the north; kerbs along the blocks, buildings, plazas where passengers
// wait, walls round the edge and the free-ride point.
//
// The layout is data first (TownLayout: the road graph the autopilot plans over, the boxes, the
// plazas) so tests and the driver can reason about it; BuildTown turns it into static scene
// objects under one root "Town".
//
// Index
//   TownBox, Plaza, TownLayout   the layout as data
//   GameTown                     the game's town (made once)
//   BuildTown                    scene objects: ground, roads, kerbs, buildings, plazas, walls
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Color.h"
#include "platform/Math.h"
#include "scenes/RoadGraph.h"

namespace engine {
class Scene;
class SceneObject;
}

// An upright box: centre of its volume, full size, turned about Y by heading (degrees).
struct TownBox {
    engine::Vector3 center;
    engine::Vector3 size;
    float heading = 0;
    engine::Color color = engine::Color::White();
    std::string texture;
    bool round = false;  // drawn as an upright cylinder across size.x

    // Footprint corners (y ignored), and whether a point lies inside the footprint grown by margin.
    bool FootprintContains(const engine::Vector3& point, float margin = 0) const;
    // Horizontal distance from a point to the footprint (0 inside).
    float FootprintDistance(const engine::Vector3& point) const;
};

// An open paved square beside a road. Its frame: origin on the road edge in front of its middle,
// local +Z from the road into the square, local +X along the road.
struct Plaza {
    std::string name;
    engine::Vector3 frontage;  // on the road edge, ground level
    float heading = 0;         // of local +Z
    float length = 40;         // along the road
    float depth = 20;          // away from the road
    int edge = -1;             // the road in front
    std::vector<TownBox> obstacles;  // planters, kiosks: solid, and cut out of the walkable ground
    // Walkable ground for the passengers: the square and the road in front of it, where the bus
    // stops, so people can walk right up to its doors. In the plaza's frame.
    engine::Vector3 walkCenter;
    engine::Vector3 walkSize;

    engine::Vector3 ToWorld(const engine::Vector3& local) const;
    engine::Vector3 ToLocal(const engine::Vector3& world) const;
    // Inside the paved square itself (grown by margin).
    bool Contains(const engine::Vector3& world, float margin = 0) const;
    // Inside the walkable ground and clear of obstacles by clearance.
    bool IsWalkable(const engine::Vector3& world, float clearance = 0.5f) const;
};

// The town's blocks are 120 m cells: columns west to east, rows south to north. Columns 0-3 and
// rows 0-3 are the grid inside the ring road; column 4 is the harbour's ground out to the quay,
// row -1 the works south of the ring and row 4 the suburb north of it.
constexpr int kFirstTownColumn = 0, kLastTownColumn = 4;
constexpr int kFirstTownRow = -1, kLastTownRow = 4;

// A part of the town with its own look, from assets/town.json. Levels name the one they are set in.
struct TownDistrict {
    std::string name;
    std::vector<std::pair<int, int>> blocks;  // [column, row] of the blocks it covers
    float edgeHeight[2] = {8, 30};    // metres, lowest and highest, of buildings along the streets
    float innerHeight[2] = {20, 48};  // and behind them
    std::vector<engine::Color> palette;
    float windows = 0.6f;         // share of buildings with windows (the others plain brick)
    float courtyards = 0.5f;      // share of inner lots left open
    float containerYards = 0;     // share of lots stacked with shipping containers
    float chimneys = 0;           // share of buildings with a chimney
    float gardens = 0;            // share of lots set back behind front-garden trees
};

struct TownLayout {
    RoadGraph roads;
    std::vector<TownDistrict> districts;
    // The drivable inside of the walls.
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;

    std::vector<TownBox> roadSurfaces;  // drawn only: the ground under them is the collider
    std::vector<TownBox> junctions;     // drawn only
    std::vector<TownBox> pavements;     // drawn only
    std::vector<TownBox> kerbs;         // solid: kerb stones and the raised footways behind them
    std::vector<TownBox> buildings;     // solid
    std::vector<TownBox> trees;         // solid trunks
    std::vector<TownBox> walls;         // solid, round the edge
    std::vector<TownBox> streetLights;  // the poles, solid; heading towards the road
    std::vector<TownBox> fixtures;      // solid, out of the blocks: bollards, crane legs, wagons, fences, stacks
    std::vector<TownBox> scenery;       // drawn only: the sea, moored ships, crane booms, the rail bed
    // The land's ground (the sea lies beyond its east edge, below it).
    float groundMinX = 0, groundMaxX = 0, groundMinZ = 0, groundMaxZ = 0;
    std::vector<Plaza> plazas;

    engine::Vector3 freeRidePosition;
    float freeRideHeading = 0;

    bool Contains(const engine::Vector3& point) const
    {
        return point.x >= minX && point.x <= maxX && point.z >= minZ && point.z <= maxZ;
    }
    // Index of the plaza whose square holds the point (grown by margin), or -1.
    int PlazaAt(const engine::Vector3& point, float margin = 0) const;
    const TownDistrict* FindDistrict(const std::string& name) const;
    std::string DistrictNames() const;  // quoted, for messages
};

// Built on first use and kept: the layout is a pure function of the code and assets/town.json
// (checked at start-up with the other content; a tool that builds the town without that check
// gets one plain district and an error line).
const TownLayout& GameTown();
TownLayout MakeTownLayout(const std::vector<TownDistrict>& districts);

// Reads the districts; returns the message (file, entry, field) or empty, keeping out on failure.
std::string ParseTownDistricts(std::string_view jsonText, std::vector<TownDistrict>& out,
                               std::string_view shownName = "assets/town.json");
std::string LoadTownDistricts(std::vector<TownDistrict>& out);

// Static scene objects for the layout under a new root "Town" (returned). Solid boxes get a
// BoxCollider and no body; the ground is one triangle mesh. The plazas' walkable ground is baked
// by the levels (GameplayContent.h), so a load builds the navmesh of one plaza only.
engine::SceneObject& BuildTown(engine::Scene& scene, const TownLayout& layout);

#pragma once
// What the navigation sources share: the world's record of each surface as baked, and the mesh
// limits both the set-up and the tile builds must agree on. Not for game code.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/Handle.h"
#include "platform/Navigation.h"

struct dtCrowdAgent;

namespace engine {

constexpr unsigned short kWalkFlag = 1;  // the default query filter rejects polygons without flags
constexpr int kMaxTiles = 2048;          // 11 bits of the poly ref: 64 km^2 of 32 m tiles
constexpr int kMaxPolysPerTile = 2048;   // 11 bits; leaves the 10 salt bits Detour needs

struct NavWorld::Obstacle {
    std::vector<float> outline;  // x, (unused), z triples, convex
    float yMin, yMax;
    float minX, minZ, maxX, maxZ;
};

struct NavWorld::SurfaceEntry {
    Handle<NavSurface> surface;
    std::vector<float> verts;  // world space, nine floats a triangle
    std::vector<unsigned char> areas;
    std::vector<unsigned> walkable;  // offsets into verts of the walkable triangles, for heights
    std::vector<Obstacle> obstacles;
    bool hasBounds = false;
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    bool stale = true;  // geometry or placement changed since the last bake
};

// What a crowd step may change of one slot, timers apart, as bit patterns: equal means unchanged
// to the bit, and the comparison is one sweep of words.
struct NavWorld::RestRecord {
    RestRecord() = default;
    explicit RestRecord(const dtCrowdAgent& agent);
    bool active() const { return words[0] != 0; }
    std::array<std::uint32_t, 35> words{};
    bool operator==(const RestRecord&) const = default;
};

}  // namespace engine

#pragma once
// Where people walk in town: the pavements round every block, worked out from the road graph, and
// the zebra crossings near the junctions that join one block's pavement to the next.
//
// Each block of the road graph (a face of it, the outside of the ring road included) is bounded by
// one closed pavement loop: the walk line a fixed distance from the centre lines, clear of the
// street props and of the building line, its corners rounded so a walker's sideways offset never
// folds back on itself. Walking a loop forwards keeps the block on the right. A crossing runs
// straight over a road a few metres out of a junction, from one loop to the other.
//
// Index
//   WalkLoop, Crossing, WalkNetwork   the network as data
//   LoopPose, Sample                  a place on a loop
//   BuildWalkNetwork, GameWalkways    from a town layout; the game town's, made once
#include <vector>

#include "platform/Math.h"

struct TownLayout;

struct WalkLoop {
    std::vector<engine::Vector3> points;   // closed: the last point joins the first; y the ground there
    std::vector<float> at;                 // distance along the loop of each point
    std::vector<engine::Vector3> outward;  // unit, horizontal, away from the road
    float length = 0;
    std::vector<int> crossings;  // ids of the crossings that start on this loop, by their entry's distance
};

struct Crossing {
    int edge = -1;                   // the road crossed
    int node = -1;                   // the junction it is near
    float along = 0;                 // of its centre line, metres from the edge's from-node
    engine::Vector3 center;          // on the road's centre line, ground level
    engine::Vector3 across;          // unit, horizontal, from side 0 to side 1
    float roadHalfWidth = 6;         // the roadway part: |offset along across| below this
    float halfWidth = 1.5f;          // of the striped band, along the road
    int loop[2] = {-1, -1};          // the loops at either end
    float entry[2] = {0, 0};         // where on them (distance along)
    engine::Vector3 kerb[2];         // the walk-line points at either end
    float length = 0;                // between them
};

struct WalkNetwork {
    float walkOffset = 9.0f;   // of the loops' walk line from the centre lines
    float halfBand = 0.5f;     // walkers keep within this of the walk line, either side
    std::vector<WalkLoop> loops;
    std::vector<Crossing> crossings;
};

struct LoopPose {
    engine::Vector3 point;    // on the walk line
    engine::Vector3 forward;  // unit, horizontal, the loop's direction
    engine::Vector3 outward;  // unit, horizontal, away from the road
};

// The pose at distance s along a loop (wrapped into [0, length)). segment is a hint: the index of
// the segment last used, kept by the caller, so a walker's lookups cost nothing as it moves on.
LoopPose Sample(const WalkLoop& loop, float s, int& segment);

WalkNetwork BuildWalkNetwork(const TownLayout& town);
const WalkNetwork& GameWalkways();  // of GameTown(), built on first use

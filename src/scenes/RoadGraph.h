#pragma once
// The town's roads as a graph a driver can plan over: nodes at junctions and bend points, edges
// along the centre line, traffic on the right. A route is planned from a pose (position and
// heading, so it starts the way the bus faces) to a point near a road, and comes back as a dense
// lane path: the centre line offset to the right-hand lane, with corners rounded to radii a bus
// can steer.
//
// Index
//   RoadEdge, RoadPoint, Route   value types
//   RoadGraph                    building, nearest-point queries, route planning
//   LanePath                     centre line -> right-hand lane with rounded corners
#include <vector>

#include "platform/Math.h"

struct RoadEdge {
    int from = -1, to = -1;
    std::vector<engine::Vector3> points;  // centre line, points.front() at node from, back() at node to
    float length = 0;
};

// A place on the centre line: edge, metres from its from-node, the point and how far the query was.
struct RoadPoint {
    int edge = -1;
    float along = 0;
    engine::Vector3 point;
    float distance = 0;
};

struct Route {
    bool found = false;
    std::vector<engine::Vector3> centre;  // centre line from the start's projection to the goal's
    std::vector<engine::Vector3> lane;    // the right-hand lane of it, dense (about 1 m apart), rounded
    std::vector<int> nodes;               // road nodes passed, in order
    float length = 0;                     // along the lane path, metres
};

struct LaneShape {
    float offset = 3.0f;        // lane centre from the road's centre line
    float turnRadiusRight = 10;  // at junctions, measured on the lane path
    float turnRadiusLeft = 14;
    float bendRadius = 40;       // gentle bends (turns under 60 degrees)
    float spacing = 1.0f;        // between lane path points
};

class RoadGraph {
public:
    float roadWidth = 12.0f;
    LaneShape lane;

    int AddNode(const engine::Vector3& position);
    // via: bend points between the two nodes, in order.
    int AddEdge(int from, int to, std::vector<engine::Vector3> via = {});

    const std::vector<engine::Vector3>& nodes() const { return nodes_; }
    const std::vector<RoadEdge>& edges() const { return edges_; }
    // The edges meeting at a node, in the order they were added.
    const std::vector<int>& EdgesAt(int node) const { return edgesAt_[static_cast<size_t>(node)]; }

    bool IsConnected() const;
    // Nearest point of the centre-line network (y ignored).
    RoadPoint Nearest(const engine::Vector3& point) const;
    // Horizontal distance from point to the nearer of the two lane centres of the nearest road.
    float DistanceToLane(const engine::Vector3& point) const;
    // Horizontal distance from point to the centre line of the nearest road.
    float DistanceToRoad(const engine::Vector3& point) const { return Nearest(point).distance; }
    // Travel direction (unit, horizontal) at a place on an edge, from-node towards to-node.
    engine::Vector3 Tangent(int edge, float along) const;
    engine::Vector3 PointAt(int edge, float along) const;

    // Shortest drive along the roads from a pose to goal, starting the way headingDeg faces along
    // the road under the start and never turning round at a junction (going round a block is how
    // a bus turns). Not found when either end is farther than maxSnap from a road.
    Route Plan(const engine::Vector3& start, float headingDeg, const engine::Vector3& goal, float maxSnap = 20) const;

private:
    std::vector<engine::Vector3> nodes_;
    std::vector<RoadEdge> edges_;
    std::vector<std::vector<int>> edgesAt_;  // per node: planning asks at every junction it passes
};

// Right-hand lane of a centre line: offset to the right of the direction of travel, corners
// joined at the offset lines' crossing and then rounded, resampled at shape.spacing.
std::vector<engine::Vector3> LanePath(const std::vector<engine::Vector3>& centre, const LaneShape& shape);

// Yaw in degrees of a horizontal direction (0 along +Z, 90 along +X).
float HeadingOf(const engine::Vector3& direction);
engine::Vector3 HeadingVector(float headingDeg);

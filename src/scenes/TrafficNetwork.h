#pragma once
// The lanes traffic drives, made from the town's road graph: every road gets one lane each way
// (right-hand traffic, on RoadGraph's lane offset), cut short of the junctions at its ends, and
// every junction gets a connector from each lane arriving to each lane leaving by another road
// (turning round only at a dead end). Lanes and connectors are both links: a vehicle is always a
// distance along one link.
//
// Connectors of one junction that cross or come within a vehicle's width of each other, or share
// a lane, are in conflict: two vehicles never hold conflicting connectors at once. The main
// junctions (four-way, never two neighbours) have traffic lights; each lane arriving there is an approach with a stop line at its
// end, and the approaches along one axis share a phase.
//
// Index
//   TrafficLink, TrafficJunction, TrafficApproach   the network as data
//   LightTiming, LightColor                        the lights' cycle
//   TrafficNetwork                                 building, sampling, light state
#include <cstdint>
#include <vector>

#include "platform/Math.h"

class RoadGraph;

struct TrafficLink {
    bool connector = false;
    int edge = -1;          // lanes: the road
    bool reversed = false;  // lanes: runs from the road's to-node to its from-node
    int junction = -1;      // lanes: the junction at their end; connectors: their own
    int source = -1, target = -1;  // connectors: the lanes in and out
    int local = -1;         // connectors: index among their junction's connectors
    int approach = -1;      // lanes ending at a lit junction
    int opposite = -1;      // lanes: the other direction of the same road
    std::vector<engine::Vector3> points;
    std::vector<float> along;  // metres from the first point, per point
    float length = 0;
    float speedLimit = 1e9f;   // m/s for the link's tightest curve
    float turnDeg = 0;         // connectors: heading change, positive to the right
    std::vector<int> next;     // lanes: their connectors; connectors: their target lane
};

struct TrafficJunction {
    int node = -1;
    engine::Vector3 position;
    bool lit = false;
    float offsetSeconds = 0;       // of its light cycle, so neighbours do not switch together
    std::vector<int> connectors;   // links
    std::vector<std::uint8_t> conflict;  // connectors.size() squared, by local index

    bool Conflict(int localA, int localB) const
    {
        return conflict[static_cast<size_t>(localA) * connectors.size() + static_cast<size_t>(localB)] != 0;
    }
};

struct TrafficApproach {
    int junction = -1;
    int lane = -1;
    int group = 0;  // 0: along Z, 1: along X
    engine::Vector3 stopPoint;  // lane centre at the stop line
    engine::Vector3 direction;  // of travel at the stop line
};

enum class LightColor { Red, Amber, Green };

struct LightTiming {
    float green = 10;
    float amber = 3;
    float allRed = 1;  // both axes red between phases, so the junction clears
    float Period() const { return 2 * (green + amber + allRed); }
};

struct NetworkShape {
    // Lanes stop this far from a junction's centre (the stop line): short of the zebra crossings,
    // which lie a few metres out of the junction, so a queue never stands on one.
    float junctionTrim = 15;
    float turnAccel = 2.0f;    // m/s^2 sideways allowed in a curve
    float unlitJunctionSpeed = 8;  // m/s through a junction without lights: drivers look first
    float conflictDistance = 4.0f;  // centre lines this close: a long bus swings its body wider on a turn
    // Junctions of this many roads or more get lights, but never two a block apart: a driver meets
    // lights at every other crossing, not at every one.
    int litMinRoads = 4;
    float laneSpacing = 6;     // between the two lanes' centres: how far out a pass swings
};

class TrafficNetwork {
public:
    TrafficNetwork() = default;
    explicit TrafficNetwork(const RoadGraph& roads, NetworkShape shape = {}, LightTiming timing = {});

    const std::vector<TrafficLink>& links() const { return links_; }
    const std::vector<TrafficJunction>& junctions() const { return junctions_; }
    const std::vector<TrafficApproach>& approaches() const { return approaches_; }
    const NetworkShape& shape() const { return shape_; }
    const LightTiming& timing() const { return timing_; }
    // The lane of a road in one direction (from-node to to-node unless reversed), or -1.
    int LaneOf(int edge, bool reversed) const;

    // Point and unit travel direction at s metres along a link (clamped to it). hint: a point
    // index to start the search from, updated; pass the same variable each frame for a vehicle
    // that moves forward.
    engine::Vector3 Sample(int link, float s, engine::Vector3* direction = nullptr, int* hint = nullptr) const;

    LightColor Light(int approach, double seconds) const;
    // Seconds until an approach's light next changes colour.
    float UntilChange(int approach, double seconds) const;

private:
    void BuildLanes(const RoadGraph& roads);
    void BuildJunctions(const RoadGraph& roads);
    int AddConnector(int junction, int from, int to, bool lit);

    NetworkShape shape_;
    LightTiming timing_;
    std::vector<TrafficLink> links_;
    std::vector<TrafficJunction> junctions_;
    std::vector<TrafficApproach> approaches_;
    std::vector<int> laneOfEdge;  // 2 per edge: forward, reversed
};

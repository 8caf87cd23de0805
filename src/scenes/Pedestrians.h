#pragma once
// The town's people: figures walking the pavement loops and crossing the roads at the zebras, all
// moved by this one behaviour in one pass a frame. They follow the walk lines kinematically (no
// navmesh, no crowd): a walker keeps to its side of the pavement, slows behind the one ahead,
// steps aside for people coming the other way, for the level's passengers standing at their stop
// and for the bus, and at a crossing waits at the kerb until no vehicle is on it or committed to
// a way over it and, at a junction with lights, until the traffic on the road is held at red.
// Everything comes from the seed and scaled time, so a run replays.
//
// Walkers far from the bus think (look at their neighbours, the bus and the road) and step only
// every few frames, and their figures glide between those steps: none of them ever jumps.
#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "scenes/Walkways.h"

namespace engine {
class Scene;
}
class TrafficManager;
class TrafficSim;

class Pedestrians : public engine::Behaviour {
public:
    enum class Stage : std::uint8_t { Walking, Crossing };

    std::uint64_t seed = 1;
    int count = 100;               // walkers, when levelCounts has no entry for the current level
    std::vector<int> levelCounts;  // by level number - 1, from the level records
    const WalkNetwork* network = nullptr;  // the game town's when left empty
    // Where people gather (the stops' squares): more walkers start near them, and near the bus.
    std::vector<engine::Vector3> busyPlaces;
    float nearDistance = 90;       // from the bus: within it a walker thinks every frame
    int farThinkEvery = 4;         // frames between two looks of a walker farther away

    void OnStart() override;
    void OnUpdate() override;

    // Fills the town with n walkers (replacing any), spread over the loops. OnStart calls it with
    // the count of the level being played.
    void Populate(int n);

    // Someone is on the roadway of that crossing, or stepping onto it: a driver must wait.
    bool CrossingOccupied(int crossing) const;

    int walkerCount() const { return static_cast<int>(walkers.size()); }
    // Where walker i is in the simulation (a far one's figure may still be gliding there).
    engine::Vector3 WalkerPosition(int i) const { return walkers[static_cast<size_t>(i)].position; }
    Stage WalkerStage(int i) const { return walkers[static_cast<size_t>(i)].stage; }
    const WalkNetwork& Network() const;

private:
    // Near the bus a walker steps every frame. Farther away it steps ahead every few frames, and
    // its figure glides to that place over the frames in between.
    enum class Step : std::uint8_t { Full, Ahead, Glide };

    struct Walker {
        engine::Handle<engine::SceneObject> body;
        Step step = Step::Full;
        int window = 0;  // glide frames still to go
        engine::Vector3 glideFrom, shown, goingTo;
        engine::Random rng;
        Stage stage = Stage::Walking;
        bool walking = false;     // what the figure's animator was last told
        bool holding = false;     // at a kerb, waiting for the road to clear
        // On a loop: distance along it, +1 forwards (block on the right) or -1, offset from the
        // walk line (+ away from the road), and the distance to the next crossing's entry.
        int loop = 0;
        float s = 0;
        int dir = 1;
        int segment = 0;
        float lat = 0, latGoal = 0, latPreferred = 0;
        float toCrossing = 0;     // metres on to the next crossing's entry
        int nextCrossing = -1, nextSide = 0;
        // On a crossing: which, from which end; u metres from that end's walk-line point towards
        // the other (uEnd where it steps back onto a loop), v along the road.
        int crossing = -1;
        int from = 0;
        float u = 0, v = 0, vGoal = 0, uEnd = 0;
        float speed = 0, cruise = 1.3f, speedGoal = 1.3f;
        engine::Vector3 position, heading{0, 0, 1};
    };

    struct BusBox {
        bool present = false;
        engine::Vector3 center, axisX, axisZ, velocity;
        float halfX = 0, halfZ = 0;
        float reach = 0;  // beyond this from the centre nothing can touch it
    };

    void Spawn(int n, std::uint64_t streamSeed);
    void ReadPassengers();
    float Busyness(const engine::Vector3& p) const;  // 1 away from every busy place
    void ReadBus(float dt);
    void BuildGrid();
    void Think(size_t index);
    void Move(Walker& w, float dt);
    void Locate(Walker& w) const;  // position and way from the walker's state
    void Show(Walker& w, const engine::Vector3& shown, float dt);
    void ShowGlide(Walker& w, float t);
    void NextCrossingAhead(Walker& w) const;
    // Nothing on the crossing's roadway or coming at it too soon, and the walk signal on where the
    // junction has lights (the traffic on the crossed road held at red for as long as it takes).
    bool RoadClear(int crossing, float crossingSeconds) const;
    const TrafficSim* Traffic() const;
    void StartCrossing(Walker& w, int crossing, int from);
    void EndCrossing(Walker& w);

    std::vector<Walker> walkers;
    std::vector<std::uint16_t> onCrossing;  // per crossing: walkers on its roadway
    // A hashed grid of walker positions, rebuilt each frame into storage kept between frames.
    std::vector<int> gridHead, gridNext;
    std::vector<std::uint64_t> gridStamp;
    mutable const WalkNetwork* resolved = nullptr;  // network, or the game town's
    BusBox bus;
    std::vector<engine::Vector3> hotSpots;
    // The level's passengers (tag "Passenger"), found at the first frame, and where they stand
    // this frame with the circle round all of them: a walker outside it has none to avoid.
    std::vector<engine::Handle<engine::SceneObject>> passengers;
    std::vector<engine::Vector3> passengerAt;
    engine::Vector3 passengersCenter;
    float passengersReach = -1;
    engine::Handle<TrafficManager> traffic;
    mutable std::vector<int> crossingApproach;  // the traffic light over each crossing, or -1
    engine::Vector3 lastBusCenter;
    bool hadBus = false;
    std::uint64_t frameCount = 0;
};

// The zebra crossings on the roads (under a root "Crossings") and the walkers' manager (on a root
// "Pedestrians"), with the walker count of each level, by level number - 1.
void BuildPedestrians(engine::Scene& scene, const std::vector<int>& levelCounts);

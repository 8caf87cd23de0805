#pragma once
// The town's traffic in the gameplay scene: one behaviour drives every vehicle (a TrafficSim, one
// pass a frame in scaled time), copies their poses onto their scene objects, lights the traffic
// lights' lamps and shows "Red light!" on the HUD when the player's bus runs a red.
//
// Each vehicle is one scene object: a kinematic body with one box collider, tagged
// "CollideWithObject" so the bus's damage bar counts a knock against it, and a few boxes for its
// look (cars, vans and other buses each their own) with indicators that blink for turns and, all
// four, as hazard lights once the bus has run into it. The vehicles are made at the first frame,
// when the level, its cones and the bus's place are known; their number comes from the level's
// "traffic" field. Drivers wait at a junction while someone is on a zebra crossing of a road they
// would drive, and steer round the level's cones.
//
// Index
//   TrafficManager   the behaviour
//   TownTraffic      the game town's lane network (made once)
//   BuildTraffic     the manager, the lights' poles and the HUD notice, for the gameplay scene
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"
#include "scenes/TrafficSim.h"

class Pedestrians;
class Player;
struct GameContent;

class TrafficManager : public engine::Behaviour {
public:
    const TrafficNetwork* network = nullptr;
    std::vector<int> levelTraffic;  // vehicles per level, level 1 first
    int freeRideTraffic = 10;
    std::uint64_t seed = 1;
    float clearOfBus = 45;  // m: nobody starts this near the bus
    float noticeSeconds = 2.5f;
    engine::Handle<engine::SceneObject> notice;  // "Red light!"

    struct Lamps {
        engine::Handle<engine::MeshRenderer> red, amber, green;
    };
    std::vector<Lamps> lamps;  // per approach of the network

    // The lamps of one vehicle that change as it drives.
    struct VehicleLamps {
        engine::Handle<engine::MeshRenderer> left[2], right[2];  // indicators, front and rear
        engine::Handle<engine::MeshRenderer> tail[2];
        TrafficSignal shown = TrafficSignal::None;
        bool braking = false;
    };

    void OnUpdate() override;
    void Describe(nlohmann::ordered_json& out) const override;
    // Fills the town with n vehicles (replacing any), clear of the bus. The first frame calls it
    // with the count of the level being played.
    void Populate(int n);
    // A bus touched vehicle i (its body's trigger said so): it stops with its hazards on.
    void Rammed(int index);

    // None before the first frame.
    const TrafficSim* sim() const { return sim_.get(); }
    int vehicleCount() const { return sim_ ? static_cast<int>(sim_->vehicles().size()) : 0; }
    // The traffic's view of a bus, from its body.
    static RoadUser BusAsRoadUser(const Player& player);

private:
    int LevelCount() const;
    void PushPoses();
    void ShowLights(bool force);
    void ShowVehicleLamps(bool force);

    std::unique_ptr<TrafficSim> sim_;
    std::vector<engine::Handle<engine::SceneObject>> bodies;
    std::vector<VehicleLamps> vehicleLamps;
    engine::Handle<Pedestrians> walkers;  // whose crossings the traffic stops for
    std::vector<LightColor> shown;
    int redLightsSeen = 0;
    float noticeLeft = 0;
};

const TrafficNetwork& TownTraffic();

// The "Traffic" root with its manager, a light pole at every approach of the lit junctions, and
// the notice on the HUD ("Canvas/GamePlay" must exist: build the screens first).
TrafficManager& BuildTraffic(engine::Scene& scene, const TrafficNetwork& network, std::vector<int> levelTraffic);
// The levels' "traffic" counts, level 1 first (none without content).
std::vector<int> TrafficPerLevel(const GameContent* content);

// Buses and levels of the gameplay scene, built from their records.
//
// Index
//   --- Buses ---
//   --- Stops and passengers ---
//   --- Levels ---
#include "scenes/GameplayContent.h"

#include <algorithm>
#include <string>

#include "gameplay/BusController.h"
#include "gameplay/BusDoors.h"
#include "gameplay/BusLights.h"
#include "gameplay/BusImpacts.h"
#include "gameplay/BusRecovery.h"
#include "gameplay/Damage.h"
#include "gameplay/EngineSound.h"
#include "gameplay/Level.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Passenger.h"
#include "gameplay/Player.h"
#include "gameplay/StopSign.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/VehicleSettings.h"
#include "scenes/BusLook.h"
#include "scenes/BusStops.h"
#include "scenes/GameContent.h"
#include "scenes/MeshParts.h"
#include "scenes/PersonLook.h"
#include "scenes/Town.h"

using engine::Color;
using engine::MeshRenderer;
using engine::Primitive;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {

constexpr float kRoadHalf = 6.0f;
constexpr float kStopLength = 14.0f;        // along the road
constexpr float kStopHeight = 4.0f;
// The trigger is a slab across the road at the bay's front end, not the whole stop: reaching it
// holds the bus where it stands, so the bus stops with its nose at the sign and its body in the
// bay, instead of at the bay's mouth with its body still out on the road behind.
constexpr float kStopEntryDepth = 1.5f;
constexpr float kPassengerWalkSpeed = 4.0f; // m/s: brisk, so boarding takes seconds, not a minute
constexpr float kBoardingReach = 0.9f;


// --- Buses ---

// A hit on a building or the town's wall is a knock on it for the bus's damage bar: the box the
// bus's leading end ran into, within a little of where the hit happened.
void KnockOnTown(SceneObject& bus, float, const Vector3& direction)
{
    Damage* damage = bus.GetComponent<Damage>();
    const engine::Transform* body = bus.transform.Find("Body");
    const auto* hull = body ? body->object().GetComponent<engine::BoxCollider>() : nullptr;
    if (!damage || !hull) return;
    const Vector3 front = bus.transform.position() + direction * (hull->size.z * 0.5f + 0.3f);
    const TownLayout& town = GameTown();
    struct Group {
        const std::vector<TownBox>* boxes;
        const char* path;
        const char* name;
    };
    for (const Group& g : {Group{&town.buildings, "Town/Buildings", "Building"}, Group{&town.walls, "Town/Walls", "Wall"},
                           Group{&town.fixtures, "Town/Fixtures", "Fixture"}})
        for (size_t i = 0; i < g.boxes->size(); ++i)
            if ((*g.boxes)[i].FootprintDistance(front) < 1.5f)
                if (SceneObject* hit = bus.scene().Find(std::string(g.path) + "/" + g.name + std::to_string(i))) {
                    damage->Contact(*hit);
                    return;
                }
}

// The right-hand lane of the road nearest a point, on the side the point is, facing along it.
bool NearestLane(const Vector3& near, LanePose& pose)
{
    const RoadGraph& roads = GameTown().roads;
    const RoadPoint at = roads.Nearest(near);
    if (at.edge < 0) return false;
    const Vector3 along = roads.Tangent(at.edge, at.along);
    const Vector3 right{along.z, 0, -along.x};
    const float side = Vector3::Dot(near - at.point, right) >= 0 ? 1.0f : -1.0f;
    pose.position = at.point + right * (side * roads.lane.offset);
    pose.position.y = 0;
    pose.headingDeg = HeadingOf(along * side);
    return true;
}

void DrawArrow(engine::Scene& scene, SceneObject& arrow)
{
    // The cone stands along +Y; turned onto +Z so LookAt points its tip at the target, and flat,
    // so the camera behind and above the bus sees an arrowhead rather than the cone's round base.
    SceneObject& pointer = mesh_parts::AddPart(scene, arrow, "Pointer", {0, 0, 0.7f}, Quaternion::Euler(90, 0, 0));
    // A guide floating over the roof, not a thing in the world: it casts no shadow on the bus.
    for (engine::MeshRenderer* part : {&mesh_parts::AddMesh(pointer, Primitive::Cone, {1.4f, 1.6f, 0.3f}, Color::Hex(0x36d96b)),
                                       &mesh_parts::AddMesh(arrow, Primitive::Box, {0.5f, 0.25f, 1.2f}, Color::Hex(0x2bb858),
                                             {0, 0, -0.6f})}) {  // head, shaft
        part->unlit = true;
        part->castShadows = false;
    }
}

// --- Stops and passengers ---

SceneObject& BuildPassenger(engine::Scene& scene, SceneObject& group, const Plaza& plaza, int index, int count)
{
    SceneObject& p = mesh_parts::AddPart(scene, group, "Passenger" + std::to_string(index + 1), PassengerSpot(plaza, index, count),
                           Quaternion::Euler(0, plaza.heading + 180, 0));  // facing the road
    p.tag = "Passenger";
    p.AddComponent<engine::Animator>();
    auto& agent = p.AddComponent<engine::NavAgent>();
    agent.radius = 0.35f;
    agent.height = 1.8f;
    // Solid buses pass through triggers, so boarding is a trigger event and no passenger can
    // shove a bus. The volume is the person's reach, wider than the agent: a door marks the
    // boarding place a little out from the body, and whoever stands on it must touch the bus.
    auto& collider = p.AddComponent<engine::CapsuleCollider>(kBoardingReach, 1.8f, Vector3(0, 0.9f, 0));
    collider.isTrigger = true;
    auto& passenger = p.AddComponent<Passenger>();
    passenger.speed = kPassengerWalkSpeed;
    auto& door = p.AddComponent<engine::AudioSource>();
    door.clip = "door";
    door.volume = 0.8f;
    passenger.doorSound = &door;
    DrawPerson(scene, p, PassengerLook(index));
    return p;
}

SceneObject& BuildStop(engine::Scene& scene, SceneObject& level, const char* name, const Plaza& plaza, Color color,
                       bool shelter)
{
    const StopVolume v = StopVolumeOf(plaza);
    const Quaternion facing = Quaternion::Euler(0, plaza.heading, 0);
    // The shelter and sign stand on their own: the pickup's trigger goes when the bus gets there.
    SceneObject& furniture = scene.CreateObject(std::string(name) + "Stop", &level);
    furniture.transform.SetPositionAndRotation(v.center, facing);
    SceneObject& stop = scene.CreateObject(name, &level);
    stop.transform.SetPositionAndRotation(v.center, facing);
    stop.tag = name;
    stop.AddComponent<StopSign>().stopName = plaza.name;
    auto& trigger = stop.AddComponent<engine::BoxCollider>(Vector3(kStopEntryDepth, v.size.y, v.size.z),
                                                           Vector3(-(kStopLength - kStopEntryDepth) * 0.5f, 0, 0));
    trigger.isTrigger = true;
    DrawStop(scene, furniture, stop, {color, kStopLength, kRoadHalf, kStopHeight, shelter, plaza.name});
    return stop;
}

}  // namespace

SceneObject& BuildBus(engine::Scene& scene, SceneObject& parent, const engine::VehicleSettings& s, int number,
                      const Vector3& position, float headingDeg)
{
    SceneObject& root = scene.CreateObject("Bus" + std::to_string(number), &parent);
    root.transform.localPosition = position;
    root.transform.localRotation = Quaternion::Euler(0, headingDeg, 0);
    auto& body = root.AddComponent<engine::RigidBody>();
    body.mass = s.massKg;
    body.centerOfMass = s.centerOfMass;
    root.AddComponent<BusController>(s);

    SceneObject& hull = mesh_parts::AddPart(scene, root, "Body");
    hull.tag = "Player";
    hull.AddComponent<engine::BoxCollider>(s.chassisSize, Vector3(0, s.groundClearance + s.chassisSize.y * 0.5f, 0));
    BuildBusLook(scene, root, hull, s, number);

    mesh_parts::AddPart(scene, root, "FollowedObject", {0, 1.5f, 0});
    SceneObject& arrow = mesh_parts::AddPart(scene, root, "Arrow", {0, s.groundClearance + s.chassisSize.y + 1.8f, 0});
    arrow.AddComponent<LookAtBehaviour>();
    DrawArrow(scene, arrow);

    SceneObject& doors = mesh_parts::AddPart(scene, root, "Doors");
    for (size_t i = 0; i < s.doors.size(); ++i) {
        SceneObject& door = mesh_parts::AddPart(scene, doors, "Door" + std::to_string(i + 1), s.doors[i]);
        BuildDoorLeaves(scene, door, s);
    }

    // The controller moves every object named after a wheel under "Wheels" with its wheel, and the
    // front end draws the tyres from the controller's wheel poses. The parking bay reads the
    // front-left wheel and the rearmost right one by their tags.
    SceneObject& wheels = mesh_parts::AddPart(scene, root, "Wheels");
    int rearRight = -1;
    for (size_t i = 0; i < s.wheels.size(); ++i)
        if (s.wheels[i].position.x > 0 && (rearRight < 0 || s.wheels[i].position.z < s.wheels[rearRight].position.z))
            rearRight = static_cast<int>(i);
    for (size_t i = 0; i < s.wheels.size(); ++i) {
        const engine::WheelSettings& w = s.wheels[i];
        SceneObject& wheel = mesh_parts::AddPart(scene, wheels, w.name, w.position);
        wheel.AddComponent<engine::WheelCollider>(s.wheelRadius, s.wheelRadius * 0.6f);
        if (w.name == "FL") wheel.tag = "WheelFLCollider";
        else if (static_cast<int>(i) == rearRight) wheel.tag = "WheelRR2Collider";
    }

    SceneObject& crash = mesh_parts::AddPart(scene, root, "ImpactSound");
    auto& crashSound = crash.AddComponent<engine::AudioSource>();
    crashSound.clip = "crash";
    auto& impacts = root.AddComponent<BusImpacts>();
    impacts.sound = &crashSound;
    impacts.onImpact = KnockOnTown;
    SceneObject& engineNoise = mesh_parts::AddPart(scene, root, "EngineSound");
    auto& engineSource = engineNoise.AddComponent<engine::AudioSource>();
    engineSource.clip = "engine";
    engineSource.loop = true;
    engineSource.volume = 0.4f;
    root.AddComponent<EngineSound>().source = &engineSource;
    root.AddComponent<BusRecovery>().findLane = NearestLane;
    auto& doorSound = doors.AddComponent<engine::AudioSource>();
    doorSound.clip = "doors";
    root.AddComponent<BusDoors>().sound = &doorSound;
    auto& lights = root.AddComponent<BusLights>();
    SceneObject& cab = mesh_parts::AddPart(scene, root, "CabSounds");
    auto& horn = cab.AddComponent<engine::AudioSource>();
    horn.clip = "horn";
    lights.horn = &horn;
    SceneObject& relay = mesh_parts::AddPart(scene, cab, "Relay");
    auto& tick = relay.AddComponent<engine::AudioSource>();
    tick.clip = "indicator";
    lights.tick = &tick;

    root.AddComponent<Player>();
    root.SetActive(false);
    return root;
}

StopVolume StopVolumeOf(const Plaza& plaza)
{
    StopVolume v;
    v.center = plaza.ToWorld({0, kStopHeight * 0.5f, -kRoadHalf});
    v.size = {kStopLength, kStopHeight, 2 * kRoadHalf};
    v.heading = plaza.heading - 90;
    return v;
}

Vector3 PassengerSpot(const Plaza& plaza, int index, int count)
{
    constexpr int kPerRow = 4;
    const int row = index / kPerRow, col = index % kPerRow;
    const int inRow = std::min(kPerRow, count - row * kPerRow);
    const float x = (static_cast<float>(col) - (inRow - 1) * 0.5f) * 1.6f;
    return plaza.ToWorld({x, 0, 3.5f + row * 1.8f});
}

// --- Levels ---

SceneObject& BuildLevel(engine::Scene& scene, SceneObject& parent, const LevelRecord& record, const TownLayout& town,
                        int number)
{
    const Plaza& pickup = town.plazas[static_cast<size_t>(record.pickupPlaza)];
    const Plaza& destination = town.plazas[static_cast<size_t>(record.destinationPlaza)];

    SceneObject& root = scene.CreateObject("Level" + std::to_string(number), &parent);
    auto& level = root.AddComponent<Level>();
    level.LevelTime = record.LevelTime;

    SceneObject& spawn = scene.CreateObject("PlayerSpawningPoint", &root);
    spawn.transform.SetPositionAndRotation(record.spawnPosition, Quaternion::Euler(0, record.spawnHeading, 0));

    BuildStop(scene, root, "PickupPoint", pickup, Color::Hex(0x36d96b), true);
    BuildStop(scene, root, "Destination", destination, Color::Hex(0xf2a922), false);

    SceneObject& group = scene.CreateObject("Passengers", &root);
    for (int i = 0; i < record.passengers; ++i) BuildPassenger(scene, group, pickup, i, record.passengers);

    // The pickup plaza's walkable ground and the road in front of it, cut around its planters.
    SceneObject& walkway = scene.CreateObject("Walkway", &root);
    walkway.transform.SetPositionAndRotation(pickup.frontage, Quaternion::Euler(0, pickup.heading, 0));
    auto& nav = walkway.AddComponent<engine::NavSurface>();
    nav.AddWalkableBox(pickup.walkCenter, pickup.walkSize);
    for (const TownBox& obstacle : pickup.obstacles) nav.AddObstacleBox(pickup.ToLocal(obstacle.center), obstacle.size);

    root.SetActive(false);
    return root;
}

/*
 * Runs the town's traffic: a TrafficSim decides how vehicles move and what the lights show, and
 * TrafficManager mirrors that into scene objects. BuildTraffic sets up the manager, light poles
 * and notice; vehicles come from Populate, on the first update that finds a network. After that,
 * an update feeds the player's bus and the crossings to the simulation, steps it, then copies
 * poses and lamp states out. Knocks go the other way, from a TrafficBody through Rammed. Vehicles,
 * bodies and lamp records share one index, approaches and poles another, so those lists must keep
 * the same order.
 */
#include "scenes/Traffic.h"

#include <algorithm>
#include <string>

#include "core/GameManager.h"
#include "gameplay/Damage.h"
#include "gameplay/Player.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "scenes/GameContent.h"
#include "scenes/MeshParts.h"
#include "scenes/Pedestrians.h"
#include "scenes/Town.h"
#include "scenes/UiBuilder.h"

using engine::Color;
using engine::Primitive;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;
using mesh_parts::AddMesh;

// Index
//   --- Looks ---
//   --- The manager ---
//   --- Building ---

namespace {

constexpr float kPoleFromLane = 4.6f;  // lane centre to the pole: on the footway past the kerb

// --- Looks ---

const Color kPaints[] = {Color::Hex(0xb8322c), Color::Hex(0x2c5fa8), Color::Hex(0xe8e4da), Color::Hex(0x2b2b2e),
                         Color::Hex(0x8a9096), Color::Hex(0x2f7d4a), Color::Hex(0xd9a21e), Color::Hex(0x5a3d7a)};
const Color kGlass = Color::Hex(0x22303c);
const Color kTyre = Color::Hex(0x1a1a1a);
const Color kHeadlamp = Color::Hex(0xfff4c8);
const Color kTailLamp = Color::Hex(0x8c1414);
const Color kBrakeLamp = Color::Hex(0xff2a1e);
const Color kIndicatorOff = Color::Hex(0x5a4220);
const Color kIndicatorOn = Color::Hex(0xffa21a);

// Tells the manager when a bus's knock volume meets this vehicle: the same touch that counts the
// knock on the bus's damage bar.
class TrafficBody : public engine::Behaviour {
public:
    engine::Handle<TrafficManager> manager;
    // Zero-based place in the simulation's vehicle list; MakeVehicle sets it to number - 1, so the
    // vehicle numbered 1 carries 0.
    int index = -1;

    void OnTriggerEnter(engine::Collider& other) override
    {
        // The collider that touched may sit on a child of the bus, so the search climbs the
        // parents to the first object with a Damage component. Returning there reports one knock
        // per touch, and colliders with no Damage above them are ignored.
        for (const engine::Transform* t = &other.object().transform; t; t = t->parent())
            if (t->object().GetComponent<Damage>()) {
                if (TrafficManager* m = manager.Get()) m->Rammed(index);
                return;
            }
    }
};

// Uses the radius as the height of the wheel centre, so the tyres just reach the object's ground
// level. The 0.12 inset is less than half the 0.28 wheel width, which leaves 0.02 showing outside
// the body.
void Wheels(SceneObject& o, const TrafficVehicle& v, float radius, float axle)
{
    for (int side = -1; side <= 1; side += 2)
        for (int end = -1; end <= 1; end += 2)
            AddMesh(o, Primitive::Box, {0.28f, radius * 2, radius * 2}, kTyre,
                    {side * (v.width * 0.5f - 0.12f), radius, end * axle});
}

void Lamps(SceneObject& o, const TrafficVehicle& v, float height, TrafficManager::VehicleLamps& out)
{
    for (int side = -1; side <= 1; side += 2) {
        // Turns side -1 or 1 into array slot 0 or 1 for the tail lamps.
        const size_t k = side < 0 ? 0 : 1;
        auto& head = AddMesh(o, Primitive::Box, {0.32f, 0.16f, 0.06f}, kHeadlamp,
                             {side * (v.width * 0.5f - 0.3f), height, v.length * 0.5f + 0.02f});
        // Unlit lamps keep their colour at night. The headlamps are not stored in the record
        // because nothing changes them later; the tail lamps are, for ShowVehicleLamps.
        head.unlit = true;
        head.castShadows = false;
        auto& tail = AddMesh(o, Primitive::Box, {0.28f, 0.16f, 0.06f}, kTailLamp,
                             {side * (v.width * 0.5f - 0.25f), height, -v.length * 0.5f - 0.02f});
        tail.unlit = true;
        tail.castShadows = false;
        out.tail[k] = &tail;
        // Indicators at the corners, wrapping round them so they read from the side too. Local +X
        // is the vehicle's left (it faces +Z), so side -1 is its right.
        engine::Handle<engine::MeshRenderer>* slots = side > 0 ? out.left : out.right;
        for (int end = 0; end < 2; ++end) {
            // Slot 0 is the front corner, slot 1 the rear. With a half length of 2.0 the centre
            // lies at 1.92, and the 0.2 deep box ends at 2.02, just proud of the bodywork.
            const float z = (end == 0 ? 1 : -1) * (v.length * 0.5f - 0.08f);
            auto& blinker = AddMesh(o, Primitive::Box, {0.14f, 0.12f, 0.2f}, kIndicatorOff,
                                    {side * (v.width * 0.5f - 0.05f), height, z});
            blinker.castShadows = false;
            slots[end] = &blinker;
        }
    }
}

// Simple boxes, one object: far cheaper to move and draw than the player's bus.
void Look(SceneObject& o, const TrafficVehicle& v, engine::Random& paint, TrafficManager::VehicleLamps& lamps)
{
    // Drawn before the switch, so each vehicle takes one draw whatever its kind, and its colour
    // depends on its place in the order and not on the kinds before it.
    const Color body = kPaints[paint.Index(static_cast<int>(std::size(kPaints)))];
    switch (v.kind) {
    case TrafficKind::Car: {
        AddMesh(o, Primitive::Box, {v.width, 0.7f, v.length}, body, {0, 0.65f, 0});
        AddMesh(o, Primitive::Box, {v.width - 0.16f, 0.5f, v.length * 0.5f}, kGlass, {0, 1.2f, -0.2f});
        AddMesh(o, Primitive::Box, {v.width - 0.12f, 0.06f, v.length * 0.46f}, body, {0, 1.46f, -0.2f});
        Wheels(o, v, 0.32f, v.length * 0.32f);
        Lamps(o, v, 0.75f, lamps);
        break;
    }
    case TrafficKind::Van: {
        // The load box stops 0.9 short of the front and the lower bonnet fills exactly that gap.
        // The windscreen sits against the box's front face, above the bonnet.
        AddMesh(o, Primitive::Box, {v.width, 1.85f, v.length - 0.9f}, body, {0, 1.35f, -0.45f});
        AddMesh(o, Primitive::Box, {v.width, 1.1f, 0.9f}, body, {0, 0.95f, v.length * 0.5f - 0.45f});
        AddMesh(o, Primitive::Box, {v.width - 0.1f, 0.6f, 0.06f}, kGlass, {0, 1.85f, v.length * 0.5f - 0.87f});
        Wheels(o, v, 0.36f, v.length * 0.33f);
        Lamps(o, v, 0.8f, lamps);
        break;
    }
    case TrafficKind::Bus: {
        // Town buses in the operator's two-tone livery, unlike any bus the player drives.
        AddMesh(o, Primitive::Box, {v.width, 2.3f, v.length}, Color::Hex(0xe6e2d6), {0, 1.55f, 0});
        // The skirt and the side glass are 0.02 and 0.04 wider than the shell, so their faces
        // never share a plane with it and flicker.
        AddMesh(o, Primitive::Box, {v.width + 0.02f, 0.55f, v.length + 0.02f}, body, {0, 0.65f, 0});
        AddMesh(o, Primitive::Box, {v.width + 0.04f, 0.85f, v.length - 1.4f}, kGlass, {0, 2.05f, -0.3f});
        AddMesh(o, Primitive::Box, {v.width - 0.1f, 1.0f, 0.06f}, kGlass, {0, 2.0f, v.length * 0.5f + 0.01f});
        Wheels(o, v, 0.5f, v.length * 0.34f);
        Lamps(o, v, 0.9f, lamps);
        break;
    }
    }
}

const char* KindName(TrafficKind kind)
{
    switch (kind) {
    case TrafficKind::Car: return "Car";
    case TrafficKind::Van: return "Van";
    case TrafficKind::Bus: return "Bus";
    }
    // Reached just for a value outside the enum; the result goes into object names.
    return "Vehicle";
}

// Builds one vehicle at its simulated pose and fills the caller's lamp record. The number counts
// from 1 for the object's name, while the simulation counts from 0.
SceneObject& MakeVehicle(engine::Scene& scene, TrafficManager& manager, const TrafficVehicle& v, int number,
                         engine::Random& paint, TrafficManager::VehicleLamps& lamps)
{
    SceneObject& o = scene.CreateObject(std::string("Traffic") + KindName(v.kind) + std::to_string(number), &manager.object());
    o.tag = Damage::kKnockTag;
    o.transform.SetPositionAndRotation(v.position, Quaternion::LookRotation(v.forward));
    Look(o, v, paint, lamps);
    constexpr float kClearance = 0.25f;
    // Lifts the underside of the box off the road while keeping its top at the vehicle's height:
    // at height 1.5 the box is 1.25 tall, centred at 0.875, and spans 0.25 to 1.5.
    o.AddComponent<engine::BoxCollider>(Vector3(v.width, v.height - kClearance, v.length),
                                        Vector3(0, kClearance + (v.height - kClearance) * 0.5f, 0));
    auto& body = o.AddComponent<engine::RigidBody>();
    body.mass = v.kind == TrafficKind::Bus ? 11000.0f : v.kind == TrafficKind::Van ? 2500.0f : 1300.0f;
    body.useGravity = false;
    // The simulation owns the motion and PushPoses writes it, so forces and gravity must not move
    // the body as well.
    body.SetKinematic(true);
    auto& touch = o.AddComponent<TrafficBody>();
    touch.manager = &manager;
    touch.index = number - 1;
    return o;
}

}  // namespace

// --- The manager ---

RoadUser TrafficManager::BusAsRoadUser(const Player& player)
{
    RoadUser user;
    const engine::Transform& t = player.object().transform;
    user.present = player.object().activeInHierarchy();
    user.position = t.position();
    user.forward = t.forward();
    if (const engine::RigidBody* body = player.ThisRigidBody.Get()) user.velocity = body->velocity();
    if (const engine::Transform* hull = t.Find("Body"))
        if (const auto* box = hull->object().GetComponent<engine::BoxCollider>()) {
            user.halfLength = box->size.z * 0.5f;
            user.halfWidth = box->size.x * 0.5f;
        }
    return user;
}

// Levels count from 1, so level 3 reads entry 2. Free ride, level 0 and levels past the end of the
// list fall back to freeRideTraffic.
int TrafficManager::LevelCount() const
{
    const GameManager& gm = GameManager::Instance();
    if (gm.GameMode != GAME_MODE::FREE_RIDE && gm.currentLevel >= 1 &&
        gm.currentLevel <= static_cast<int>(levelTraffic.size()))
        return levelTraffic[static_cast<size_t>(gm.currentLevel - 1)];
    return freeRideTraffic;
}

// Replaces whatever traffic exists with a fresh simulation and matching bodies. Without a network
// it returns before touching anything, so sim_ stays empty and OnUpdate tries again next frame.
void TrafficManager::Populate(int n)
{
    if (!network) return;
    engine::Scene& s = scene();
    for (const engine::Handle<SceneObject>& body : bodies)
        if (SceneObject* o = body.Get()) s.Destroy(*o);
    bodies.clear();
    const int level = GameManager::Instance().currentLevel;
    // Each level its own traffic, the same on every run of it.
    sim_ = std::make_unique<TrafficSim>(*network, seed * 1000003ull + static_cast<std::uint64_t>(level));
    // The level's cones, before anyone is placed: nobody starts among them.
    std::vector<Vector3> cones;
    for (const SceneObject* cone : s.FindAllWithTag("Hurdle")) cones.push_back(cone->transform.position());
    sim_->SetObstacles(cones);
    std::vector<Vector3> keepClear;
    if (const Player* player = GameManager::player.Get()) keepClear.push_back(player->object().transform.position());
    sim_->Spawn(n, keepClear, clearOfBus);
    walkers = s.FindFirst<Pedestrians>();
    if (const Pedestrians* people = walkers.Get())
        for (const Crossing& c : people->Network().crossings)
            sim_->AddCrossing(c.node, c.edge, CrossingZone{c.center, c.across, c.roadHalfWidth, c.halfWidth});

    // A generator of its own, so choosing colours draws nothing from the simulation's random
    // numbers. The level is not part of its seed.
    engine::Random paint(seed + 77);
    // Sized before the loop, because MakeVehicle writes into each record by reference.
    vehicleLamps.assign(sim_->vehicles().size(), {});
    for (size_t i = 0; i < sim_->vehicles().size(); ++i)
        bodies.emplace_back(&MakeVehicle(s, *this, sim_->vehicles()[i], static_cast<int>(i) + 1, paint, vehicleLamps[i]));
    // The starting value is a placeholder; the forced pass below paints the real colours whatever
    // is stored here.
    shown.assign(network->approaches().size(), LightColor::Red);
    // OnUpdate shows the notice on any difference between the two counts, so a figure left from an
    // earlier simulation could raise it wrongly.
    redLightsSeen = 0;
    ShowLights(true);
    ShowVehicleLamps(true);
}

// Needs a live simulation. Pairs body and vehicle by index and skips bodies that have since been
// destroyed.
void TrafficManager::PushPoses()
{
    const auto& vehicles = sim_->vehicles();
    for (size_t i = 0; i < vehicles.size() && i < bodies.size(); ++i)
        if (SceneObject* o = bodies[i].Get())
            o->transform.SetPositionAndRotation(vehicles[i].position, Quaternion::LookRotation(vehicles[i].forward));
}

void TrafficManager::Rammed(int index)
{
    if (sim_) sim_->Hit(index);
}

// Repaints lamps whose state changed since the last pass; force repaints them all, which new
// vehicles need because their records hold no painted state yet.
void TrafficManager::ShowVehicleLamps(bool force)
{
    auto paint = [](const engine::Handle<engine::MeshRenderer>& lamp, bool on) {
        if (engine::MeshRenderer* r = lamp.Get()) {
            r->color = on ? kIndicatorOn : kIndicatorOff;
            // An indicator that is off goes back to being shaded by the scene, so it does not glow
            // at night.
            r->unlit = on;
        }
    };
    const auto& vehicles = sim_->vehicles();
    for (size_t i = 0; i < vehicleLamps.size() && i < vehicles.size(); ++i) {
        VehicleLamps& l = vehicleLamps[i];
        const TrafficSignal signal = sim_->Signal(static_cast<int>(i));
        if (force || signal != l.shown) {
            l.shown = signal;
            // Hazard counts as both sides, so going from Left to Hazard keeps the left pair lit
            // and lights the right pair too.
            const bool left = signal == TrafficSignal::Left || signal == TrafficSignal::Hazard;
            const bool right = signal == TrafficSignal::Right || signal == TrafficSignal::Hazard;
            for (int end = 0; end < 2; ++end) {
                paint(l.left[end], left);
                paint(l.right[end], right);
            }
        }
        // Brake lights while slowing hard or standing: a queue reads at a glance, day or night.
        const bool braking = vehicles[i].accel < -1.0f || vehicles[i].speed < 0.3f;
        if (force || braking != l.braking) {
            l.braking = braking;
            for (const auto& tail : l.tail)
                if (engine::MeshRenderer* r = tail.Get()) r->color = braking ? kBrakeLamp : kTailLamp;
        }
    }
}

// Index a means the same approach in lamps, shown and the simulation, which holds because
// BuildLightPoles adds one entry per approach in network order.
void TrafficManager::ShowLights(bool force)
{
    struct Shade {
        Color lit, dark;
    };
    static const Shade kRed{Color::Hex(0xff3020), Color::Hex(0x3a0c0a)};
    static const Shade kAmber{Color::Hex(0xffb020), Color::Hex(0x3a2a08)};
    static const Shade kGreen{Color::Hex(0x30ff60), Color::Hex(0x0a3214)};
    auto set = [](const engine::Handle<engine::MeshRenderer>& lamp, const Shade& shade, bool on) {
        if (engine::MeshRenderer* r = lamp.Get()) {
            r->color = on ? shade.lit : shade.dark;
            r->unlit = on;  // a lit lamp glows whatever the sun does
        }
    };
    for (size_t a = 0; a < lamps.size() && a < shown.size(); ++a) {
        const LightColor now = sim_->Light(static_cast<int>(a));
        // Unchanged lights are skipped, so most frames touch no renderer.
        if (!force && now == shown[a]) continue;
        shown[a] = now;
        set(lamps[a].red, kRed, now == LightColor::Red);
        set(lamps[a].amber, kAmber, now == LightColor::Amber);
        set(lamps[a].green, kGreen, now == LightColor::Green);
    }
}

void TrafficManager::OnUpdate()
{
    // Populating waits for the first update, when the fields BuildTraffic sets after adding the
    // component are in place.
    if (!sim_) Populate(LevelCount());
    if (!sim_) return;
    const float dt = engine::Time::delta;
    // With time stopped nothing moves, and the notice's countdown holds too.
    if (dt <= 0) return;
    RoadUser bus;
    if (const Player* player = GameManager::player.Get()) bus = BusAsRoadUser(*player);
    // The bus and the crossings go in before Step so that vehicles react to this frame's state;
    // poses and lamps are read after it.
    sim_->SetBus(bus);
    if (const Pedestrians* people = walkers.Get())
        for (int c = 0; c < static_cast<int>(people->Network().crossings.size()); ++c)
            sim_->SetCrossingOccupied(c, people->CrossingOccupied(c));
    sim_->Step(dt);
    PushPoses();
    ShowLights(false);
    ShowVehicleLamps(false);

    if (sim_->redLightsRun() != redLightsSeen) {
        redLightsSeen = sim_->redLightsRun();
        // Another red light while the notice is up restarts the full time. The countdown begins on
        // the next update, since it sits in the else branch.
        noticeLeft = noticeSeconds;
        if (SceneObject* n = notice.Get()) n->SetActive(true);
    } else if (noticeLeft > 0) {
        noticeLeft -= dt;
        if (noticeLeft <= 0)
            if (SceneObject* n = notice.Get()) n->SetActive(false);
    }
}

void TrafficManager::Describe(nlohmann::ordered_json& out) const
{
    out["vehicles"] = vehicleCount();
    // Reads zero until the first Populate has made a simulation.
    out["redLightsRun"] = sim_ ? sim_->redLightsRun() : 0;
}

// Built from the town's roads on the first call and kept until the program ends, so a manager can
// hold a pointer to it.
const TrafficNetwork& TownTraffic()
{
    static const TrafficNetwork network(GameTown().roads);
    return network;
}

// --- Building ---

namespace {

// Makes one pole per approach and hands its three lamps to the manager.
void BuildLightPoles(engine::Scene& scene, SceneObject& root, const TrafficNetwork& network, TrafficManager& manager)
{
    SceneObject& lights = scene.CreateObject("Lights", &root);
    for (size_t a = 0; a < network.approaches().size(); ++a) {
        const TrafficApproach& ap = network.approaches()[a];
        const Vector3 right{ap.direction.z, 0, -ap.direction.x};
        SceneObject& pole = scene.CreateObject("Light" + std::to_string(a + 1), &lights);
        // Local +Z towards the drivers it stops.
        pole.transform.SetPositionAndRotation(ap.stopPoint + right * kPoleFromLane, Quaternion::LookRotation(-ap.direction));
        AddMesh(pole, Primitive::Cylinder, {0.16f, 3.3f, 0.16f}, Color::Hex(0x3a3d40), {0, 1.65f, 0});
        AddMesh(pole, Primitive::Box, {0.42f, 1.15f, 0.3f}, Color::Hex(0x1e2022), {0, 3.75f, 0.05f});
        // Solid, as the street lamps are: a bus that mounts the kerb stops against it. A static
        // box taller than any chassis, so the wheel rays need not look at it.
        auto& solid = pole.AddComponent<engine::BoxCollider>(Vector3(0.3f, 4.3f, 0.3f), Vector3(0, 2.15f, 0));
        solid.carriesWheels = false;
        TrafficManager::Lamps lamps;
        const float heights[3] = {4.12f, 3.75f, 3.38f};
        // Lets the loop fill the three named handles from top to bottom, in the order of heights.
        // The pointers aim at the local record, which is copied into the manager once filled.
        engine::Handle<engine::MeshRenderer>* slots[3] = {&lamps.red, &lamps.amber, &lamps.green};
        for (int k = 0; k < 3; ++k) {
            // This dark grey lasts until Populate's forced ShowLights paints the true state.
            auto& lamp = AddMesh(pole, Primitive::Sphere, {0.28f, 0.28f, 0.28f}, Color::Hex(0x202020),
                                 {0, heights[k], 0.2f});
            lamp.castShadows = false;
            *slots[k] = &lamp;
        }
        manager.lamps.push_back(lamps);
    }
}

// Without the HUD there is no notice and the manager's handle stays empty, which OnUpdate checks
// for before using it.
void BuildNotice(engine::Scene& scene, TrafficManager& manager)
{
    using namespace ui_build;
    SceneObject* hud = scene.Find("Canvas/GamePlay");
    if (!hud) return;
    SceneObject& notice = MakeRect(*hud, "RedLightNotice", {0, -170}, {300, 60}, kTop);
    MakeImage(notice, "Background", {0, 0}, {300, 60}, palette::kDanger, kCenter, engine::Image::Shape::RoundedRectangle);
    auto& text = MakeText(notice, "Text", "Red light!", {0, 0}, {280, 50}, 32, palette::kText);
    text.bold = true;
    // Starts hidden; OnUpdate switches it on when the count of red lights run changes.
    notice.SetActive(false);
    manager.notice = &notice;
}

}  // namespace

// The manager keeps a pointer to the network, not a copy, so the network must outlive it. No
// vehicles exist yet when this returns.
TrafficManager& BuildTraffic(engine::Scene& scene, const TrafficNetwork& network, std::vector<int> levelTraffic)
{
    SceneObject& root = scene.CreateObject("Traffic");
    auto& manager = root.AddComponent<TrafficManager>();
    manager.network = &network;
    manager.levelTraffic = std::move(levelTraffic);
    BuildLightPoles(scene, root, network, manager);
    BuildNotice(scene, manager);
    return manager;
}

// Keeps the content's order, so the first record serves level 1. Null content gives an empty list,
// and LevelCount then uses freeRideTraffic throughout.
std::vector<int> TrafficPerLevel(const GameContent* content)
{
    std::vector<int> counts;
    if (content)
        for (const LevelRecord& level : content->levels) counts.push_back(level.traffic);
    return counts;
}

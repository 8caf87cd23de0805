// The gameplay scene under load: the largest level with its bus driving, every passenger walking,
// its street props and parking bay out, headless; /0 without fires, /100 with a hundred fires
// burning (copies of the damage bar's fire template, as a long run of knocks leaves them). The
// town's pedestrians and traffic are taken out (the bare world has no counterpart for them),
// except in GameplayFrame/0/1, which keeps the level's own and shows what they add.
//   GameplayFrame     median and 95th percentile of Engine::Step (target: median <= 100 us), with
//                     the counts of pedestrians and traffic vehicles that were about
//   EngineVersusBare  the same frames against the same bodies and agents in a bare Bullet world and
//                     dtCrowd stepped without the engine layer; engine / bare is the ratio of the
//                     medians (target <= 1.3; the fires are engine work, the bare world has none)
//   FiresAlone        a hundred fires in an empty scene: what the emitters cost on their own
//   SceneLoad         building the scene and its first frame, navmesh bake included (<= 150 ms); a
//                     level played again takes its plaza's tiles from the first bake, not measured
// GameplayFrame also prints the engine's per-pass table of its frames on stderr.
//
//   ./bench_gameplay_bench --benchmark_repetitions=1
//
// Index
//   --- The scene under load ---
//   --- The bare world ---
//   --- Benchmarks ---
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/GameManager.h"
#include "gameplay/GameController.h"
#include "gameplay/GamePlayUI.h"
#include "gameplay/Level.h"
#include "gameplay/Passenger.h"
#include "platform/Engine.h"
#include "platform/FrameProfile.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/PhysicsInternal.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/GameplayContent.h"
#include "scenes/Pedestrians.h"
#include "scenes/Traffic.h"
#include "scenes/StreetProps.h"
#include "scenes/Town.h"

using engine::Vector3;
using Clock = std::chrono::steady_clock;

namespace {

// Times single steps of a loaded mission, of a scene with fires alone and of a hand-built Bullet
// and Detour world, and reports medians. LoadMission has to run first: it makes the level active
// and collects the bus and walkers, and BareWorld then copies the colliders, bus and passengers
// out of that scene. Drive and TurnWalkersAround steer the engine's side before a frame's clock
// starts, while BareWorld::Step does its own steering and turning inside the timed call. Engine
// time is global, so the benchmarks reset it once they are done with an engine.
constexpr float kFrame = 1.0f / 60;
constexpr float kReverseEverySeconds = 4;  // forward, then back: the bus stays on its stretch of road
constexpr float kThrottle = 0.6f;

// Takes the samples by value because nth_element reorders them. It picks the element at index size
// / 2, so an even count gives the upper of the two middle values: {1, 2, 3, 4} gives 3. No samples
// give 0. The unit is the caller's; SceneLoad passes milliseconds.
double MedianMicros(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Returns a level number counted from one, while best is an index. The strict comparison keeps the
// earlier level on a tie: passenger counts of {4, 9, 9} leave best at 1 and return 2. With no
// levels the loop is skipped and 1 comes back, so content with at least one level has to be loaded
// before a caller indexes with the result.
int LargestLevel()
{
    const auto& levels = GameContent::Current()->levels;
    int best = 0;
    for (size_t i = 1; i < levels.size(); ++i)
        if (levels[i].passengers > levels[static_cast<size_t>(best)].passengers) best = static_cast<int>(i);
    return best + 1;
}

// Content that is already current is reused, so benchmarks run one after another share one load. A
// failure is printed here, and the callers skip their benchmark.
bool LoadContent()
{
    if (GameContent::Current()) return true;
    const std::string error = GameContent::Load();
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    return error.empty();
}

// Two ends of each passenger's beat: its standing place and the road in front of the plaza.
struct Beat {
    Vector3 a, b;
};
std::vector<Beat> Beats(const Plaza& plaza, int count)
{
    std::vector<Beat> beats;
    for (int i = 0; i < count; ++i) {
        const Vector3 spot = PassengerSpot(plaza, i, count);
        const Vector3 local = plaza.ToLocal(spot);
        // The far end keeps the spot's x and moves to z = -9 in the plaza's own frame, so the beat
        // runs straight across however the plaza is turned. A spot at local (3, 0, 2) gets its far
        // end at local (3, 0, -9), a walk of 11.
        beats.push_back({spot, plaza.ToWorld({local.x, 0, -9.0f})});
    }
    return beats;
}

// --- The scene under load ---

struct LoadedMission {
    // The bus and walker pointers below lead into this engine's scene and dangle once it is reset,
    // so read them before that. Moving the struct keeps them valid, because the engine itself
    // stays where it is on the heap.
    std::unique_ptr<engine::Engine> engine;
    engine::VehicleController* bus = nullptr;
    std::vector<engine::NavAgent*> walkers;
    std::vector<Beat> beats;
    // Entry i of walkers, beats and toB belongs together; true means that walker is on its way to
    // b.
    std::vector<bool> toB;
    double loadMs = 0;
};

// Copies of the fire template strewn around a point, the way knocks along a drive leave them.
void LightFires(engine::Scene& scene, const Vector3& around, int count)
{
    engine::SceneObject* fire = scene.Find("Effects/FireOnDamage");
    if (!fire) return;
    for (int i = 0; i < count; ++i) {
        const float angle = static_cast<float>(i) * 2.39996f;  // golden angle: an even spread
        // The index runs through 25 distances from 6 to 66: i = 24 gives 66 and i = 25 is back at
        // 6. The angle keeps turning meanwhile, so fires at one distance do not land on the same
        // spot.
        const float radius = 6.0f + static_cast<float>(i % 25) * 2.5f;
        const Vector3 at = around + Vector3(std::cos(angle) * radius, 0, std::sin(angle) * radius);
        scene.Clone(*fire, at, engine::Quaternion::Identity())->SetActive(true);
    }
}

// The mission is chosen between Start and the first Step, because that step is the one that
// activates the level. The load time runs from building the engine to the end of that step;
// closing the instructions, sending the walkers off and lighting fires come later and are not in
// it.
LoadedMission LoadMission(int fires = 0, bool townLife = false)
{
    LoadedMission m;
    const int levelNumber = LargestLevel();
    const auto start = Clock::now();
    m.engine = std::make_unique<engine::Engine>(MainBuildList());
    m.engine->Start(kGameplaySceneIndex);
    GameManager& gm = GameManager::Instance();
    gm.gameStatus = GAME_STATUS::GAME_PLAY;
    gm.GameMode = GAME_MODE::LEVELS;
    gm.currentLevel = levelNumber;
    gm.selectedVehicle = 1;
    // The entries are zeroed rather than removed, so the vector keeps its length.
    if (TrafficManager* traffic = m.engine->ActiveScene().FindFirst<TrafficManager>(); traffic && !townLife)
        traffic->levelTraffic.assign(traffic->levelTraffic.size(), 0);  // read when the first frame spawns them
    m.engine->Step(kFrame);  // the controller activates the level: its walkway is baked here
    m.loadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    engine::Scene& scene = m.engine->ActiveScene();
    // The instructions hold game time on the first HUD of a run: closed as a player would.
    if (GamePlayUI* hud = scene.FindFirst<GamePlayUI>())
        if (engine::SceneObject* panel = hud->insObj.Get(); panel && panel->activeInHierarchy())
            if (engine::Transform* ok = panel->transform.Find("OkButton"))
                if (auto* button = ok->object().GetComponent<engine::Button>()) button->Click();
    m.bus = scene.FindFirst<engine::VehicleController>();
    const LevelRecord& record = GameContent::Current()->levels[static_cast<size_t>(levelNumber - 1)];
    m.beats = Beats(GameTown().plazas[static_cast<size_t>(record.pickupPlaza)], record.passengers);
    for (Passenger* p : scene.FindAll<Passenger>()) {
        engine::NavAgent* agent = p->ThisAgent.Get();
        // The agent takes the passenger's own speed, and BareWorld gives its agents the same one,
        // so both crowds walk alike.
        agent->speed = p->speed;
        m.walkers.push_back(agent);
    }
    m.toB.assign(m.walkers.size(), true);
    for (size_t i = 0; i < m.walkers.size(); ++i) m.walkers[i]->SetDestination(m.beats[i].b);
    // The first-run instructions hold game time until they are closed, as a player closes them.
    if (engine::SceneObject* ok = scene.Find("Canvas/GamePlay/Instructions/OkButton"))
        if (auto* button = ok->GetComponent<engine::Button>()) button->Click();
    LightFires(scene, m.bus->transform().position(), fires);
    // The last step below also lets this change settle before a caller starts timing.
    if (Pedestrians* people = scene.FindFirst<Pedestrians>(); people && !townLife) people->Populate(0);
    m.engine->Step(kFrame);  // the fires' first frame starts them
    return m;
}

// The whole number of four-second spans gone by decides the direction: at 3.9 s it is 0, even, and
// the bus goes forward; at 5 s it is 1, odd, and the throttle is -0.6. BareWorld::Step uses the
// same rule, so both buses follow the same pattern.
void Drive(engine::VehicleController& bus, double now)
{
    engine::VehicleInput in;
    in.throttle = static_cast<int>(now / kReverseEverySeconds) % 2 == 0 ? kThrottle : -kThrottle;
    bus.SetProgrammaticInput(in);
}

// A walker without a path is taken to have arrived and is sent to its other end. The flag is
// flipped before the destination is read, so the new value names the end it now heads for.
void TurnWalkersAround(LoadedMission& m)
{
    for (size_t i = 0; i < m.walkers.size(); ++i) {
        engine::NavAgent& a = *m.walkers[i];
        if (a.hasPath()) continue;
        m.toB[i] = !m.toB[i];
        a.SetDestination(m.toB[i] ? m.beats[i].b : m.beats[i].a);
    }
}

// --- The bare world ---

// The same static colliders, bus and passenger volumes in a Bullet world of its own, and the same
// plaza in a one-tile navmesh with a dtCrowd, stepped the way the engine steps them.
class BareWorld {
public:
    // The collision world must exist before the three Add and Build steps put anything into it.
    // The scene is read during construction alone and no reference to it is kept. It has to
    // contain a VehicleController, which AddBus dereferences without a check.
    explicit BareWorld(engine::Scene& scene, const LevelRecord& record)
    {
        broadphase = std::make_unique<btDbvtBroadphase>();
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        // Bullet takes a gravity vector, so the engine's constant is negated to point down.
        world->setGravity(btVector3(0, -engine::kGravity, 0));
        AddStatics(scene);
        AddBus(scene);
        BuildCrowd(scene, record);
    }
    // Everything is taken out of the world while it is still alive, so the world holds no pointers
    // to objects that the members' own destruction frees afterwards. The crowd goes before the
    // navmesh it was set up on.
    ~BareWorld()
    {
        if (vehicle) world->removeAction(vehicle.get());
        for (auto& o : objects) world->removeCollisionObject(o.get());
        if (chassis) world->removeRigidBody(chassis.get());
        if (crowd) dtFreeCrowd(crowd);
        if (mesh) dtFreeNavMesh(mesh);
    }

    // Physics runs before the crowd, and the walkers' volumes are moved last, so the contacts
    // counted at the end come from where the volumes stood when the physics step ran. The walkers'
    // turning is part of the timed work here.
    void Step(float dt, double now)
    {
        const float engineForce = (static_cast<int>(now / kReverseEverySeconds) % 2 == 0 ? 1.0f : -1.0f) * 9000.0f;
        for (int w = 0; w < vehicle->getNumWheels(); ++w)
            if (driven[static_cast<size_t>(w)]) vehicle->applyEngineForce(engineForce, w);
        // Bullet saves up frame time until a fixed step is full, so a short frame may run no step
        // at all. One call runs at most 8 steps, and time beyond them is dropped.
        world->stepSimulation(dt, 8, engine::kDefaultFixedDelta);
        // A long frame is cut to the navigation's own limit before the crowd moves.
        crowd->update(std::min(dt, engine::NavWorld::kMaxStep), nullptr);
        for (size_t i = 0; i < walkers.size(); ++i) {
            const dtCrowdAgent* a = crowd->getAgent(walkers[i]);
            btTransform t = walkerVolumes[i]->getWorldTransform();
            // The agent's position is at its feet, while a capsule is placed by its centre: 0.9 is
            // half the height of 1.8 that BuildCrowd gives the agents.
            t.setOrigin(btVector3(a->npos[0], a->npos[1] + 0.9f, a->npos[2]));
            walkerVolumes[i]->setWorldTransform(t);
            const Vector3& goal = toB[i] ? beats[i].b : beats[i].a;
            const float target[3] = {goal.x, goal.y, goal.z};
            // Arrival is judged on the ground plane, leaving height out, and with squared lengths
            // to save a root: at 0.25 m the test is 0.0625 < 0.09, so the walker turns round.
            if (dtVdist2DSqr(a->npos, target) < 0.3f * 0.3f) {
                toB[i] = !toB[i];
                Request(static_cast<int>(i));
            }
        }
        // Trigger volumes: what the engine reads after every step.
        const int manifolds = dispatcher->getNumManifolds();
        for (int k = 0; k < manifolds; ++k) touching += dispatcher->getManifoldByIndexInternal(k)->getNumContacts();
    }
    // A running total over the frames. It is not reported; EngineVersusBare passes it to
    // DoNotOptimize so that the counting cannot be optimised away.
    int touching = 0;

private:
    // Bullet shapes are centred on their origin, so the collider's local centre is carried into
    // world space and becomes the position. The pose has no scale in it; for boxes, AddStatics
    // works the scale into the size.
    static btTransform PoseOf(const engine::Collider& c)
    {
        const engine::Transform& t = c.object().transform;
        const engine::Quaternion q = t.rotation();
        const Vector3 at = t.TransformPoint(c.center);
        return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(at.x, at.y, at.z));
    }
    btCollisionObject& AddObject(btCollisionShape* shape, const btTransform& pose, bool trigger)
    {
        // Takes ownership of the shape, which Bullet objects merely point to. The object goes on
        // the heap too, so the returned reference survives growth of the vector and can be kept in
        // walkerVolumes.
        shapes.emplace_back(shape);
        // Solid statics are bodies of mass 0, as in the engine: the wheels stand only on bodies.
        std::unique_ptr<btCollisionObject> o;
        if (trigger) o = std::make_unique<btCollisionObject>();
        else o = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, shape));
        o->setCollisionShape(shape);
        o->setWorldTransform(pose);
        // Contacts with a trigger are still found and counted, but they push nothing.
        if (trigger) o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world->addCollisionObject(o.get());
        objects.push_back(std::move(o));
        return *objects.back();
    }
    void AddStatics(engine::Scene& scene)
    {
        for (engine::Collider* c : scene.FindAll<engine::Collider>()) {
            // Colliders on a rigid body and wheel colliders are passed over, as they are not
            // static; AddBus builds the bus from its settings instead.
            if (c->attachedRigidbody() || dynamic_cast<engine::WheelCollider*>(c)) continue;
            if (auto* mc = dynamic_cast<engine::MeshCollider*>(c)) {
                auto tris = std::make_unique<btTriangleMesh>();
                // The bound leaves out an incomplete last triangle: with 7 indices the loop takes
                // those at 0 and 3 and stops at 6.
                for (size_t i = 0; i + 2 < mc->indices.size(); i += 3) {
                    auto v = [&](size_t k) {
                        const Vector3 p = mc->vertices[static_cast<size_t>(mc->indices[i + k])];
                        return btVector3(p.x, p.y, p.z);
                    };
                    tris->addTriangle(v(0), v(1), v(2));
                }
                AddObject(new btBvhTriangleMeshShape(tris.get(), true), PoseOf(*c), false);
                // The shape refers to this triangle data without copying it, so the data has to be
                // kept for as long as the shape is in use.
                meshes.push_back(std::move(tris));
            } else if (auto* box = dynamic_cast<engine::BoxCollider*>(c)) {
                // Bullet wants half extents, so a size of 4 at a scale of 2 becomes 4, not 8.
                const Vector3 s = engine::Vector3::Scale(box->size, c->object().transform.lossyScale()) * 0.5f;
                AddObject(new btBoxShape(btVector3(s.x, s.y, s.z)), PoseOf(*c), c->isTrigger);
            } else if (auto* cap = dynamic_cast<engine::CapsuleCollider*>(c)) {
                // Bullet's capsule height covers just the cylinder between the two round ends: a
                // total height of 1.8 with radius 0.35 leaves 1.1. Capsules are made triggers
                // whatever their own flag says, and they are the volumes that Step moves along
                // with the walkers.
                btCollisionObject& o =
                    AddObject(new btCapsuleShape(cap->radius, cap->height - 2 * cap->radius), PoseOf(*c), true);
                walkerVolumes.push_back(&o);
            }
        }
    }
    void AddBus(engine::Scene& scene)
    {
        engine::VehicleController& controller = *scene.FindFirst<engine::VehicleController>();
        const engine::VehicleSettings& s = controller.settings;
        const engine::Transform& t = controller.object().transform;
        // A Bullet body has its origin at its centre of mass. The body is therefore placed at this
        // point, and positions given from the vehicle's origin are shifted by it.
        const Vector3 com = s.centerOfMass;
        auto* compound = new btCompoundShape();
        shapes.emplace_back(compound);
        const Vector3 half = s.chassisSize * 0.5f;
        auto* box = new btBoxShape(btVector3(half.x, half.y, half.z));
        // A compound shape does not own its children, so the box needs an owner of its own.
        shapes.emplace_back(box);
        // The box's centre lies half its height above the ground clearance, measured from the
        // centre of mass: a clearance of 0.3, a half height of 1.2 and a centre of mass at 0.7 put
        // it at 0.8.
        compound->addChildShape(
            btTransform(btQuaternion::getIdentity(), btVector3(0, s.groundClearance + half.y - com.y, 0)), box);
        btVector3 inertia;
        compound->calculateLocalInertia(s.massKg, inertia);
        const engine::Quaternion q = t.rotation();
        const Vector3 at = t.TransformPoint(com);
        motion = std::make_unique<btDefaultMotionState>(
            btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(at.x, at.y, at.z)));
        chassis = std::make_unique<btRigidBody>(s.massKg, motion.get(), compound, inertia);
        // A body that Bullet puts to sleep would stop answering to the engine force, so the
        // chassis is kept awake.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        world->addRigidBody(chassis.get());

        raycaster = std::make_unique<engine::ChassisSkippingRaycaster>(world.get(), chassis.get());
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = s.suspensionStiffness;
        tuning.m_suspensionDamping = s.suspensionDamping;
        tuning.m_suspensionCompression = s.suspensionCompression;
        tuning.m_frictionSlip = s.frictionSlip;
        // This one setting is in centimetres in Bullet: a travel of 0.3 m becomes 30.
        tuning.m_maxSuspensionTravelCm = s.suspensionTravel * 100;
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
        // The right, up and forward axes are x, y and z.
        vehicle->setCoordinateSystem(0, 1, 2);
        for (const engine::WheelSettings& w : s.wheels) {
            // Bullet wants the top of the suspension, so the rest length is added to the wheel's
            // position. A wheel at height 0.5 with a rest length of 0.3 and a centre of mass at
            // 0.7 is attached at 0.1.
            const Vector3 c = w.position + Vector3(0, s.suspensionRestLength, 0) - com;
            btWheelInfo& info = vehicle->addWheel(btVector3(c.x, c.y, c.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                  s.suspensionRestLength, s.wheelRadius, tuning, w.steer);
            info.m_rollInfluence = s.rollInfluence;
            // Wheels are numbered in the order they are added, so this list can be read by wheel
            // number in Step.
            driven.push_back(w.drive);
        }
        // As an action the vehicle is updated inside each fixed physics step, not once a frame.
        world->addAction(vehicle.get());
    }
    // Recast turns the walkway into a polygon mesh in a fixed chain of stages, each using the
    // result of the one before, and Detour packs that mesh into a single tile on which the crowd
    // walks. The return values of the stages are not looked at, so a change to the settings can
    // end in an empty mesh without a message.
    void BuildCrowd(engine::Scene& scene, const LevelRecord& record)
    {
        const Plaza& plaza = GameTown().plazas[static_cast<size_t>(record.pickupPlaza)];
        beats = Beats(plaza, record.passengers);
        const engine::NavBuildSettings st;
        // The walkway's top face as two triangles, in world space.
        const Vector3 c = plaza.walkCenter, h = plaza.walkSize * 0.5f;
        const Vector3 corners[4] = {plaza.ToWorld({c.x - h.x, c.y + h.y, c.z - h.z}),
                                    plaza.ToWorld({c.x + h.x, c.y + h.y, c.z - h.z}),
                                    plaza.ToWorld({c.x + h.x, c.y + h.y, c.z + h.z}),
                                    plaza.ToWorld({c.x - h.x, c.y + h.y, c.z + h.z})};
        float verts[12];
        for (int i = 0; i < 4; ++i) {
            verts[i * 3] = corners[i].x;
            verts[i * 3 + 1] = corners[i].y;
            verts[i * 3 + 2] = corners[i].z;
        }
        int tris[6] = {0, 1, 2, 0, 2, 3};
        auto upward = [&](int* t) {  // Recast wants (v1 - v0) x (v2 - v0) pointing up
            float e0[3], e1[3], n[3];
            rcVsub(e0, &verts[t[1] * 3], &verts[t[0] * 3]);
            rcVsub(e1, &verts[t[2] * 3], &verts[t[0] * 3]);
            rcVcross(n, e0, e1);
            // Swapping two corners turns the triangle over. On an unturned plaza, corners 0, 1 and
            // 2 give a normal with negative y, so the first triangle becomes 0, 2, 1 and the
            // second 0, 3, 2. Left facing down, they would fail the slope test and nothing would
            // be walkable.
            if (n[1] < 0) std::swap(t[1], t[2]);
        };
        upward(tris);
        upward(tris + 3);

        rcConfig cfg{};
        cfg.cs = st.cellSize;
        cfg.ch = st.cellHeight;
        cfg.walkableSlopeAngle = st.agentMaxSlopeDeg;
        // Recast counts in whole cells. Height and radius are rounded up and climb is rounded
        // down, so rounding never lets an agent through where it does not fit: a radius of 0.35
        // with cells of 0.2 is 1.75 and becomes 2.
        cfg.walkableHeight = static_cast<int>(std::ceil(st.agentHeight / cfg.ch));
        cfg.walkableClimb = static_cast<int>(std::floor(st.agentMaxClimb / cfg.ch));
        cfg.walkableRadius = static_cast<int>(std::ceil(st.agentRadius / cfg.cs));
        cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
        cfg.maxSimplificationError = 1.3f;
        cfg.minRegionArea = 64;
        cfg.mergeRegionArea = 400;
        // Six is the most corners Detour accepts for a polygon.
        cfg.maxVertsPerPoly = 6;
        cfg.detailSampleDist = cfg.cs * 6;
        cfg.detailSampleMaxError = cfg.ch;
        rcCalcBounds(verts, 4, cfg.bmin, cfg.bmax);
        // The walkway is flat, so its bounds have no height of their own. They are widened up and
        // down before the heightfield is made from them, with room for an agent standing on top.
        cfg.bmin[1] -= 1;
        cfg.bmax[1] += st.agentHeight + 1;
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

        rcContext ctx(false);
        rcHeightfield* solid = rcAllocHeightfield();
        rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
        // Zero marks a triangle as not walkable; the next call changes the entries whose slope is
        // gentle enough.
        unsigned char areas[2] = {0, 0};
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, 4, tris, 2, areas);
        rcRasterizeTriangles(&ctx, verts, 4, tris, areas, 2, *solid, cfg.walkableClimb);
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
        rcFreeHeightField(solid);
        // Pulls the walkable area in by the agent's radius, because Detour moves agents as points
        // and their bodies would otherwise hang over the edge.
        rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
        for (const TownBox& o : plaza.obstacles) {
            const engine::Quaternion q = engine::Quaternion::Euler(0, o.heading, 0);
            float outline[12];
            const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
            for (int i = 0; i < 4; ++i) {
                // Obstacles are cut out after the erosion, so they get no margin from it and their
                // outline is widened by the agent's radius here. A box 2 wide with a radius of
                // 0.35 reaches 1.35 to each side of its centre.
                const Vector3 p = o.center + q * Vector3(sx[i] * (o.size.x * 0.5f + st.agentRadius), 0,
                                                         sz[i] * (o.size.z * 0.5f + st.agentRadius));
                outline[i * 3] = p.x;
                // The outline is used in plan alone; the height range is given separately in the
                // call below.
                outline[i * 3 + 1] = 0;
                outline[i * 3 + 2] = p.z;
            }
            rcMarkConvexPolyArea(&ctx, outline, 4, -1, o.center.y + o.size.y * 0.5f, RC_NULL_AREA, *chf);
        }
        // The regions are grown from this distance field, so it has to be built first.
        rcBuildDistanceField(&ctx, *chf);
        rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
        rcContourSet* cset = rcAllocContourSet();
        rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
        rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
        rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
        // Recast leaves the flags at zero, and Detour's default filter passes over polygons
        // without a flag, so no path would be found.
        for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;

        dtNavMeshCreateParams params{};
        params.verts = pmesh->verts;
        params.vertCount = pmesh->nverts;
        params.polys = pmesh->polys;
        params.polyAreas = pmesh->areas;
        params.polyFlags = pmesh->flags;
        params.polyCount = pmesh->npolys;
        params.nvp = pmesh->nvp;
        params.detailMeshes = dmesh->meshes;
        params.detailVerts = dmesh->verts;
        params.detailVertsCount = dmesh->nverts;
        params.detailTris = dmesh->tris;
        params.detailTriCount = dmesh->ntris;
        // Detour takes these three in world units, unlike the cell counts in cfg.
        params.walkableHeight = st.agentHeight;
        params.walkableRadius = st.agentRadius;
        params.walkableClimb = st.agentMaxClimb;
        rcVcopy(params.bmin, pmesh->bmin);
        rcVcopy(params.bmax, pmesh->bmax);
        params.cs = cfg.cs;
        params.ch = cfg.ch;
        params.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        dtCreateNavMeshData(&params, &data, &size);
        mesh = dtAllocNavMesh();
        // The flag hands the data over to the navmesh, which frees it along with the tile. The
        // Recast stages can be freed right after, since the tile data is a copy of what it needs.
        mesh->init(data, size, DT_TILE_FREE_DATA);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);

        crowd = dtAllocCrowd();
        // Room for just these walkers, as a program of its own would size its crowd.
        const int slots = std::max(1, static_cast<int>(scene.FindAll<Passenger>().size()));
        crowd->init(slots, engine::NavWorld::kMaxAgentRadius, mesh);
        // The settings are copied, changed and written back to slot 0, which is the one the agents
        // use because their zeroed parameters leave the avoidance type at 0.
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 7;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 2;  // the engine's sampling and neighbour range
        crowd->setObstacleAvoidanceParams(0, &avoid);
        for (Passenger* p : scene.FindAll<Passenger>()) {
            dtCrowdAgentParams ap{};
            ap.radius = 0.35f;
            ap.height = 1.8f;
            ap.maxAcceleration = 8;
            ap.maxSpeed = p->speed;
            // Both ranges scale with the radius: 0.35 gives 2.8 for neighbours and 10.5 for
            // straightening the path.
            ap.collisionQueryRange = ap.radius * 8;
            ap.pathOptimizationRange = ap.radius * 30;
            ap.separationWeight = 2;
            ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                             DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
            const Vector3 at = p->transform().position();
            const float pos[3] = {at.x, at.y, at.z};
            // The crowd's own index is kept, as later calls name an agent by it. Step pairs walker
            // i with volume i and beat i, so neither of those lists may be shorter than this one.
            walkers.push_back(crowd->addAgent(pos, &ap));
        }
        toB.assign(walkers.size(), true);
        for (size_t i = 0; i < walkers.size(); ++i) Request(static_cast<int>(i));
    }
    void Request(int i)
    {
        const Vector3& target = toB[static_cast<size_t>(i)] ? beats[static_cast<size_t>(i)].b : beats[static_cast<size_t>(i)].a;
        // Beat ends need not lie exactly on the mesh, so the nearest polygon is looked for within
        // 2 to each side and 4 up and down.
        const float p[3] = {target.x, target.y, target.z}, ext[3] = {2, 4, 2};
        dtPolyRef ref = 0;
        float nearest[3];
        crowd->getNavMeshQuery()->findNearestPoly(p, ext, crowd->getFilter(0), &ref, nearest);
        // With no polygon in reach ref stays 0, and the walker keeps whatever target it had.
        if (ref) crowd->requestMoveTarget(walkers[static_cast<size_t>(i)], ref, nearest);
    }

    // Members are destroyed from the last to the first, and the order relies on it: the vehicle
    // goes before its raycaster and chassis, the chassis before its motion state, objects before
    // their shapes, and the world before the solver, dispatcher and broadphase it was given.
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btCollisionObject*> walkerVolumes;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> chassis;
    std::unique_ptr<engine::ChassisSkippingRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<bool> driven;
    // Detour objects have to be released with Detour's own functions, so these two are plain
    // pointers freed in the destructor.
    dtNavMesh* mesh = nullptr;
    dtCrowd* crowd = nullptr;
    std::vector<int> walkers;
    std::vector<Beat> beats;
    std::vector<bool> toB;
};

// --- Benchmarks ---

void Quiet()
{
    engine::Log::SetEcho(engine::Log::Echo::None);
    engine::Preferences::OpenInMemory();
}

void GameplayFrame(benchmark::State& state)
{
    Quiet();
    if (!LoadContent()) return state.SkipWithError("content");
    // The first argument is the number of fires, and the second keeps the level's pedestrians and
    // traffic when it is not 0.
    LoadedMission m = LoadMission(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::vector<double> micros;
    for (auto _ : state) {
        Drive(*m.bus, engine::Time::now);
        TurnWalkersAround(m);
        const auto t0 = Clock::now();
        m.engine->Step(kFrame);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["median_us"] = MedianMicros(micros);
    state.counters["p95_us"] = engine::Percentile(micros, 0.95);
    state.counters["walkers"] = static_cast<double>(m.walkers.size());
    if (const Pedestrians* people = m.engine->ActiveScene().FindFirst<Pedestrians>())
        state.counters["pedestrians"] = people->walkerCount();
    if (const TrafficManager* traffic = m.engine->ActiveScene().FindFirst<TrafficManager>())
        state.counters["traffic"] = traffic->vehicleCount();
    if (auto* physics = m.engine->ActiveScene().FindSystem<engine::PhysicsWorld>())
        state.counters["colliders"] = static_cast<double>(physics->colliderCount());
    state.counters["objects"] = static_cast<double>(m.engine->ActiveScene().ObjectCount());
    state.counters["bus_kmh"] = m.bus->speedKmh();
    // The engine's own per-pass timings of the same frames (what --profile prints).
    state.counters["profiled_us"] = m.engine->profile().Stats().back().medianUs;
    std::fprintf(stderr, "GameplayFrame, per pass:\n%s", m.engine->profile().Table().c_str());
    // The counters above read the bus and the scene, so the engine may go no earlier than this.
    m.engine.reset();
    engine::Time::Reset();
}

// Engine and bare world frames taken turn about in one loop, so a machine that gets busier during
// the run slows both alike and the ratio stays honest.
void EngineVersusBare(benchmark::State& state)
{
    Quiet();
    if (!LoadContent()) return state.SkipWithError("content");
    LoadedMission m = LoadMission(static_cast<int>(state.range(0)));
    const LevelRecord& record = GameContent::Current()->levels[static_cast<size_t>(LargestLevel() - 1)];
    // Built after the mission is loaded, so its passengers and bus start from where the engine's
    // stand at that moment.
    BareWorld bare(m.engine->ActiveScene(), record);
    std::vector<double> engineMicros, bareMicros;
    // The bare world has its own clock, used just to choose between forward and reverse.
    double bareNow = 0;
    for (auto _ : state) {
        Drive(*m.bus, engine::Time::now);
        TurnWalkersAround(m);
        auto t0 = Clock::now();
        m.engine->Step(kFrame);
        engineMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        t0 = Clock::now();
        bare.Step(kFrame, bareNow);
        bareMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        bareNow += kFrame;
    }
    const double e = MedianMicros(engineMicros), b = MedianMicros(bareMicros);
    state.counters["engine_median_us"] = e;
    state.counters["bare_median_us"] = b;
    // With medians of 90 and 75 microseconds this is 1.2.
    state.counters["engine_over_bare"] = b > 0 ? e / b : 0;
    benchmark::DoNotOptimize(bare.touching);
    m.engine.reset();
    engine::Time::Reset();
}

void FiresAlone(benchmark::State& state)
{
    Quiet();
    engine::Engine eng({{"Fires", [](engine::Scene& s) { BuildFireTemplate(s); }}});
    eng.Start(0);
    engine::Scene& scene = eng.ActiveScene();
    LightFires(scene, Vector3(0, 0, 0), static_cast<int>(state.range(0)));
    // The fires' first frame is run untimed, as LoadMission does too.
    eng.Step(kFrame);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        eng.Step(kFrame);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    // Counted once after the last frame, so it shows the load at the end of the run, not an
    // average.
    size_t particles = 0;
    for (engine::ParticleEmitter* e : scene.FindAll<engine::ParticleEmitter>()) particles += e->liveCount();
    state.counters["median_us"] = MedianMicros(micros);
    state.counters["particles"] = static_cast<double>(particles);
    engine::Time::Reset();
}

void SceneLoad(benchmark::State& state)
{
    Quiet();
    if (!LoadContent()) return state.SkipWithError("content");
    std::vector<double> ms;
    for (auto _ : state) {
        LoadedMission m = LoadMission();
        // LoadMission goes on working after it has taken this figure, so the library's own time
        // for an iteration is longer than the median reported here.
        ms.push_back(m.loadMs);
        state.PauseTiming();
        m.engine.reset();
        engine::Time::Reset();
        engine::NavWorld::ForgetBakedTiles();  // each load bakes its plaza, as the first of a run does
        state.ResumeTiming();
    }
    state.counters["median_ms"] = MedianMicros(ms);
}

}  // namespace

// 3600 frames: a minute of play, so the bus goes through several forward and reverse runs and
// every walker turns round many times.
BENCHMARK(GameplayFrame)->Args({0, 0})->Args({100, 0})->Args({0, 1})->Iterations(3600)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineVersusBare)->Arg(0)->Arg(100)->Iterations(3600)->Unit(benchmark::kMicrosecond);
BENCHMARK(FiresAlone)->Arg(100)->Iterations(3600)->Unit(benchmark::kMicrosecond);
// With ten loads the median is the sixth smallest, at index 10 / 2 = 5.
BENCHMARK(SceneLoad)->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

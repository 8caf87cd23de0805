// Physics and navigation costs: a frame of the town with one bus driving and eight walkers, the
// navmesh of one plaza, and the whole gameplay scene load (town, colliders, every plaza's navmesh).
//   build/bench/bench_physics_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/GameManager.h"
#include "platform/Engine.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Vehicle.h"
#include "platform/VehicleSettings.h"
#include "scenes/BuildList.h"
#include "scenes/Town.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

const VehicleSettings& FirstBus()
{
    static const VehicleSettings bus = [] {
        std::vector<VehicleSettings> all;
        const std::string error = LoadVehicleSettings(std::string(BUSDRIVE_SOURCE_DIR) + "/assets/vehicles.json", all);
        if (!error.empty() || all.empty()) {
            fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return all[1];
    }();
    return bus;
}

// Walks between two points of its plaza, turning back at each end.
class Pacer : public Behaviour {
public:
    Vector3 a, b;
    bool toB = true;
    void OnUpdate() override
    {
        NavAgent* agent = object().GetComponent<NavAgent>();
        if (agent && !agent->hasPath()) {
            agent->SetDestination(toB ? b : a);
            toB = !toB;
        }
    }
};

// A bus driving a wide circle keeps its wheels on the ground and its body awake.
class Circler : public Behaviour {
public:
    void OnStart() override
    {
        if (auto* c = object().GetComponent<VehicleController>()) c->SetProgrammaticInput({0.6f, 0, 0.3f, false});
    }
};

void BuildTownBusWalkers(Scene& s)
{
    const TownLayout& town = GameTown();
    BuildTown(s, town);
    VehicleObject bus = CreateVehicleObject(s, FirstBus(), "Bus");
    bus.root->transform.localPosition = town.freeRidePosition;
    bus.root->AddComponent<Circler>();
    // The walkable ground of one plaza, as the active level lays it out for its passengers.
    const Plaza& plaza = town.plazas.front();
    SceneObject& walkway = s.CreateObject("Walkway");
    walkway.transform.SetPositionAndRotation(plaza.frontage, Quaternion::Euler(0, plaza.heading, 0));
    NavSurface& nav = walkway.AddComponent<NavSurface>();
    nav.AddWalkableBox(plaza.walkCenter, plaza.walkSize);
    for (const TownBox& obstacle : plaza.obstacles) nav.AddObstacleBox(plaza.ToLocal(obstacle.center), obstacle.size);
    for (int i = 0; i < 8; ++i) {
        SceneObject& o = s.CreateObject("Walker" + std::to_string(i));
        const float along = -12.0f + 3.0f * static_cast<float>(i);
        o.transform.localPosition = plaza.ToWorld({along, 0, 4});
        NavAgent& agent = o.AddComponent<NavAgent>();
        agent.speed = 1.4f;
        Pacer& pacer = o.AddComponent<Pacer>();
        pacer.a = plaza.ToWorld({along, 0, 4});
        pacer.b = plaza.ToWorld({-along, 0, 14});
    }
}

std::unique_ptr<Engine> MakeEngine(std::vector<SceneEntry> list, int first)
{
    Preferences::OpenInMemory();
    auto e = std::make_unique<Engine>(std::move(list));
    if (!e->Start(first)) std::abort();
    return e;
}

// One headless frame (1/60 s: a physics step on most frames, the crowd every frame) of the town
// with one bus and eight walkers.
void BM_TownFrame(benchmark::State& state)
{
    auto e = MakeEngine({{"Town", BuildTownBusWalkers}}, 0);
    for (int i = 0; i < 120; ++i) e->Step(kFrame);  // settled, walking, driving
    PhysicsWorld* world = e->ActiveScene().FindSystem<PhysicsWorld>();
    NavWorld* nav = e->ActiveScene().FindSystem<NavWorld>();
    const std::uint64_t steps0 = world->stepCount();
    for (auto _ : state) e->Step(kFrame);
    state.counters["colliders"] = static_cast<double>(world->colliderCount());
    int walking = 0;
    for (NavAgent* a : e->ActiveScene().FindAll<NavAgent>()) walking += a->hasPath() ? 1 : 0;
    state.counters["walking"] = walking;
    state.counters["agents"] = nav->agentCount();
    state.counters["physics_steps_per_frame"] =
        static_cast<double>(world->stepCount() - steps0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TownFrame)->Unit(benchmark::kMicrosecond);

// Physics alone: one fixed step of the same world.
void BM_TownPhysicsStep(benchmark::State& state)
{
    auto e = MakeEngine({{"Town", BuildTownBusWalkers}}, 0);
    for (int i = 0; i < 120; ++i) e->Step(kFrame);
    PhysicsWorld& world = *e->ActiveScene().FindSystem<PhysicsWorld>();
    for (auto _ : state) world.FixedStep(Time::fixedDelta);
}
BENCHMARK(BM_TownPhysicsStep)->Unit(benchmark::kMicrosecond);

// The same step with N more static props (two levels below their root, as street props stand, and
// out of everything's way), and one ray cast after it as the camera casts one: what a prop that
// never moves costs. The slope between two sizes is the cost of looking at its transform's stamps.
void BM_StaticPropsStep(benchmark::State& state)
{
    const int props = static_cast<int>(state.range(0));
    auto e = MakeEngine({{"Town", [props](Scene& s) {
                              BuildTownBusWalkers(s);
                              SceneObject& group = s.CreateObject("Props");
                              SceneObject* row = nullptr;
                              for (int i = 0; i < props; ++i) {
                                  if (i % 50 == 0) row = &s.CreateObject("Row" + std::to_string(i / 50), &group);
                                  SceneObject& prop = s.CreateObject("Prop", row);
                                  // Below the ground: looked at every step, met by nothing.
                                  prop.transform.localPosition = {-200.0f + 4.0f * static_cast<float>(i % 100), -20,
                                                                  -150.0f + 6.0f * static_cast<float>(i / 100)};
                                  prop.AddComponent<BoxCollider>(Vector3(0.3f, 1.0f, 0.3f), Vector3(0, 0.5f, 0));
                              }
                          }}},
                        0);
    for (int i = 0; i < 120; ++i) e->Step(kFrame);
    PhysicsWorld& world = *e->ActiveScene().FindSystem<PhysicsWorld>();
    for (auto _ : state) {
        world.FixedStep(Time::fixedDelta);
        benchmark::DoNotOptimize(world.Raycast({0, 30, 0}, {0, -1, 0.2f}, 100));
    }
    state.counters["colliders"] = static_cast<double>(world.colliderCount());
}
BENCHMARK(BM_StaticPropsStep)->Arg(0)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

// A 40 x 20 m plaza with six obstacles, built as a scene load builds it.
void BuildPlaza(Scene& s)
{
    SceneObject& o = s.CreateObject("Plaza");
    o.transform.localPosition = {37, 0, -53};  // not on a tile corner: it spans four tiles
    NavSurface& nav = o.AddComponent<NavSurface>();
    nav.AddWalkableBox({0, -0.1f, 0}, {40, 0.2f, 20});
    for (int i = 0; i < 6; ++i)
        nav.AddObstacleBox({-15.0f + 6.0f * static_cast<float>(i), 0.5f, i % 2 ? 3.0f : -3.0f}, {1.5f, 1, 1.5f});
}

void BM_PlazaNavmeshBuild(benchmark::State& state)
{
    double buildMs = 0;
    int tiles = 0;
    for (auto _ : state) {
        NavWorld::ForgetBakedTiles();  // a cold bake each time, not the tiles of the last round
        auto e = MakeEngine({{"Plaza", BuildPlaza}}, 0);
        NavWorld& nav = *e->ActiveScene().FindSystem<NavWorld>();
        buildMs = nav.lastBuildMilliseconds();
        tiles = nav.tileCount();
        benchmark::DoNotOptimize(nav.HasMesh());
    }
    state.counters["build_ms"] = buildMs;
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_PlazaNavmeshBuild)->Unit(benchmark::kMillisecond);

// The physics and navigation side of a gameplay load: the town (ground, solids), one plaza's
// navmesh, a bus and eight walkers, from nothing to the first frame.
void BM_TownSceneLoad(benchmark::State& state)
{
    double navMs = 0;
    int tiles = 0;
    for (auto _ : state) {
        NavWorld::ForgetBakedTiles();
        auto e = MakeEngine({{"Town", BuildTownBusWalkers}}, 0);
        e->Step(kFrame);
        NavWorld& nav = *e->ActiveScene().FindSystem<NavWorld>();
        navMs = nav.lastBuildMilliseconds();
        tiles = nav.tilesBuilt();
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["last_nav_build_ms"] = navMs;
    state.counters["nav_tiles"] = tiles;
}
BENCHMARK(BM_TownSceneLoad)->Unit(benchmark::kMillisecond);

// The gameplay scene from nothing to the end of its first frame, as `busdrive --level N` starts
// it: town, colliders, every bus, every level, and the first frame's set-up by the game
// controller, which activates the level and with it bakes its plaza's navmesh.
void BM_GameplaySceneLoad(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    double navMs = 0;
    int tiles = 0;
    for (auto _ : state) {
        NavWorld::ForgetBakedTiles();
        Preferences::OpenInMemory();
        auto e = std::make_unique<Engine>(MainBuildList());
        if (!e->Start(kGameplaySceneIndex)) std::abort();
        GameManager& gm = GameManager::Instance();
        gm.currentLevel = level;
        gm.selectedVehicle = 1;
        gm.GameMode = GAME_MODE::LEVELS;
        gm.gameStatus = GAME_STATUS::GAME_PLAY;
        e->Step(kFrame);
        NavWorld* nav = e->ActiveScene().FindSystem<NavWorld>();
        navMs = nav ? nav->lastBuildMilliseconds() : 0;
        tiles = nav ? nav->tilesBuilt() : 0;
        state.PauseTiming();
        e.reset();  // tearing down is not part of the load
        state.ResumeTiming();
    }
    state.counters["nav_build_ms"] = navMs;
    state.counters["nav_tiles"] = tiles;
}
BENCHMARK(BM_GameplaySceneLoad)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

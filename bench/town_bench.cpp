// The living town under load, headless: the gameplay scene on its largest level (the most people
// on the pavements), the bus driving to and fro, every passenger of the level walking, and the
// town's pedestrians at a chosen count.
//   Pedestrians/N   median and p95 of Engine::Step with N pedestrians (0, 50, 100, 200, 400); each
//                   run also reports its growth per pedestrian over the run without any
//                   (per_ped_us), which must stay flat or fall as N grows (linear or better)
//   Traffic/N       the same with no pedestrians and N traffic vehicles (0, 10, 30, 60); per_vehicle_us
//                   is the growth per vehicle over the run without any (linear or better: flat or
//                   falling as N grows)
//   FullTown        the largest level as it ships: bus, passengers, pedestrians, and whatever
//                   else lives in town (target: median <= 150 us, p95 <= 250 us)
//
//   ./bench_town_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "core/GameManager.h"
#include "gameplay/Passenger.h"
#include "platform/Engine.h"
#include "platform/FrameProfile.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "scenes/Pedestrians.h"
#include "scenes/Town.h"
#include "scenes/Traffic.h"

using engine::Vector3;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kReverseEverySeconds = 4;
constexpr float kThrottle = 0.6f;
constexpr int kFrames = 3600;  // a minute of play

// The level with the most pedestrians, then the most passengers.
int BusiestLevel()
{
    const auto& levels = GameContent::Current()->levels;
    size_t best = 0;
    for (size_t i = 1; i < levels.size(); ++i) {
        const LevelRecord &l = levels[i], &b = levels[best];
        if (l.pedestrians > b.pedestrians || (l.pedestrians == b.pedestrians && l.passengers > b.passengers)) best = i;
    }
    return static_cast<int>(best) + 1;
}

struct Town {
    std::unique_ptr<engine::Engine> engine;
    engine::VehicleController* bus = nullptr;
    Pedestrians* people = nullptr;
    TrafficManager* traffic = nullptr;
    struct Walker {
        engine::NavAgent* agent;
        Vector3 a, b;
        bool toB = true;
    };
    std::vector<Walker> passengers;
};

// The scene as a player finds it on the level's first frame, instructions closed; -1 keeps the
// level's own count of pedestrians.
Town LoadTown(int pedestrians)
{
    Town t;
    t.engine = std::make_unique<engine::Engine>(MainBuildList());
    t.engine->Start(kGameplaySceneIndex);
    GameManager& gm = GameManager::Instance();
    gm.gameStatus = GAME_STATUS::GAME_PLAY;
    gm.GameMode = GAME_MODE::LEVELS;
    gm.currentLevel = BusiestLevel();
    gm.selectedVehicle = 1;
    t.engine->Step(kFrame);
    engine::Scene& scene = t.engine->ActiveScene();
    if (engine::SceneObject* ok = scene.Find("Canvas/GamePlay/Instructions/OkButton"))
        if (auto* button = ok->GetComponent<engine::Button>()) button->Click();
    t.bus = scene.FindFirst<engine::VehicleController>();
    t.people = scene.FindFirst<Pedestrians>();
    t.traffic = scene.FindFirst<TrafficManager>();
    if (t.people && pedestrians >= 0) t.people->Populate(pedestrians);
    // Passengers walk to and fro between their places and the road in front of the plaza.
    for (Passenger* p : scene.FindAll<Passenger>()) {
        engine::NavAgent* agent = p->ThisAgent.Get();
        if (!agent) continue;
        agent->speed = p->speed;
        const Vector3 at = p->transform().position();
        const int plaza = GameTown().PlazaAt(at, 2);
        const Vector3 road = plaza >= 0 ? GameTown().plazas[static_cast<size_t>(plaza)].ToWorld(
                                              {GameTown().plazas[static_cast<size_t>(plaza)].ToLocal(at).x, 0, -9})
                                        : at;
        t.passengers.push_back({agent, at, road});
        agent->SetDestination(road);
    }
    t.engine->Step(kFrame);
    return t;
}

void Drive(Town& t)
{
    engine::VehicleInput in;
    in.throttle = static_cast<int>(engine::Time::now / kReverseEverySeconds) % 2 == 0 ? kThrottle : -kThrottle;
    t.bus->SetProgrammaticInput(in);
    for (Town::Walker& w : t.passengers) {
        if (w.agent->hasPath()) continue;
        w.toB = !w.toB;
        w.agent->SetDestination(w.toB ? w.b : w.a);
    }
}

struct Figures {
    double median = 0, p95 = 0;
};

Figures Run(benchmark::State& state, Town& t)
{
    std::vector<double> micros;
    micros.reserve(kFrames);
    for (auto _ : state) {
        Drive(t);
        const auto t0 = Clock::now();
        t.engine->Step(kFrame);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Figures f{engine::Percentile(micros, 0.5), engine::Percentile(micros, 0.95)};
    state.counters["median_us"] = f.median;
    state.counters["p95_us"] = f.p95;
    state.counters["pedestrians"] = t.people ? t.people->walkerCount() : 0;
    state.counters["passengers"] = static_cast<double>(t.passengers.size());
    state.counters["vehicles"] = t.traffic ? t.traffic->vehicleCount() : 0;
    state.counters["objects"] = static_cast<double>(t.engine->ActiveScene().ObjectCount());
    return f;
}

void Quiet()
{
    engine::Log::SetEcho(engine::Log::Echo::None);
    engine::Preferences::OpenInMemory();
}

bool LoadContent()
{
    if (GameContent::Current()) return true;
    const std::string error = GameContent::Load();
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    return error.empty();
}

std::map<int, Figures>& PedestrianRuns()
{
    static std::map<int, Figures> runs;
    return runs;
}

void PedestrianCount(benchmark::State& state)
{
    Quiet();
    if (!LoadContent()) return state.SkipWithError("content");
    const int n = static_cast<int>(state.range(0));
    Town t = LoadTown(n);
    if (!t.people) return state.SkipWithError("no pedestrians in the gameplay scene");
    const Figures f = Run(state, t);
    auto& runs = PedestrianRuns();
    runs[n] = f;
    if (n > 0 && runs.count(0)) state.counters["per_ped_us"] = (f.median - runs[0].median) / n;
    t.engine.reset();
    engine::Time::Reset();
}

std::map<int, Figures>& TrafficRuns()
{
    static std::map<int, Figures> runs;
    return runs;
}

void TrafficCount(benchmark::State& state)
{
    Quiet();
    if (!LoadContent()) return state.SkipWithError("content");
    const int n = static_cast<int>(state.range(0));
    Town t = LoadTown(0);
    if (!t.traffic) return state.SkipWithError("no traffic in the gameplay scene");
    t.traffic->Populate(n);
    t.engine->Step(kFrame);
    const Figures f = Run(state, t);
    auto& runs = TrafficRuns();
    runs[n] = f;
    if (n > 0 && runs.count(0)) state.counters["per_vehicle_us"] = (f.median - runs[0].median) / n;
    t.engine.reset();
    engine::Time::Reset();
}

void FullTown(benchmark::State& state)
{
    Quiet();
    if (!LoadContent()) return state.SkipWithError("content");
    Town t = LoadTown(-1);
    Run(state, t);
    std::fprintf(stderr, "FullTown, per pass:\n%s", t.engine->profile().Table().c_str());
    t.engine.reset();
    engine::Time::Reset();
}

}  // namespace

BENCHMARK(PedestrianCount)->Arg(0)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrafficCount)->Arg(0)->Arg(10)->Arg(30)->Arg(60)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullTown)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// A crowd on one plaza, headless: 200 walkers going to and fro across a 60 x 60 m square, each
// turning round at its end, with and without a share of them standing still. The figure is the
// median Engine::Step (target: at most 300 us for 200 walkers). Beside it, how the crowd looks, so
// a cheaper crowd can be seen to walk the same: trips finished, how deep walkers overlap, and how
// much their headings wander.
//
//   ./bench_crowd_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

using engine::Vector3;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kHalf = 30;  // the plaza's half width

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct Walker {
    engine::NavAgent* agent;
    Vector3 a, b;
    bool toB = true;
    Vector3 heading = Vector3::Zero();
};

// Summed over the run, outside the timed step.
struct Look {
    double overlapSum = 0;  // over walker pairs and frames: depth of overlap / sum of radii
    long overlapPairs = 0;  // pair-frames overlapping by more than a tenth of the radii
    double turnSum = 0;     // degrees of heading change of walking agents
    long walkingFrames = 0;
    long trips = 0;

    void Frame(std::vector<Walker>& walkers)
    {
        for (size_t i = 0; i < walkers.size(); ++i) {
            const Vector3 p = walkers[i].agent->transform().position();
            for (size_t j = i + 1; j < walkers.size(); ++j) {
                const Vector3 q = walkers[j].agent->transform().position();
                const float dx = p.x - q.x, dz = p.z - q.z;
                const float reach = walkers[i].agent->radius + walkers[j].agent->radius;
                const float d2 = dx * dx + dz * dz;
                if (d2 >= reach * reach) continue;
                const float depth = (reach - std::sqrt(d2)) / reach;
                overlapSum += depth;
                if (depth > 0.1f) ++overlapPairs;
            }
            Walker& w = walkers[i];
            const Vector3 v = w.agent->velocity();
            const float speed = std::sqrt(v.x * v.x + v.z * v.z);
            if (speed < 0.2f) continue;
            const Vector3 h{v.x / speed, 0, v.z / speed};
            if (w.heading.SqrMagnitude() > 0) {
                const float c = std::clamp(h.x * w.heading.x + h.z * w.heading.z, -1.0f, 1.0f);
                turnSum += std::acos(c) * 57.29578f;
                ++walkingFrames;
            }
            w.heading = h;
        }
    }
};

// Walkers on a grid of lanes, each lane crossing the plaza; the standing ones wait at their start.
void Crowd(benchmark::State& state)
{
    const int walking = static_cast<int>(state.range(0));
    const int standing = static_cast<int>(state.range(1));
    engine::Log::SetEcho(engine::Log::Echo::None);
    engine::Preferences::OpenInMemory();
    std::vector<Walker> walkers;
    std::vector<engine::SceneEntry> list{
        {"Plaza", [&](engine::Scene& s) {
             engine::SceneObject& plaza = s.CreateObject("Plaza");
             plaza.AddComponent<engine::NavSurface>().AddWalkableBox({0, -0.5f, 0}, {2 * kHalf, 1, 2 * kHalf});
             const int total = walking + standing;
             const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(total))));
             for (int i = 0; i < total; ++i) {
                 const float x =
                     -kHalf + 2 + (2 * kHalf - 4) * static_cast<float>(i % columns) / static_cast<float>(columns);
                 const float z = -kHalf + 2 + 2.0f * static_cast<float>(i / columns);
                 engine::SceneObject& o = s.CreateObject("Walker");
                 o.transform.localPosition = {x, 0, z};
                 auto& agent = o.AddComponent<engine::NavAgent>();
                 agent.radius = 0.35f;
                 agent.speed = i < walking ? 1.4f + 0.2f * static_cast<float>(i % 5) : 0;
                 // Odd lanes cross west to east, even ones south to north, so the streams meet.
                 const Vector3 to = i % 2 ? Vector3{-x, 0, z} : Vector3{x, 0, -z};
                 walkers.push_back({&agent, {x, 0, z}, to});
             }
         }}};
    auto engine = std::make_unique<engine::Engine>(std::move(list));
    engine->Start(0);
    engine->Step(kFrame);
    for (Walker& w : walkers)
        if (w.agent->speed > 0) w.agent->SetDestination(w.b);
    std::vector<double> micros;
    Look look;
    for (auto _ : state) {
        for (Walker& w : walkers) {
            if (w.agent->speed <= 0 || w.agent->hasPath()) continue;
            ++look.trips;
            w.toB = !w.toB;
            w.agent->SetDestination(w.toB ? w.b : w.a);
        }
        const auto t0 = Clock::now();
        engine->Step(kFrame);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        look.Frame(walkers);
    }
    state.counters["median_us"] = Median(micros);
    const double frames = static_cast<double>(micros.size());
    state.counters["trips"] = static_cast<double>(look.trips);
    state.counters["overlap"] = look.overlapSum / frames;  // summed depth a frame
    state.counters["deep_pairs"] = static_cast<double>(look.overlapPairs) / frames;
    state.counters["turn_deg_s"] =
        look.walkingFrames ? look.turnSum / static_cast<double>(look.walkingFrames) / kFrame : 0;
    state.counters["walking"] = walking;
    state.counters["standing"] = standing;
    engine.reset();
    engine::Time::Reset();
}

}  // namespace

// 1800 frames: half a minute, long enough for the streams to cross and turn round.
BENCHMARK(Crowd)->Args({200, 0})->Args({100, 100})->Args({100, 0})->Args({10, 0})->Iterations(1800)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// Engine overhead: per-behaviour OnUpdate dispatch, an empty frame, routine resumption.
//   build/bench/bench_engine_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/Engine.h"
#include "platform/FrameProfile.h"
#include "platform/Preferences.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

using namespace engine;

namespace {

// Measures what the engine adds around very small behaviours by stepping a scene full of them at a
// fixed 1/60 s. MakeEngine builds the single scene and runs its first frame before the timed loop,
// so start-up work stays out of the figures. The per-item counters divide the whole frame by the
// number of behaviours, so they include the fixed cost that BM_EmptyFrame shows on its own.
class Counter : public Behaviour {
public:
    long ticks = 0;
    void OnUpdate() override { ++ticks; }
};

std::unique_ptr<Engine> MakeEngine(std::function<void(Scene&)> build)
{
    Preferences::OpenInMemory();
    auto e = std::make_unique<Engine>(std::vector<SceneEntry>{{"Bench", std::move(build)}});
    e->Start(0);
    e->Step(1.0f / 60);
    return e;
}

void BM_UpdateDispatch(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto e = MakeEngine([count](Scene& s) {
        for (int i = 0; i < count; ++i) s.CreateObject("B").AddComponent<Counter>();
    });
    for (auto _ : state) e->Step(1.0f / 60);
    // kIsRate divides the count by the elapsed time and kInvert turns that over into seconds per
    // call: 10000 behaviours over 100 frames in 0.5 s give 0.5 / 1000000, or 0.5 microseconds.
    state.counters["s_per_OnUpdate"] = benchmark::Counter(
        static_cast<double>(count) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state)
{
    auto e = MakeEngine([](Scene&) {});
    for (auto _ : state) e->Step(1.0f / 60);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kNanosecond);

class Sleeper : public Behaviour {
public:
    Routine Nap()
    {
        // The loop has no end, so a resumed routine goes straight back to waiting and the number
        // of routines stays constant.
        for (;;) co_await WaitSeconds{1.0f / 60};
    }
    void OnStart() override { StartRoutine(Nap()); }
};

// Every routine waits one frame's worth of seconds, so each frame resumes all of them.
void BM_RoutineResume(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto e = MakeEngine([count](Scene& s) {
        SceneObject& o = s.CreateObject("Sleepers");
        for (int i = 0; i < count; ++i) o.AddComponent<Sleeper>();
    });
    // One more frame outside the timing, so the first round of waits after the routines start is
    // not measured.
    e->Step(1.0f / 60);
    for (auto _ : state) e->Step(1.0f / 60);
    state.counters["s_per_resume"] = benchmark::Counter(
        static_cast<double>(count) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// What the always-on frame timing adds to every frame: a mark at each pass boundary and the
// record of the frame.
void BM_FrameProfileMarks(benchmark::State& state)
{
    engine::FrameProfile profile;
    for (auto _ : state) {
        engine::FrameProfile::Marks marks;
        for (auto& m : marks) m = engine::FrameProfile::Ticks();
        profile.Record(marks);
        // Without this the compiler could drop work whose result nobody reads.
        benchmark::DoNotOptimize(marks);
    }
}
BENCHMARK(BM_FrameProfileMarks)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();

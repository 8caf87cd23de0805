// The diagnostic console's GUI pass, headless: a console of 100 lines against one of 100 000. Only
// the lines in view are laid out, so both should cost the same (target: at most 0.2 ms).
//
//   build/bench/bench_console_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ads/ScrollingTextArea.h"
#include "platform/Engine.h"
#include "platform/Gui.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace {

void BM_ConsoleGuiPass(benchmark::State& state)
{
    engine::Log::SetEcho(engine::Log::Echo::None);
    engine::Preferences::OpenInMemory();
    ScrollingTextArea* console = nullptr;
    auto eng = std::make_unique<engine::Engine>(std::vector<engine::SceneEntry>{
        {"Console", [&](engine::Scene& s) { console = &s.CreateObject("Console").AddComponent<ScrollingTextArea>(); }}});
    eng->Start(0);
    const int lines = static_cast<int>(state.range(0));
    for (int i = 0; i < lines; ++i)
        console->Append("[SimNet Alpha]: interstitial loaded, line " + std::to_string(i) + " of the console", true);
    eng->Step();  // the first pass measures every line once; later ones only what was added
    for (auto _ : state) {
        eng->ActiveScene().GuiPass();
        benchmark::DoNotOptimize(engine::Gui::Commands().data());
    }
    state.counters["drawnLines"] = static_cast<double>(engine::Gui::DrawnLines().size());
    state.counters["textMB"] = static_cast<double>(console->text.size()) / 1e6;
    eng.reset();
    engine::Log::SetEcho(engine::Log::Echo::All);
}
BENCHMARK(BM_ConsoleGuiPass)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

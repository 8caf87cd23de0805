// The CPU the window spends on the world's text each frame: building the quads of every sign and
// destination board the camera sees (one draw sends them), on the gameplay scene, from the follow
// camera at the start of a level and at its pickup stop. No GL is needed for this half.
//
//   build/bench/bench_render_world_text_bench --benchmark_counters_tabular=true
//
// Counters: texts (TextMeshes gathered), lines (built: facing the camera and big enough to read),
// quads (glyphs and panels sent).
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>

#include "core/GameManager.h"
#include "gameplay/Level.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "render/SceneGather.h"
#include "render/UiRenderer.h"
#include "render/WorldText.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// Arg 0: level 1 from its start; 1: the camera at the pickup stop, looking at its sign and shelter.
void WorldTextBuild(benchmark::State& state)
{
    engine::Log::SetEcho(engine::Log::Echo::None);
    engine::Preferences::OpenInMemory();
    if (!GameContent::Current() && !GameContent::Load().empty()) return state.SkipWithError("content");
    ImGui::CreateContext();
    render::UiRenderer ui;
    std::string error;
    ui.LoadFonts(error);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);  // bakes the glyphs

    auto eng = std::make_unique<engine::Engine>(MainBuildList());
    eng->Start(kGameplaySceneIndex);
    GameManager& gm = GameManager::Instance();
    gm.gameStatus = GAME_STATUS::GAME_PLAY;
    gm.GameMode = GAME_MODE::LEVELS;
    gm.currentLevel = 1;
    for (int i = 0; i < 60; ++i) eng->Step(kFrame);
    engine::Scene& scene = eng->ActiveScene();
    if (state.range(0) == 1) {
        engine::SceneObject* cam = scene.Find("Main Camera");
        const Level* level = scene.FindFirst<Level>();
        const engine::Transform* stop = level ? level->object().transform.Find("PickupPointStop") : nullptr;
        if (!cam || !stop) return state.SkipWithError("no camera or stop");
        for (engine::Behaviour* b : cam->GetComponents<engine::Behaviour>()) b->SetEnabled(false);
        const engine::Vector3 at = stop->position();
        const engine::Vector3 eye = stop->TransformPoint({0, 2, -12});  // out on the road
        cam->transform.SetPositionAndRotation(eye, engine::Quaternion::LookRotation(at - eye));
        eng->Step(kFrame);
    }
    render::SceneGather gather;
    gather.Gather(scene, 16.0f / 9.0f);
    render::WorldText text;
    int lines = 0;
    for (auto _ : state) {
        lines = text.Build(gather, 720);
        benchmark::DoNotOptimize(text.vertices().data());
    }
    state.counters["texts"] = static_cast<double>(gather.texts.size());
    state.counters["lines"] = lines;
    state.counters["quads"] = static_cast<double>(text.vertices().size() / 4);
    eng.reset();
    ImGui::DestroyContext();
}

}  // namespace

BENCHMARK(WorldTextBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

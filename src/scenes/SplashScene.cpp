/*
 * Builds a title screen whose one behaviour waits and then loads the menu scene. The builder only
 * places objects; the timing runs in a coroutine that starts with the behaviour.
 */
#include "platform/Rendering.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"
#include "scenes/BuildList.h"
#include "scenes/UiBuilder.h"

namespace {
// Shows the title for two seconds of game time, then moves on to the menu scene.
class SplashLoader : public engine::Behaviour {
public:
    float seconds = 2.0f;
    void OnStart() override { StartRoutine(Run()); }

private:
    engine::Routine Run()
    {
        // The routine is suspended here, so frames go on while the title shows.
        co_await engine::WaitSeconds{seconds};
        engine::SceneManager::Load(kMenuSceneIndex);
    }
};
}  // namespace

void BuildSplashScene(engine::Scene& scene)
{
    AddGameManager(scene);
    engine::SceneObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>().background = engine::Color::Hex(0x12202e);

    using namespace ui_build;
    SceneObject& canvas = MakeCanvas(scene);
    MakeWash(canvas, "Background", engine::Color::Hex(0x12202e));
    auto& title = MakeText(canvas, "Title", "BUS DRIVE", {0, 40}, {900, 140}, 96, palette::kPrimary);
    title.bold = true;
    MakeText(canvas, "Subtitle", "city passenger missions", {0, -60}, {900, 60}, 32, palette::kMuted);
    // Keeps the default wait; to change it for this scene, set seconds on the returned component.
    canvas.AddComponent<SplashLoader>();
}

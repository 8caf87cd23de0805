#include "scenes/TutorialHud.h"

#include <string>

#include "gameplay/GameTutorial.h"
#include "platform/Scene.h"
#include "scenes/UiBuilder.h"

namespace {

using namespace ui_build;

struct Step {
    const char* title;
    const char* text;
    const char* icon;
};
constexpr Step kSteps[] = {
    {"DRIVE", "Press the accelerator: Up or W, or hold the right pedal.", "gas"},
    {"STEER", "Steer with Left and Right (A and D), or the on-screen controls.", "wheel"},
    {"PICK UP", "Follow the green arrow and stop at the green pickup marker.", "bus"},
    {"BOARDING", "Passengers are boarding. Then follow the arrow to the orange destination.", "coin"},
};

}  // namespace

void AddTutorial(engine::Scene& scene)
{
    SceneObject* hud = scene.Find("Canvas/GamePlay");
    SceneObject* level = scene.Find("Levels/Level1");
    if (!hud || !level) return;

    // Under the countdown, clear of the road ahead and of the corner controls.
    SceneObject& group = MakeRect(*hud, "Tutorial", {0, -112}, {700, 130}, kTop);
    engine::Image& bg = MakeImage(group, "TutorialBG", {0, 0}, {700, 130}, palette::kPanel, kCenter,
                                  engine::Image::Shape::RoundedRectangle);
    bg.object().SetActive(false);

    SceneObject& holder = scene.CreateObject("Tutorial", level);
    auto& tutorial = holder.AddComponent<GameTutorial>();
    tutorial.tutorialBG = &bg.object();
    int n = 0;
    for (const Step& step : kSteps) {
        ++n;
        SceneObject& panel = MakeRect(group, "Instruction" + std::to_string(n), {0, 0}, {700, 130});
        MakeImage(panel, "Icon", {-290, 0}, {76, 76}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, step.icon);
        MakeText(panel, "Step", std::to_string(n) + " / " + std::to_string(std::size(kSteps)), {300, 42}, {80, 28}, 20,
                 palette::kMuted);
        MakeText(panel, "Title", step.title, {40, 30}, {520, 44}, 32, palette::kPrimary).bold = true;
        MakeText(panel, "Text", step.text, {40, -22}, {540, 64}, 24, palette::kText);
        panel.SetActive(false);
        tutorial.tutorialsInstructions.emplace_back(&panel);
    }

    auto& cues = holder.AddComponent<TutorialCues>();
    cues.tutorial = &tutorial;
    if (engine::Transform* pickup = level->transform.Find("PickupPoint")) cues.pickupPoint = &pickup->object();
    if (engine::Transform* people = level->transform.Find("Passengers")) cues.passengers = &people->object();
}

/*
 * Builds the tutorial in one pass, as hidden panels on the HUD and a holder object under the level
 * that drives them. The rows of one table become panels stacked in the same place, and their
 * pointers go to GameTutorial in table order. The HUD and the level must already be in the scene.
 */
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
// Row order sets the panel's name, its counter and its index in tutorialsInstructions: the third
// row becomes "Instruction3", shows "3 / 4" and lands at index 2.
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
    // Checked before anything is created, so a missing parent leaves no half-built tutorial.
    if (!hud || !level) return;

    // On the left between the meters and the steering (the wheel's circle reaches highest): clear
    // of the road ahead, the bus, the guidance banner, the speedometer and the one-time instructions.
    constexpr Vector2 kPanel{330, 130};
    SceneObject& group = MakeRect(*hud, "Tutorial", {20, 29}, kPanel, kLeft);
    engine::Image& bg = MakeImage(group, "TutorialBG", {0, 0}, kPanel, palette::kPanel, kCenter,
                                  engine::Image::Shape::RoundedRectangle);
    // The background is a sibling of the panels, not their parent, so hiding one panel leaves it
    // as it was.
    bg.object().SetActive(false);

    SceneObject& holder = scene.CreateObject("Tutorial", level);
    auto& tutorial = holder.AddComponent<GameTutorial>();
    tutorial.tutorialBG = &bg.object();
    int n = 0;
    for (const Step& step : kSteps) {
        ++n;
        SceneObject& panel = MakeRect(group, "Instruction" + std::to_string(n), {0, 0}, kPanel);
        MakeImage(panel, "Icon", {-130, 38}, {44, 44}, palette::kPrimary, kCenter, engine::Image::Shape::Icon, step.icon);
        MakeText(panel, "Step", std::to_string(n) + " / " + std::to_string(std::size(kSteps)), {125, 42}, {60, 26}, 18,
                 palette::kMuted);
        MakeText(panel, "Title", step.title, {0, 38}, {180, 36}, 26, palette::kPrimary).bold = true;
        MakeText(panel, "Text", step.text, {0, -22}, {310, 76}, 20, palette::kText);
        panel.SetActive(false);
        tutorial.tutorialsInstructions.emplace_back(&panel);
    }

    auto& cues = holder.AddComponent<TutorialCues>();
    cues.tutorial = &tutorial;
    // Both lookups are optional: without the child, the cue's field keeps its initial value.
    if (engine::Transform* pickup = level->transform.Find("PickupPoint")) cues.pickupPoint = &pickup->object();
    if (engine::Transform* people = level->transform.Find("Passengers")) cues.passengers = &people->object();
}

#pragma once
// One table of pointer cases over one small UI scene, run headless (tap and the pointer path) and
// in the window (real SDL mouse events), so both paths are held to the same answers.
#include <map>
#include <ostream>
#include <string>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "scenes/UiBuilder.h"

namespace pointer_cases {

struct Probe {
    std::map<std::string, int> clicks;
    engine::Slider* slider = nullptr;
    engine::Toggle* toggle = nullptr;
    engine::TextField* field = nullptr;
};

inline Probe* probe = nullptr;

// Canvas points (1280x720 reference, origin bottom left):
//   Front (canvas "Hud", sortOrder 5, first in the hierarchy)  x 140..340, y 510..610
//   Back (canvas "Game", sortOrder 0)                          x 240..440, y 510..610
//   Below, then Disabled (not interactable) on top of it       x 640..840 / 690..890, y 510..610
//   Covered, under the image "Shade" of canvas "Overlay" (10)  x 240..440, y 260..360
//   Slider x 640..1040, y 290..330; Toggle around (840, 160); text field "Field" x 140..340, y 55..105
inline void Build(engine::Scene& scene)
{
    using namespace ui_build;
    Probe& p = *probe;
    auto button = [&p](SceneObject& parent, const char* name, Vector2 at) -> engine::Button& {
        return MakeButton(parent, name, "", at, {200, 100}, palette::kSecondary,
                          [&p, key = std::string(name)] { ++p.clicks[key]; });
    };
    SceneObject& hud = MakeCanvas(scene, "Hud");
    hud.GetComponent<engine::Canvas>()->sortOrder = 5;
    button(hud, "Front", {-400, 200});

    SceneObject& game = MakeCanvas(scene, "Game");
    MakeImage(game, "Background", {0, 0}, {1280, 720}, palette::kPanel);
    button(game, "Back", {-300, 200});
    button(game, "Below", {100, 200});
    button(game, "Disabled", {150, 200}).interactable = false;
    button(game, "Covered", {-300, -50});
    p.slider = &MakeRect(game, "Slider", {200, -50}, {400, 40}).AddComponent<engine::Slider>();
    p.toggle = &MakeRect(game, "Toggle", {200, -200}, {100, 50}).AddComponent<engine::Toggle>();
    p.field = &MakeRect(game, "Field", {-400, -280}, {200, 50}).AddComponent<engine::TextField>();

    SceneObject& overlay = MakeCanvas(scene, "Overlay");
    overlay.GetComponent<engine::Canvas>()->sortOrder = 10;
    MakeImage(overlay, "Shade", {-300, -50}, {240, 140}, palette::kDim);
}

struct Case {
    const char* name;
    engine::Vector2 down, up;
    const char* clicked;  // the one button clicked, or "" for none
    float slider = 0;     // the slider's value after
    bool toggleOn = true;
};

inline const Case kCases[] = {
    {"TopmostBySortOrder", {290, 560}, {290, 560}, "Front"},
    {"ADisabledButtonLetsTheOneBelowTakeIt", {765, 560}, {765, 560}, "Below"},
    {"ADisabledButtonIsNoClick", {865, 560}, {865, 560}, ""},
    {"PressOnOneReleaseOnAnother", {190, 560}, {740, 560}, ""},
    {"AnOverlayCoversAButton", {340, 310}, {340, 310}, ""},
    {"ASliderFollowsADrag", {740, 310}, {940, 310}, "", 0.75f},
    {"AToggleFlips", {840, 160}, {840, 160}, "", 0, false},
};

inline std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

inline std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Every button's clicks as expected (one click on the expected one, none elsewhere), and the
// slider and toggle where the case leaves them.
inline void ExpectOutcome(const Case& c, const Probe& p)
{
    for (const char* name : {"Front", "Back", "Below", "Disabled", "Covered"}) {
        const auto it = p.clicks.find(name);
        const int n = it == p.clicks.end() ? 0 : it->second;
        EXPECT_EQ(n, std::string(name) == c.clicked ? 1 : 0) << name;
    }
    EXPECT_NEAR(p.slider->value(), c.slider, 0.02f);
    EXPECT_EQ(p.toggle->isOn(), c.toggleOn);
}

}  // namespace pointer_cases

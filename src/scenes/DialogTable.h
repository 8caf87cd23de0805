#pragma once
// Modal panels and dialogs described as a table: the wash that dims what lies behind and takes
// its presses, the card, the labels and the buttons, in drawing order. The root object is the
// caller's (it carries the screen's behaviour, which the buttons' listeners point at).
#include <functional>
#include <string>
#include <vector>

#include "scenes/UiBuilder.h"

namespace ui_build {

enum class Weight { Regular, Bold };

struct LabelRow {
    std::string name, text;
    Vector2 position, size;
    float fontSize = 28;
    Color color = palette::kText;
    Weight weight = Weight::Regular;
    Vector2 anchor = kCenter;
    engine::Text::Align align = engine::Text::Align::Center;
};

// BackKey: Escape, the phone's back key, presses the button.
enum class Shortcut { None, BackKey };

struct ButtonRow {
    std::string name, caption;
    Vector2 position, size;
    Color color;
    std::function<void()> onClick;
    Shortcut shortcut = Shortcut::None;
    Vector2 anchor = kCenter;
};

struct DialogTable {
    std::string washName = "Dim";  // none when empty: the panel covers only its own card
    Color wash = palette::kDim;
    // The card behind the content: a rounded panel, none when unnamed. Beside the labels and
    // buttons, or holding them (then they are placed from the card's edges, not the panel's).
    struct Card {
        std::string name;
        Vector2 position{0, 0}, size{0, 0};
        Color color = palette::kCard;  // modal: nothing behind shows through
        bool holdsContent = false;
    } card;
    std::vector<LabelRow> labels;
    std::vector<ButtonRow> buttons;
};

struct DialogParts {
    engine::Image* wash = nullptr;
    engine::Image* card = nullptr;
    std::vector<engine::Text*> labels;     // in the table's order
    std::vector<engine::Button*> buttons;  // in the table's order
};

// Builds the table's content under root, in the table's order: wash, card, labels, buttons.
DialogParts FillDialog(SceneObject& root, DialogTable table);
// The buttons of a table under parent, for panels whose other content is their own.
std::vector<engine::Button*> AddButtons(SceneObject& parent, std::vector<ButtonRow> rows);

}  // namespace ui_build

/*
 * Turns a dialog table into interface objects under the caller's root. The tables are taken by
 * value and their strings and callbacks moved out, so each row is used once. Objects are created
 * from back to front, which is what puts the buttons above the card and the wash.
 */
#include "scenes/DialogTable.h"

namespace ui_build {

std::vector<engine::Button*> AddButtons(SceneObject& parent, std::vector<ButtonRow> rows)
{
    std::vector<engine::Button*> out;
    for (ButtonRow& row : rows) {
        engine::Button& button = MakeButton(parent, std::move(row.name), std::move(row.caption), row.position, row.size,
                                            row.color, std::move(row.onClick), row.anchor);
        if (row.shortcut == Shortcut::BackKey) BindKey(button, engine::kBackKey);
        out.push_back(&button);
    }
    return out;
}

DialogParts FillDialog(SceneObject& root, DialogTable table)
{
    DialogParts parts;
    // With an empty washName parts.wash stays null, so callers that use it must name the wash.
    if (!table.washName.empty()) parts.wash = &MakeWash(root, std::move(table.washName), table.wash);
    // Content goes on the root unless a named card claims it; holdsContent on an unnamed card has
    // no effect.
    SceneObject* content = &root;
    if (!table.card.name.empty()) {
        DialogTable::Card& card = table.card;
        parts.card = &MakeImage(root, std::move(card.name), card.position, card.size, card.color, kCenter,
                                engine::Image::Shape::RoundedRectangle);
        if (card.holdsContent) content = &parts.card->object();
    }
    for (LabelRow& row : table.labels) {
        engine::Text& label = MakeText(*content, std::move(row.name), std::move(row.text), row.position, row.size,
                                       row.fontSize, row.color, row.anchor, row.align);
        label.bold = row.weight == Weight::Bold;
        parts.labels.push_back(&label);
    }
    parts.buttons = AddButtons(*content, std::move(table.buttons));
    return parts;
}

}  // namespace ui_build

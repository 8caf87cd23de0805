/*
 * Switches the models and the name label when the picker's index differs from the one last shown.
 */
#include "save/GMF_PickerShowcase.h"

void GMF_PickerShowcase::Show()
{
    GMF_PlayerSelection* p = picker.Get();
    // shown starts at -1, which differs from the picker's first index, so the first call fills the
    // display.
    if (!p || p->ShownIndex() == shown) return;
    shown = p->ShownIndex();
    for (size_t i = 0; i < p->Players.size(); ++i)
        if (engine::SceneObject* model = p->Players[i].Get()) model->SetActive(static_cast<int>(i) == shown);
    if (engine::Text* label = nameText.Get())
        label->text = shown < static_cast<int>(names.size()) ? names[static_cast<size_t>(shown)] : std::string();
}

#include "platform/KeyShortcut.h"

#include <algorithm>

#include "platform/Handle.h"
#include "platform/Pointer.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace engine {

namespace {

// Enabled shortcuts of every scene; few, so a list beats a per-frame search of the tree.
std::vector<KeyShortcut*>& Live()
{
    static std::vector<KeyShortcut*> live;
    return live;
}

// Its own pointer, so a held mouse or finger is not disturbed.
constexpr int kShortcutPointer = -3;

}  // namespace

void KeyShortcut::OnEnable()
{
    if (std::find(Live().begin(), Live().end(), this) == Live().end()) Live().push_back(this);
}

void KeyShortcut::OnDisable() { std::erase(Live(), this); }
void KeyShortcut::OnDestroy() { std::erase(Live(), this); }

void KeyShortcut::Describe(nlohmann::ordered_json& out) const
{
    out["key"] = std::string(Input::NameOf(key));
    if (pressOnFocusLoss) out["pressOnFocusLoss"] = true;
}

bool KeyShortcut::Due() const { return Input::GetKeyDown(key) || (pressOnFocusLoss && Input::FocusLost()); }

void KeyShortcut::FirePass(Scene& scene, PointerEvents& pointer)
{
    if (Live().empty()) return;
    // A click may remove shortcuts or add others: walk handles to a snapshot.
    std::vector<Handle<KeyShortcut>> due;
    for (KeyShortcut* s : Live())
        if (s->Due() && &s->object().scene() == &scene) due.emplace_back(s);
    for (const Handle<KeyShortcut>& h : due) {
        KeyShortcut* s = h.Get();
        if (!s || !s->isActiveAndEnabled() || !s->Due()) continue;
        auto* button = s->object().GetComponent<Button>();
        auto* rect = s->object().GetComponent<UiRect>();
        if (!button || !rect) continue;
        const Vector2 centre = rect->CanvasRect().Center();
        if (PointerEvents::WidgetAt(scene, centre) != button) continue;
        const Key key = s->key;
        const bool byKey = Input::GetKeyDown(key);
        if (pointer.Press(scene, kShortcutPointer, centre)) pointer.Release(scene, kShortcutPointer, centre);
        if (byKey) Input::Swallow(key);
    }
}

}  // namespace engine

/*
 * Turns pointer positions on the canvas into widget presses, clicks, slider drags, hover and text
 * focus. A search over the active canvases finds the topmost target at a point, and pressing,
 * moving, releasing and hovering all go through it. A press is kept under its pointer id from
 * Press until Release or Cancel, so several pointers can be down at once. Widgets are held through
 * handles and looked up again at each use, because one may go away between two events. Releasing
 * on a text field gives it the focus that typing and erasing then work on.
 */
#include "platform/Pointer.h"

#include <algorithm>
#include <vector>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace engine {

namespace {

// A widget component of the object, enabled or not.
Component* WidgetOn(SceneObject& o)
{
    // The order decides for an object carrying several widgets: a Button wins over a Slider, and
    // so on down.
    if (auto* b = o.GetComponent<Button>()) return b;
    if (auto* s = o.GetComponent<Slider>()) return s;
    if (auto* t = o.GetComponent<Toggle>()) return t;
    if (auto* f = o.GetComponent<TextField>()) return f;
    return nullptr;
}

bool Usable(Component& widget)
{
    if (!widget.enabled()) return false;
    if (auto* b = dynamic_cast<Button*>(&widget)) return b->interactable;
    return true;
}

// The nearest widget on the object or above it, usable or not.
Component* NearestWidget(SceneObject& o)
{
    // The walk starts at the object itself, so a caption image inside a button resolves to that
    // button.
    for (Transform* t = &o.transform; t; t = t->parent())
        if (Component* w = WidgetOn(t->object())) return w;
    return nullptr;
}

struct Target {
    // Both are null when nothing was hit; object alone is set when a plain image with no widget
    // above it was hit.
    SceneObject* object = nullptr;
    Component* widget = nullptr;
};

Target TargetAt(Scene& scene, const Vector2& canvas)
{
    Target top;
    for (SceneObject* root : CanvasRoots(scene)) {
        // Depth first in hierarchy order; the last match draws on top.
        std::vector<SceneObject*> stack{root};
        // Parents are visited before their children, and children are pushed in reverse so the
        // first is popped first. Skipping an object leaves its children unpushed, which drops the
        // whole subtree.
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            if (!o->activeInHierarchy()) continue;
            // Outside a mask nothing of its subtree is there to press.
            if (const auto* mask = o->GetComponent<RectMask>(); mask && mask->enabled() && !mask->MaskRect().Contains(canvas))
                continue;
            const auto* image = o->GetComponent<Image>();
            if (WidgetOn(*o) || (image && image->enabled() && image->raycastTarget))
                if (auto* r = o->GetComponent<UiRect>(); r && r->enabled() && r->CanvasRect().Contains(canvas)) {
                    // A disabled widget, its icons and captions included, neither takes the press
                    // nor hides what lies beneath it.
                    Component* w = NearestWidget(*o);
                    // A later match overwrites the earlier one, null widget included, so a plain
                    // raycast image covers a button drawn before it.
                    if (!w || Usable(*w)) top = {o, w};
                }
            const auto& kids = o->transform.Children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->object());
        }
    }
    return top;
}

}  // namespace

std::vector<SceneObject*> CanvasRoots(Scene& scene)
{
    std::vector<std::pair<int, SceneObject*>> found;
    for (SceneObject* root : scene.Roots()) {
        if (!root->activeInHierarchy()) continue;
        if (auto* canvas = root->GetComponent<Canvas>(); canvas && canvas->enabled())
            found.push_back({canvas->sortOrder, root});
    }
    // Stable, so canvases of equal sortOrder keep their scene order; the highest order comes last
    // and wins in TargetAt.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SceneObject*> out;
    out.reserve(found.size());
    for (const auto& [order, o] : found) out.push_back(o);
    return out;
}

Component* PointerEvents::WidgetAt(Scene& scene, const Vector2& canvas) { return TargetAt(scene, canvas).widget; }

SceneObject* PointerEvents::TopmostAt(Scene& scene, const Vector2& canvas) { return TargetAt(scene, canvas).object; }

bool PointerEvents::Press(Scene& scene, int pointerId, const Vector2& canvas)
{
    Component* w = WidgetAt(scene, canvas);
    if (!w) {
        // Drops any press still filed under this id, so a later Release cannot click its widget.
        presses.erase(pointerId);
        return false;
    }
    presses[pointerId] = {w, canvas, true};
    if (auto* s = dynamic_cast<Slider*>(w)) Drag(*s, canvas);
    return true;
}

void PointerEvents::Move(Scene& scene, int pointerId, const Vector2& canvas)
{
    auto it = presses.find(pointerId);
    if (it == presses.end()) return;
    it->second.at = canvas;
    Component* w = it->second.widget.Get();
    if (!w) return;
    // A slider follows its pointer even outside its own rectangle; other widgets only note whether
    // the pointer is still on them.
    if (auto* s = dynamic_cast<Slider*>(w)) Drag(*s, canvas);
    else it->second.over = WidgetAt(scene, canvas) == w;
}

bool PointerEvents::Release(Scene& scene, int pointerId, const Vector2& canvas)
{
    auto it = presses.find(pointerId);
    if (it == presses.end()) return false;
    // The handle is copied out first because erasing invalidates the iterator. The press is gone
    // before the widget reacts.
    Handle<Component> pressed = it->second.widget;
    presses.erase(it);
    Component* was = pressed.Get();
    // A click is a press and a release on the same widget: sliding off a button cancels it.
    if (!was || WidgetAt(scene, canvas) != was) return false;
    if (auto* b = dynamic_cast<Button*>(was)) return b->Click();
    if (auto* t = dynamic_cast<Toggle*>(was)) {
        t->SetIsOn(!t->isOn());
        return true;
    }
    if (auto* f = dynamic_cast<TextField*>(was)) {
        focused = f;
        return true;
    }
    return false;  // a slider's release ends its drag
}

void PointerEvents::Cancel(int pointerId) { presses.erase(pointerId); }

void PointerEvents::SetHoverPoint(const Vector2& canvas)
{
    hoverPoint = canvas;
    hoverKnown = true;
}

void PointerEvents::ClearHover()
{
    hoverKnown = false;
    hovered.Reset();
}

// Searches again from the stored point, so hover changes when widgets move under a resting
// pointer.
void PointerEvents::UpdateHover(Scene& scene) { hovered = hoverKnown ? WidgetAt(scene, hoverPoint) : nullptr; }

bool PointerEvents::IsPressed(const Component& widget) const
{
    for (const auto& [id, p] : presses)
        if (p.widget.Get() == &widget) return p.over;
    return false;
}

TextField* PointerEvents::Focused() const
{
    Component* f = focused.Get();
    // The cast holds because Release stores nothing but a TextField here.
    return f && f->isActiveAndEnabled() ? static_cast<TextField*>(f) : nullptr;
}

bool PointerEvents::TypeText(std::string_view utf8)
{
    TextField* field = Focused();
    if (!field) return false;
    field->text.append(utf8);
    return true;
}

bool PointerEvents::EraseLastCharacter()
{
    TextField* field = Focused();
    if (!field) return false;
    std::string& text = field->text;
    // Continuation bytes (10xxxxxx) belong to the character that starts before them.
    size_t end = text.size();
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
    // Takes the lead byte too: for the bytes 61 C3 A9, end stops at 2 and erasing from 1 leaves
    // 61. Empty text stays empty.
    text.erase(end > 0 ? end - 1 : 0);
    return true;
}

void PointerEvents::Reset()
{
    presses.clear();
    hovered.Reset();
    focused.Reset();
    hoverKnown = false;
}

void PointerEvents::Drag(Slider& slider, const Vector2& canvas)
{
    auto* r = slider.object().GetComponent<UiRect>();
    if (!r) return;
    const Rect rect = r->CanvasRect();
    // With x 100 and width 200, a pointer at 150 gives 0.25, so a 0 to 10 slider is set to 2.5. A
    // rectangle without width gives minValue.
    const float t = rect.width > 0 ? Mathf::Clamp01((canvas.x - rect.x) / rect.width) : 0.0f;
    slider.SetValue(slider.minValue + t * (slider.maxValue - slider.minValue));
}

}  // namespace engine

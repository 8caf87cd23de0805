/*
 * Works out where widgets lie on the canvas and changes their state. A rect is found by climbing
 * the parents each time it is asked for, with no rect cached, so it follows changes to transforms
 * and to the canvas extent. Sliders and toggles store a new value first and then call their
 * listener, only when the value differs.
 */
#include "platform/Ui.h"

#include <cmath>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace engine {

Rect UiRect::CanvasRect() const
{
    // A root, or a parent without a UiRect, leaves the whole canvas at scale 1 as the base.
    Rect parentRect{0, 0, CanvasExtent::size.x, CanvasExtent::size.y};
    Vector3 parentScale = Vector3::One();
    if (Transform* p = transform().parent())
        if (auto* pr = p->object().GetComponent<UiRect>()) {
            parentRect = pr->CanvasRect();
            parentScale = p->lossyScale();
        }
    const Vector3 s = Vector3::Scale(parentScale, transform().localScale);
    const Vector3& lp = transform().localPosition;
    // abs keeps the size of a mirrored, negatively scaled widget positive.
    float w = size.x * std::abs(s.x), h = size.y * std::abs(s.y);
    if (stretch || stretchWidth) w = parentRect.width + size.x * std::abs(s.x);
    if (stretch) h = parentRect.height + size.y * std::abs(s.y);
    // Centre anchor on a 1280-wide canvas with localPosition.x = 100: ax = 740; a width of 200
    // with a centred pivot then starts at x = 640.
    const float ax = parentRect.x + parentRect.width * anchor.x + lp.x * parentScale.x;
    const float ay = parentRect.y + parentRect.height * anchor.y + lp.y * parentScale.y;
    return {ax - w * pivot.x, ay - h * pivot.y, w, h};
}

Rect RectMask::MaskRect() const
{
    if (const UiRect* r = area.Get()) return r->CanvasRect();
    if (const UiRect* own = object().GetComponent<UiRect>()) return own->CanvasRect();
    return {};
}

void UiRect::Describe(nlohmann::ordered_json& out) const
{
    const Rect r = CanvasRect();
    out["rect"] = {r.x, r.y, r.width, r.height};
}

void Text::Describe(nlohmann::ordered_json& out) const { out["text"] = text; }

void Image::Describe(nlohmann::ordered_json& out) const
{
    out["fillAmount"] = fill;
    if (!sprite.empty()) out["sprite"] = sprite;
}

void Slider::SetValue(float v)
{
    v = Mathf::Clamp(v, minValue, maxValue);
    if (wholeNumbers) v = std::round(v);
    // Also ends the recursion when a listener sets the same value again.
    if (v == value_) return;
    value_ = v;
    if (onValueChanged) onValueChanged(v);
}

void Slider::Describe(nlohmann::ordered_json& out) const { out["value"] = value_; }

void Toggle::SetIsOn(bool value)
{
    if (on == value) return;
    on = value;
    if (onValueChanged) onValueChanged(value);
}

void Toggle::Describe(nlohmann::ordered_json& out) const { out["isOn"] = on; }

bool Button::Click()
{
    if (!interactable || !isActiveAndEnabled()) return false;
    // A listener may load a scene or remove this button; run a copy.
    const auto copy = listeners;
    for (const auto& listener : copy) listener();
    // True even with no listener: the press was taken.
    return true;
}

void Button::Describe(nlohmann::ordered_json& out) const { out["interactable"] = interactable; }

void TextField::Describe(nlohmann::ordered_json& out) const { out["text"] = text; }

}  // namespace engine

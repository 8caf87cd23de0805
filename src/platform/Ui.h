#pragma once
// UI widgets as components. They hold data only; the window front end draws them, presses reach
// them through PointerEvents (Pointer.h), and the automation dump reads them through Describe.
//
// Placement: every widget object carries a UiRect on a 1280x720 reference canvas. A rect sits at
// its anchor point inside its parent's rect (the canvas for a root), shifted by the object's
// transform.localPosition (x, y; +y is up), sized by size and scaled by transform.localScale.
// Drawing order is canvas sortOrder, then hierarchy order: later siblings draw on top and win clicks.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace engine {

class Scene;
class SceneObject;

constexpr float kCanvasWidth = 1280.0f;
constexpr float kCanvasHeight = 720.0f;

// The canvas as the window shows it: the reference canvas grown along the window's longer side, so
// edge anchors reach the window's edges and nothing laid out for 1280x720 is ever cut off. The front
// end sets it from the window's shape; headless runs keep the reference size.
struct CanvasExtent {
    static inline Vector2 size{kCanvasWidth, kCanvasHeight};
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // canvas units, origin bottom left
    bool Contains(const Vector2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vector2 Center() const { return {x + width / 2, y + height / 2}; }
};

// Marks the root of a UI tree; a stretched root rect covers the whole canvas extent.
class Canvas : public Component {
public:
    int sortOrder = 0;
};

class UiRect : public Component {
public:
    Vector2 anchor{0.5f, 0.5f};  // point of the parent rect, 0..1 on each axis
    Vector2 size{100, 100};
    Vector2 pivot{0.5f, 0.5f};
    bool stretch = false;       // fill the parent rect (size then adds to it)
    bool stretchWidth = false;  // span the parent's width only (size.x then adds to it)
    Rect CanvasRect() const;
    void Describe(nlohmann::ordered_json& out) const override;
};

class Text : public Component {
public:
    enum class Align { Left, Center, Right };
    std::string text;
    float fontSize = 28;
    Color color = Color::White();
    Align align = Align::Center;
    bool bold = false;
    void Describe(nlohmann::ordered_json& out) const override;
};

class Image : public Component {
public:
    enum class FillMethod { None, Horizontal, Radial360 };
    enum class Shape { Rectangle, RoundedRectangle, Circle, Icon };
    std::string sprite;  // icon or picture name; the front end draws a known set in code
    Color color = Color::White();
    Shape shape = Shape::Rectangle;
    bool raycastTarget = true;  // takes the pointer: what lies beneath it cannot be pressed through it
    FillMethod fillMethod = FillMethod::None;
    float fillAmount() const { return fill; }
    void SetFillAmount(float value) { fill = Mathf::Clamp01(value); }
    void Describe(nlohmann::ordered_json& out) const override;

private:
    float fill = 1.0f;
};

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value() const { return value_; }
    void SetValue(float v);  // clamped to the range, rounded when wholeNumbers
    std::function<void(float)> onValueChanged;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    float value_ = 0;
};

class Toggle : public Component {
public:
    bool isOn() const { return on; }
    void SetIsOn(bool value);
    std::function<void(bool)> onValueChanged;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    bool on = true;
};

// A click listener that calls target.*method(args...) while target lives, and nothing once it is
// gone: it holds a Handle, never a reference that could dangle.
template <class T, class C, class... Params, class... Args>
std::function<void()> Listener(T& target, void (C::*method)(Params...), Args... args)
{
    static_assert(std::is_base_of_v<C, T>, "the method must be the target's");
    return [target = Handle<T>(&target), method, args...] {
        if (T* t = target.Get()) (t->*method)(args...);
    };
}

class Button : public Component {
public:
    bool interactable = true;
    void AddListener(std::function<void()> listener) { listeners.push_back(std::move(listener)); }
    template <class T, class C, class... Params, class... Args>
    void AddListener(T& target, void (C::*method)(Params...), Args... args)
    {
        listeners.push_back(Listener(target, method, args...));
    }
    void RemoveAllListeners() { listeners.clear(); }
    // A button with no listener only takes presses (a modal panel's backdrop): it is not drawn as one.
    bool HasListeners() const { return !listeners.empty(); }
    // What a press does: nothing when not interactable or not active in the hierarchy.
    bool Click();
    void Describe(nlohmann::ordered_json& out) const override;

private:
    std::vector<std::function<void()>> listeners;
};

class TextField : public Component {
public:
    std::string text;
    std::string placeholder;
    void Describe(nlohmann::ordered_json& out) const override;
};

// Draws this object's subtree, and lets presses reach it, only inside the area's rect (the object's
// own rect when there is none): the window of a scrolling strip, whose pages beyond it neither show
// nor take presses.
class RectMask : public Component {
public:
    Handle<UiRect> area;
    Rect MaskRect() const;  // canvas units; empty when neither rect is there
};

// Active canvas roots in drawing order (sortOrder, then hierarchy order).
std::vector<SceneObject*> CanvasRoots(Scene& scene);

}  // namespace engine

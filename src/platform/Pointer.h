#pragma once
// The one pointer path of the UI: the window's mouse and fingers, the automation script's click and
// tap, and tests all press, move and release through here, so what a script clicks is what a player
// could click.
//
// What a point hits: the canvases in drawing order (sortOrder, then hierarchy order; later draws
// on top), and in them every active object with a UiRect that is a widget (Button, Slider, Toggle,
// TextField) or draws an Image that takes the pointer (Image::raycastTarget). The topmost one wins
// and gives the hit to itself or its nearest widget ancestor (a button's icon presses the button);
// an image with no widget above it swallows the press, so nothing beneath an overlay is hit. A
// disabled widget (a button that is not interactable) and its children let the pointer through.
//
// Per pointer id: a press remembers its widget; a slider follows the pointer while held; a release
// over the same widget clicks a button, flips a toggle or focuses a text field; a release anywhere
// else cancels.
//
// Typing goes to the focused text field: text as the device delivers it (UTF-8), and erasing a
// whole character, never half of one.
#include <map>
#include <string_view>

#include "platform/Handle.h"
#include "platform/Math.h"

namespace engine {

class Component;
class Scene;
class SceneObject;
class Slider;
class TextField;

constexpr int kMousePointer = -1;

class PointerEvents {
public:
    // The widget a press at this canvas point would reach, or none (nothing, or blocked).
    static Component* WidgetAt(Scene& scene, const Vector2& canvas);
    // The topmost pointer target under the point, widget or not (what blocks, for messages).
    static SceneObject* TopmostAt(Scene& scene, const Vector2& canvas);

    // True when a widget took the press: the pointer then belongs to the UI until released.
    bool Press(Scene& scene, int pointerId, const Vector2& canvas);
    void Move(Scene& scene, int pointerId, const Vector2& canvas);
    // True when the release completed a click (button clicked, toggle flipped, field focused).
    bool Release(Scene& scene, int pointerId, const Vector2& canvas);
    void Cancel(int pointerId);
    bool Holds(int pointerId) const { return presses.count(pointerId) != 0; }

    // The mouse's resting place, for hover looks; touches never hover.
    void SetHoverPoint(const Vector2& canvas);
    void ClearHover();
    // Once a frame, after the input is in: the hovered widget for this frame's looks.
    void UpdateHover(Scene& scene);

    // --- What the renderer reads ---
    Component* Hovered() const { return hovered.Get(); }
    // Pressed and still under its pointer: drawn pushed in.
    bool IsPressed(const Component& widget) const;
    TextField* Focused() const;

    // --- Typing into the focused field; false when no field has the focus ---
    bool TypeText(std::string_view utf8);
    bool EraseLastCharacter();
    void Unfocus() { focused.Reset(); }

    void Reset();

private:
    struct Held {
        Handle<Component> widget;
        Vector2 at;
        bool over = true;  // the pointer is over its widget
    };
    void Drag(Slider& slider, const Vector2& canvas);

    std::map<int, Held> presses;
    Handle<Component> hovered;
    Handle<Component> focused;
    Vector2 hoverPoint;
    bool hoverKnown = false;
};

}  // namespace engine

#pragma once
// Draws the scene's UI trees (Canvas roots and their UiRect widgets) with ImGui draw lists, and
// turns pointer presses into widget actions: a press and release over the same button clicks it,
// a press on a slider drags it, a click on a toggle flips it. The topmost widget under the
// pointer wins, in drawing order (canvas sortOrder, then hierarchy order).
//
// Canvases with sortOrder >= kOverlaySortOrder (the ads' full-screen overlays) go to the
// foreground list, over the immediate-mode windows too.
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Ui.h"
#include "render/CanvasMapping.h"

namespace engine {
class Scene;
class SceneObject;
class Component;
class Behaviour;
}  // namespace engine

namespace render {

constexpr int kOverlaySortOrder = 1000;

class UiRenderer {
public:
    // Adds the TTF fonts to ImGui's atlas; call before the atlas is uploaded. An error names the
    // missing file (fonts-dejavu-core); ImGui's built-in font then stands in.
    bool LoadFonts(std::string& error);

    // --- Pointer (mouse or one finger), in canvas units ---
    // True when a widget took the press (the driving controls must not see it then).
    bool PointerDown(engine::Scene& scene, const engine::Vector2& canvas);
    void PointerMove(engine::Scene& scene, const engine::Vector2& canvas);
    void PointerUp(engine::Scene& scene, const engine::Vector2& canvas);
    void PointerLeft() { hoverKnown = false; }

    // Draws every active canvas of the scene. behaviours: the UI trees' behaviours are added
    // (for OnGui).
    void Draw(engine::Scene& scene, const CanvasMapping& mapping, ImDrawList* back, ImDrawList* front,
              std::vector<engine::Behaviour*>& behaviours);

    // The topmost active widget (interactable Button, Slider or Toggle) under a canvas point.
    static engine::Component* WidgetAt(engine::Scene& scene, const engine::Vector2& canvas);
    // Active canvas roots in drawing order.
    static std::vector<engine::SceneObject*> CanvasRoots(engine::Scene& scene);

    // The font for a pixel size, and the size to draw it with.
    ImFont* FontFor(float pixelSize, bool bold) const;

private:
    void DrawTree(engine::SceneObject& root, const CanvasMapping& mapping, ImDrawList* list,
                  std::vector<engine::Behaviour*>& behaviours);
    void DrawObject(engine::SceneObject& o, const engine::Rect& rect, const CanvasMapping& mapping, ImDrawList* list);
    void DragSlider(engine::Slider& slider, const engine::Vector2& canvas);

    struct BakedFont {
        ImFont* font = nullptr;
        float pixels = 0;
        bool bold = false;
    };
    std::vector<BakedFont> fonts;

    engine::Handle<engine::Component> pressed;  // the widget the pointer went down on
    engine::Component* hovered = nullptr;       // this frame's, for the looks only
    engine::Vector2 pointer;
    bool pointerDown = false;
    bool hoverKnown = false;
};

// Draws text inside a window rect with our alignment rules (wrapped to the rect's width, centred
// vertically); used by the widgets and the driving controls.
void DrawTextInRect(ImDrawList* list, ImFont* font, float pixelSize, const std::string& text, const WindowRect& rect,
                    engine::Text::Align align, ImU32 color);

ImU32 ToImColor(const engine::Color& c, float alphaScale = 1.0f);

}  // namespace render

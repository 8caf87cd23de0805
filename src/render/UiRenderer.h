#pragma once
// Draws the scene's UI trees (Canvas roots and their UiRect widgets) with ImGui draw lists. What
// the pointer does to widgets is engine::PointerEvents' business; this only reads its hover and
// pressed state for the looks.
//
// Canvases with sortOrder >= kOverlaySortOrder (the ads' full-screen overlays) go to the
// foreground list, over the immediate-mode windows too.
#include <array>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Pointer.h"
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

    // Draws every active canvas of the scene.
    void Draw(engine::Scene& scene, const engine::PointerEvents& pointer, const CanvasMapping& mapping,
              ImDrawList* back, ImDrawList* front);

    // The font for a pixel size, and the size to draw it with.
    ImFont* FontFor(float pixelSize, bool bold) const;

private:
    void DrawTree(engine::SceneObject& root, const CanvasMapping& mapping, ImDrawList* list);
    void DrawObject(engine::SceneObject& o, const engine::Rect& rect, const CanvasMapping& mapping, ImDrawList* list);
    void NoteUnknownSprite(const std::string& sprite);
    std::vector<std::string> unknownSprites;  // logged once each

    struct BakedFont {
        ImFont* font = nullptr;
        float pixels = 0;
        bool bold = false;
    };
    std::vector<BakedFont> fonts;

    const engine::PointerEvents* pointer = nullptr;  // during Draw
};

// Text laid out inside a window rect with our alignment rules (wrapped to the rect's width, centred
// vertically): where each line is drawn, for the drawing and for layout checks.
struct TextLine {
    const char* begin = nullptr;
    const char* end = nullptr;
    float x = 0, y = 0, width = 0;  // window points, top left of the line
};
struct TextLayout {
    std::array<TextLine, 64> lines;
    int count = 0;
    WindowRect Ink(float pixelSize) const;  // the lines' box; empty with no text
};
TextLayout LayOutText(ImFont* font, float pixelSize, const std::string& text, const WindowRect& rect,
                      engine::Text::Align align);

// Draws text inside a window rect with our alignment rules (wrapped to the rect's width, centred
// vertically); used by the widgets and the driving controls.
void DrawTextInRect(ImDrawList* list, ImFont* font, float pixelSize, const std::string& text, const WindowRect& rect,
                    engine::Text::Align align, ImU32 color);

ImU32 ToImColor(const engine::Color& c, float alphaScale = 1.0f);

}  // namespace render

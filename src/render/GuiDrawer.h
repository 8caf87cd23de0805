#pragma once
// Draws what the immediate-mode GUI pass recorded (boxes, text lines, clip rects) into an ImGui draw
// list, and gives the GUI layer the real font's text widths.
#include <vector>

#include <imgui.h>

#include "platform/Gui.h"
#include "render/CanvasMapping.h"

namespace render {

class UiRenderer;

void DrawGuiCommands(ImDrawList* list, const std::vector<engine::GuiCommand>& commands, const CanvasMapping& mapping,
                     const UiRenderer& fonts);

// Installs the fonts' measure in the GUI layer; the returned guard takes it out again.
struct GuiMeasureGuard {
    explicit GuiMeasureGuard(const UiRenderer& fonts);
    ~GuiMeasureGuard();
    GuiMeasureGuard(const GuiMeasureGuard&) = delete;
    GuiMeasureGuard& operator=(const GuiMeasureGuard&) = delete;
};

}  // namespace render

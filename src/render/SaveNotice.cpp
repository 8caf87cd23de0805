/*
 * Draws one centred line of text on a filled rounded box while saves are failing, measuring the
 * text first so the box fits it at the canvas mapping's scale.
 */
#include "render/SaveNotice.h"

#include <imgui.h>

#include <cstring>

#include "platform/Preferences.h"
#include "render/UiRenderer.h"

namespace render {

bool DrawSaveNotice(ImDrawList* front, const CanvasMapping& mapping, const UiRenderer& ui)
{
    if (!engine::Preferences::SaveFailing()) return false;
    const float pixelSize = 26.0f * mapping.scale;
    ImFont* font = ui.FontFor(pixelSize, true);
    const char* text = kSaveNoticeText;
    const ImVec2 size = font->CalcTextSizeA(pixelSize, 1e9f, 0.0f, text, text + std::strlen(text));
    const float pad = 12.0f * mapping.scale;
    // Top centre, below the window's edge: clear of the HUD's corner buttons and the pedals.
    const ImVec2 a(mapping.windowWidth / 2 - size.x / 2 - pad, 16.0f * mapping.scale);
    // Twice the pad in width but one pad in height: at scale 1 the text gets 12 pixels on each
    // side and 6 above and below.
    const ImVec2 b(a.x + size.x + 2 * pad, a.y + size.y + pad);
    front->AddRectFilled(a, b, IM_COL32(170, 20, 20, 235), pad);
    front->AddText(font, pixelSize, ImVec2(a.x + pad, a.y + pad / 2), IM_COL32(255, 255, 255, 255), text);
    return true;
}

}  // namespace render

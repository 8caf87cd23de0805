/*
 * Replays recorded GUI commands in order into an ImGui draw list, multiplying canvas units by the
 * mapping's scale. Text is drawn with fonts chosen by pixel size and weight, and the guard lends
 * the same font set to the GUI layer for measuring. The measure stays installed for as long as the
 * guard lives.
 */
#include "render/GuiDrawer.h"

#include <cfloat>
#include <cmath>

#include "render/UiRenderer.h"

namespace render {

void DrawGuiCommands(ImDrawList* list, const std::vector<engine::GuiCommand>& commands, const CanvasMapping& mapping,
                     const UiRenderer& fonts)
{
    using Kind = engine::GuiCommand::Kind;
    const float s = mapping.scale;
    auto corner = [s](float x, float y) { return ImVec2(x * s, y * s); };
    int pushed = 0;
    for (const engine::GuiCommand& c : commands) {
        switch (c.kind) {
        case Kind::PushClip:
            list->PushClipRect(corner(c.rect.x, c.rect.y), corner(c.rect.x + c.rect.width, c.rect.y + c.rect.height), true);
            ++pushed;
            break;
        case Kind::PopClip:
            // A pop without a matching push is ignored, since it would take off a clip rect the
            // caller had put on the list.
            if (pushed > 0) {
                list->PopClipRect();
                --pushed;
            }
            break;
        case Kind::Box:
            list->AddRectFilled(corner(c.rect.x, c.rect.y), corner(c.rect.x + c.rect.width, c.rect.y + c.rect.height),
                                ToImColor(c.color));
            break;
        case Kind::Text: {
            const float lineHeight = c.rect.height * s;
            float x = c.rect.x * s;
            const float top = c.rect.y * s;
            const auto runs = c.richText ? engine::ParseRichText(c.text, c.color, c.fontSize)
                                         : std::vector<engine::RichRun>{{c.text, c.color, c.fontSize, false, false}};
            for (const engine::RichRun& run : runs) {
                const float px = run.fontSize * s;
                ImFont* font = fonts.FontFor(px, run.bold);
                const char* begin = run.text.data();
                const char* end = begin + run.text.size();
                const ImVec2 at(std::round(x), std::round(top + (lineHeight - px) * 0.5f));
                list->AddText(font, px, at, ToImColor(run.color), begin, end);
                x += font->CalcTextSizeA(px, FLT_MAX, 0, begin, end).x;
            }
            break;
        }
        }
    }
    while (pushed-- > 0) list->PopClipRect();
}

GuiMeasureGuard::GuiMeasureGuard(const UiRenderer& fonts)
{
    // The lambda holds a reference, so the fonts must outlive the guard.
    engine::Gui::SetTextMeasure([&fonts](std::string_view line, float size) {
        ImFont* font = fonts.FontFor(size, false);
        return font->CalcTextSizeA(size, FLT_MAX, 0, line.data(), line.data() + line.size()).x;
    });
}

// Clears the measure instead of restoring an earlier one, so guards must not be nested.
GuiMeasureGuard::~GuiMeasureGuard() { engine::Gui::SetTextMeasure(nullptr); }

}  // namespace render

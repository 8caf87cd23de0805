/*
 * Draws the canvas trees of a scene through ImGui draw lists and lays out their text. LoadFonts
 * fills the font table first, and FontFor picks from it for captions and the minimap. Draw then
 * hands each canvas root to DrawTree, which walks the active objects in hierarchy order, keeps the
 * mask clip rects balanced and passes objects with an enabled UiRect to DrawObject. DrawObject
 * maps the rect to window coordinates and paints image, minimap, slider, toggle and text in that
 * order, so later parts cover earlier ones. Pointer state is borrowed for the length of one Draw.
 */
#include "render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/Component.h"
#include "platform/Log.h"
#include "platform/Minimap.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "render/Icons.h"
#include "render/MinimapDrawing.h"

namespace render {

using engine::Vector2;

// --- Fonts ---

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// Baked once: drawing a baked size scaled up more than about 1.5x looks soft, so a few sizes cover
// 12 px labels up to 96 px titles on a 1080p window.
constexpr float kBakedPixels[] = {18, 36, 72, 128};

const ImWchar* GlyphRanges()
{
    // Inclusive pairs ended by a zero. The array is static because ImGui keeps the pointer and
    // reads it again when the atlas is built, after this function has returned.
    static const ImWchar ranges[] = {
        0x0020, 0x00FF,  // Basic Latin, Latin-1
        0x2010, 0x2027,  // dashes, quotes, bullet, ellipsis
        0x2030, 0x203A,
        0x20AC, 0x20AC,  // euro
        0x2190, 0x2193,  // arrows
        0x2605, 0x2606,  // stars
        0,
    };
    return ranges;
}

}  // namespace

// Returns false if either weight's file is missing, yet still leaves at least one entry in fonts,
// so text can be drawn after a failure. With both files missing, error names the bold one, which
// is tried last.
bool UiRenderer::LoadFonts(std::string& error)
{
    ImGuiIO& io = ImGui::GetIO();
    fonts.clear();
    bool ok = true;
    for (bool bold : {false, true}) {
        const std::string file = std::string(kFontDir) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
        // Checked beforehand because ImGui asserts on a font file it cannot open.
        if (!std::filesystem::exists(file)) {
            error = "font " + file + " is missing (Debian package fonts-dejavu-core); using ImGui's built-in font";
            ok = false;
            continue;
        }
        for (float px : kBakedPixels) {
            ImFontConfig config;
            config.OversampleH = 1;  // large sizes need no horizontal oversampling; keeps the atlas small
            config.OversampleV = 1;
            config.PixelSnapH = true;
            ImFont* f = io.Fonts->AddFontFromFileTTF(file.c_str(), px, &config, GlyphRanges());
            if (f) fonts.push_back({f, px, bold});
        }
    }
    // Neither weight gave a font. The built-in one is entered as 13 px regular, and FontFor hands
    // it out for bold requests as well.
    if (fonts.empty()) {
        ImFont* f = io.Fonts->AddFontDefault();
        fonts.push_back({f, 13, false});
    }
    // Has to follow the loading above, since FontFor searches the table just filled.
    io.FontDefault = FontFor(18, false);
    return ok;
}

ImFont* UiRenderer::FontFor(float pixelSize, bool bold) const
{
    // One pass keeps the best candidate so far. For 40 px the choice moves from 18 to 36 to 72
    // while the held size is too small, then stays at 72 because 128 is no closer. For 200 px it
    // climbs to 128 and is scaled up when drawn.
    const BakedFont* best = nullptr;
    for (const BakedFont& f : fonts) {
        // The other weight is skipped as long as the wanted weight has some entry; if it has none,
        // all entries compete, so a caption appears in the wrong weight rather than not at all.
        if (f.bold != bold && std::any_of(fonts.begin(), fonts.end(), [&](const BakedFont& g) { return g.bold == bold; }))
            continue;
        // The smallest baked size at or above the wanted one; the largest if none is.
        if (!best || (best->pixels < pixelSize && f.pixels > best->pixels) ||
            (f.pixels >= pixelSize && f.pixels < best->pixels))
            best = &f;
    }
    return best ? best->font : ImGui::GetFont();
}

ImU32 ToImColor(const engine::Color& c, float alphaScale)
{
    // Clamping comes first, so a colour pushed past 1 cannot spill into the neighbouring channel
    // of the packed value. 0.5 becomes 127.5 and rounds to 128.
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alphaScale));
}

// The returned lines point into the caller's string, so text must outlive the layout and stay
// unchanged while it is used. Text beyond the 64 lines of the array is dropped.
TextLayout LayOutText(ImFont* font, float pixelSize, const std::string& text, const WindowRect& rect,
                      engine::Text::Align align)
{
    TextLayout out;
    if (text.empty() || pixelSize < 1) return out;
    const float scale = pixelSize / font->FontSize;
    // At least one font size wide, so a rect of zero or negative width still gives the wrapping
    // something to work with.
    const float wrapWidth = std::max(rect.width, pixelSize);
    // Split into lines: explicit breaks first, then words wrapped to the rect's width.
    const char* s = text.c_str();
    const char* const textEnd = s + text.size();
    while (s < textEnd && out.count < static_cast<int>(out.lines.size())) {
        const char* lineEnd = font->CalcWordWrapPositionA(scale, s, textEnd, wrapWidth);
        if (lineEnd == s) lineEnd = s + 1;  // a word wider than the rect: break inside it
        // The wrap position may lie beyond an explicit break, so the line is cut at the first
        // newline inside it. Two newlines in a row give an empty line, which still takes up its
        // height.
        const char* nl = std::find(s, lineEnd, '\n');
        if (nl < lineEnd) lineEnd = nl;
        // Trailing spaces are left out of the measured width, otherwise centred and right-aligned
        // lines would sit too far left.
        const char* trimmed = lineEnd;
        while (trimmed > s && (trimmed[-1] == ' ')) --trimmed;
        const float w = font->CalcTextSizeA(pixelSize, FLT_MAX, 0, s, trimmed).x;
        out.lines[static_cast<size_t>(out.count++)] = {s, trimmed, 0, 0, w};
        s = lineEnd;
        // Steps over the break itself, then over the spaces after it, so a wrapped line does not
        // start indented. The step over a newline is also what moves the loop on after an empty
        // line.
        if (s < textEnd && (*s == '\n' || *s == ' ')) ++s;
        while (s < textEnd && *s == ' ') ++s;
    }
    // Lines are 1.1 font sizes apart and the block is centred as a whole. Two lines of 20 px in a
    // rect 100 high take 44, so the first starts at 28 plus 1 for half the line gap, at 29, and
    // the second at 51.
    const float lineHeight = pixelSize * 1.1f;
    float y = rect.y + (rect.height - lineHeight * static_cast<float>(out.count)) * 0.5f + (lineHeight - pixelSize) * 0.5f;
    for (int i = 0; i < out.count; ++i, y += lineHeight) {
        TextLine& line = out.lines[static_cast<size_t>(i)];
        line.x = rect.x;
        if (align == engine::Text::Align::Center) line.x += (rect.width - line.width) * 0.5f;
        else if (align == engine::Text::Align::Right) line.x += rect.width - line.width;
        // Whole coordinates keep the glyph edges sharp; fractional ones would blur them through
        // texture filtering.
        line.x = std::round(line.x);
        line.y = std::round(y);
    }
    return out;
}

// The height runs from the first line's top to the last line's top plus one font size, without the
// gap below. Lines at 29 and 51 in 20 px text give a box 42 high.
WindowRect TextLayout::Ink(float pixelSize) const
{
    if (count == 0) return {};
    float left = lines[0].x, right = lines[0].x + lines[0].width;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, lines[static_cast<size_t>(i)].x);
        right = std::max(right, lines[static_cast<size_t>(i)].x + lines[static_cast<size_t>(i)].width);
    }
    const float top = lines[0].y;
    return {left, top, right - left, lines[static_cast<size_t>(count - 1)].y + pixelSize - top};
}

void DrawTextInRect(ImDrawList* list, ImFont* font, float pixelSize, const std::string& text, const WindowRect& rect,
                    engine::Text::Align align, ImU32 color)
{
    // A fully transparent colour skips the layout work too.
    if ((color >> IM_COL32_A_SHIFT) == 0) return;
    const TextLayout layout = LayOutText(font, pixelSize, text, rect, align);
    for (int i = 0; i < layout.count; ++i) {
        const TextLine& line = layout.lines[static_cast<size_t>(i)];
        list->AddText(font, pixelSize, ImVec2(line.x, line.y), color, line.begin, line.end);
    }
}

void UiRenderer::NoteUnknownSprite(const std::string& sprite)
{
    // Drawing asks again on each frame, so the names already reported are kept to stop the log
    // from filling up.
    if (std::find(unknownSprites.begin(), unknownSprites.end(), sprite) != unknownSprites.end()) return;
    unknownSprites.push_back(sprite);
    engine::Log::Info("Image sprite '" + sprite + "' is no icon we draw; drawing its shape only");
}

// --- Drawing ---

namespace {

engine::Color Shade(engine::Color c, float factor)
{
    // factor > 1 lightens towards white, < 1 darkens.
    if (factor >= 1) {
        // The excess over 1 is the share of the way to white: factor 1.14 takes 0.5 to 0.57, and
        // factor 1 changes nothing. Alpha is kept in both directions.
        const float t = factor - 1;
        return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
    }
    return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

engine::Color Greyed(engine::Color c)
{
    // A brightness-weighted grey, squeezed into 0.1 to 0.9 so that black and white both look
    // washed out, at 60% of the alpha.
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {grey * 0.8f + 0.1f, grey * 0.8f + 0.1f, grey * 0.8f + 0.1f, c.a * 0.6f};
}

void FillShape(ImDrawList* list, engine::Image::Shape shape, ImVec2 a, ImVec2 b, ImU32 color, float rounding)
{
    switch (shape) {
    case engine::Image::Shape::Circle: {
        // The circle is centred and fits the shorter side, so a wide rect does not stretch it. Its
        // segments grow with the radius: 50 gives 30, within 16 to 64.
        const ImVec2 c{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
        const float r = std::min(b.x - a.x, b.y - a.y) * 0.5f;
        list->AddCircleFilled(c, r, color, std::clamp(static_cast<int>(r * 0.6f), 16, 64));
        break;
    }
    case engine::Image::Shape::RoundedRectangle: list->AddRectFilled(a, b, color, rounding); break;
    default: list->AddRectFilled(a, b, color); break;
    }
}

// A filled pie from 12 o'clock, clockwise, over fraction of the turn, clipped by the caller.
void FillPie(ImDrawList* list, ImVec2 c, float r, float fraction, ImU32 color)
{
    constexpr float kTwoPi = 6.2831853f;
    // Window y grows downwards, so minus a quarter turn is the top and growing angles run
    // clockwise.
    const float start = -kTwoPi / 4;
    // In proportion to the angle, so edges look equally smooth at any fill: a quarter turn gets 12
    // triangles, and a sliver still gets 2.
    const int segments = std::max(2, static_cast<int>(48 * fraction));
    // Fan triangles: the pie is not convex past half a turn, so no convex fill of the whole path.
    ImVec2 prev{c.x + r * std::cos(start), c.y + r * std::sin(start)};
    for (int i = 1; i <= segments; ++i) {
        const float a = start + kTwoPi * fraction * static_cast<float>(i) / static_cast<float>(segments);
        const ImVec2 next{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        list->AddTriangleFilled(c, prev, next, color);
        prev = next;
    }
}

}  // namespace

void UiRenderer::Draw(engine::Scene& scene, const engine::PointerEvents& pointerEvents, const CanvasMapping& mapping,
                      ImDrawList* back, ImDrawList* front)
{
    // DrawObject reads this for hover and pressed looks. It is cleared again below, so no pointer
    // to the caller's object is kept between frames.
    pointer = &pointerEvents;
    for (engine::SceneObject* root : engine::CanvasRoots(scene)) {
        const int order = root->GetComponent<engine::Canvas>()->sortOrder;
        DrawTree(*root, mapping, order >= kOverlaySortOrder ? front : back);
    }
    pointer = nullptr;
}

void UiRenderer::DrawTree(engine::SceneObject& root, const CanvasMapping& mapping, ImDrawList* list)
{
    // Depth first in hierarchy order; a small explicit stack keeps deep trees off the call stack,
    // and a marker after a masked subtree ends its clip rect.
    struct Entry {
        engine::SceneObject* object;
        bool endMask;
    };
    // The stack is last in, first out, and the order of pushes below rests on that.
    std::vector<Entry> stack{{&root, false}};
    while (!stack.empty()) {
        const Entry e = stack.back();
        stack.pop_back();
        if (e.endMask) {
            list->PopClipRect();
            continue;
        }
        engine::SceneObject& o = *e.object;
        // Leaves out the whole subtree, and does so before a clip rect is pushed, so pushes and
        // pops stay paired.
        if (!o.activeInHierarchy()) continue;
        if (const auto* mask = o.GetComponent<engine::RectMask>(); mask && mask->enabled()) {
            const WindowRect w = mapping.ToWindow(mask->MaskRect());
            // The last argument intersects the new clip rect with the current one, so a nested
            // mask cannot show more than the mask around it.
            list->PushClipRect(ImVec2(w.x, w.y), ImVec2(w.Right(), w.Bottom()), true);
            // Pushed before the children, so it comes off the stack after the last of their
            // descendants and ends the clip there. The masked object itself is drawn inside the
            // clip too.
            stack.push_back({nullptr, true});
        }
        // A missing or disabled UiRect hides just this object; its children are still visited.
        if (auto* r = o.GetComponent<engine::UiRect>(); r && r->enabled()) DrawObject(o, r->CanvasRect(), mapping, list);
        const auto& kids = o.transform.Children();
        // Pushed in reverse so that the first child is drawn first and later siblings lie over it.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({&(*it)->object(), false});
    }
}

void UiRenderer::DrawObject(engine::SceneObject& o, const engine::Rect& rect, const CanvasMapping& mapping,
                            ImDrawList* list)
{
    const WindowRect w = mapping.ToWindow(rect);
    const ImVec2 a{w.x, w.y}, b{w.Right(), w.Bottom()};
    const float rounding = std::min({w.width, w.height}) * 0.22f;

    // How a button looks now: pressed, hovered, disabled, or plain. Captions and icons of a button
    // (its children) dim with it when it is disabled.
    auto* button = o.GetComponent<engine::Button>();
    engine::Button* parentButton = nullptr;
    if (!button)
        if (engine::Transform* p = o.transform.parent()) parentButton = p->object().GetComponent<engine::Button>();
    // An object with its own Button goes by that one alone. Otherwise the direct parent counts,
    // not buttons further up.
    const bool disabled = (button && !button->interactable) || (parentButton && !parentButton->interactable);
    const bool isPressed = button && pointer && pointer->IsPressed(*button);
    const bool isHovered = button && pointer && pointer->Hovered() == button;

    if (auto* image = o.GetComponent<engine::Image>(); image && image->enabled()) {
        engine::Color color = image->color;
        // Sprites on plain shapes name a look rather than a picture: "..._selected" rings the
        // shape, "..._locked" darkens it, "..._open" is the shape as it is; an icon name draws
        // that icon over the shape.
        const std::string& sprite = image->sprite;
        const bool selectedLook = sprite.ends_with("_selected");
        const bool lockedLook = sprite.ends_with("_locked");
        const bool openLook = sprite.ends_with("_open");  // the plain face, as bright as its colour
        // Applied before the button state, so the two multiply: a pressed locked button ends at
        // 0.6 x 0.72, about 0.43 of its colour.
        if (lockedLook) color = Shade(color, 0.6f);
        if (disabled) color = Greyed(color);
        else if (isPressed) color = Shade(color, 0.72f);
        else if (isHovered) color = Shade(color, 1.14f);
        const ImU32 col = ToImColor(color);
        const float fill = image->fillMethod == engine::Image::FillMethod::None ? 1.0f : image->fillAmount();
        if (fill > 0) {
            bool clipped = false;
            // The shape is drawn at full size and cut on the right, so its rounded left end does
            // not change as it fills. A fill of 0.25 on a width of 200 shows the left 50.
            if (image->fillMethod == engine::Image::FillMethod::Horizontal && fill < 1) {
                list->PushClipRect(a, ImVec2(a.x + w.width * fill, b.y), true);
                clipped = true;
            }
            if (image->fillMethod == engine::Image::FillMethod::Radial360 && fill < 1) {
                list->PushClipRect(a, b, true);
                const ImVec2 c{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
                // A circle's pie ends at its edge. For other shapes the radius is half the
                // diagonal, so the pie reaches the corners and the clip rect trims it: about 112
                // for 200 by 100.
                const float radius = image->shape == engine::Image::Shape::Circle
                                         ? std::min(w.width, w.height) * 0.5f
                                         : std::hypot(w.width, w.height) * 0.5f;
                FillPie(list, c, radius, fill, col);
                list->PopClipRect();
            } else if (image->shape == engine::Image::Shape::Icon) {
                if (!DrawIcon(list, sprite, a, b, col)) {
                    FillShape(list, engine::Image::Shape::RoundedRectangle, a, b, col, rounding);
                    NoteUnknownSprite(sprite);
                }
            } else {
                FillShape(list, image->shape, a, b, col, rounding);
                if (selectedLook)
                    list->AddRect(a, b, IM_COL32(255, 255, 255, 255), rounding, 0, std::max(2.0f, 4 * mapping.scale));
                if (!sprite.empty() && !selectedLook && !lockedLook && !openLook) {
                    // The icon keeps 15% of the shorter side free all round, so the shape shows as
                    // a border.
                    const float inset = std::min(w.width, w.height) * 0.15f;
                    if (!DrawIcon(list, sprite, ImVec2(a.x + inset, a.y + inset), ImVec2(b.x - inset, b.y - inset),
                                  IM_COL32(255, 255, 255, disabled ? 150 : 255)))
                        NoteUnknownSprite(sprite);
                }
            }
            if (clipped) list->PopClipRect();
        }
        // Stands outside the fill test, so a button whose image is filled to 0 still shows its
        // edge.
        if (button && !disabled && button->HasListeners())  // a thin lower edge reads as "pressable"
            list->AddRectFilled(ImVec2(a.x + rounding * 0.5f, b.y - std::max(2.0f, w.height * 0.06f)),
                                ImVec2(b.x - rounding * 0.5f, b.y), IM_COL32(0, 0, 0, isPressed ? 20 : 60), rounding);
    }

    if (auto* map = o.GetComponent<engine::Minimap>(); map && map->enabled())
        DrawMinimap(list, *map, w, FontFor(w.height * 0.07f, true));

    // The built-in look is for a slider without children; child objects are drawn by the tree walk
    // as widgets of their own.
    if (auto* slider = o.GetComponent<engine::Slider>(); slider && o.transform.childCount() == 0) {
        const float span = slider->maxValue - slider->minValue;
        // An empty range puts the knob at the left end instead of dividing by zero. With 0 to 10
        // and a value of 2.5, t is 0.25 and the knob sits at 50 on a 200 wide track.
        const float t = span != 0 ? std::clamp((slider->value() - slider->minValue) / span, 0.0f, 1.0f) : 0.0f;
        const float trackH = std::max(4.0f, w.height * 0.3f);
        const float cy = (a.y + b.y) * 0.5f;
        list->AddRectFilled(ImVec2(a.x, cy - trackH / 2), ImVec2(b.x, cy + trackH / 2), IM_COL32(20, 30, 44, 220), trackH / 2);
        const float x = a.x + w.width * t;
        list->AddRectFilled(ImVec2(a.x, cy - trackH / 2), ImVec2(x, cy + trackH / 2), IM_COL32(242, 169, 34, 255), trackH / 2);
        const float knob = std::max(6.0f, w.height * 0.45f);
        list->AddCircleFilled(ImVec2(x, cy), knob, IM_COL32(255, 255, 255, 255), 24);
        list->AddCircle(ImVec2(x, cy), knob, IM_COL32(0, 0, 0, 80), 24, 2.0f);
    }

    if (auto* toggle = o.GetComponent<engine::Toggle>(); toggle && o.transform.childCount() == 0) {
        // A switch: a pill with a knob on the right when on.
        const float h = std::min(w.height, w.width * 0.5f);
        // The pill is twice as wide as high and centred. In a rect 100 by 80 its height is 50, so
        // it fills the width and leaves 15 above and below.
        const ImVec2 pa{a.x + (w.width - 2 * h) * 0.5f, a.y + (w.height - h) * 0.5f};
        const ImVec2 pb{pa.x + 2 * h, pa.y + h};
        const bool on = toggle->isOn();
        list->AddRectFilled(pa, pb, on ? IM_COL32(63, 174, 90, 255) : IM_COL32(90, 100, 112, 255), h / 2);
        const float knobX = on ? pb.x - h / 2 : pa.x + h / 2;
        list->AddCircleFilled(ImVec2(knobX, (pa.y + pb.y) / 2), h * 0.42f, IM_COL32(255, 255, 255, 255), 24);
    }

    if (auto* text = o.GetComponent<engine::Text>(); text && text->enabled() && !text->text.empty()) {
        // Font sizes are in canvas units. The scaled size is used both to choose the baked font
        // and to draw with it.
        const float px = text->fontSize * mapping.scale;
        engine::Color color = text->color;
        if (disabled) color.a *= 0.55f;
        DrawTextInRect(list, FontFor(px, text->bold), px, text->text, w, text->align, ToImColor(color));
    }
}

}  // namespace render

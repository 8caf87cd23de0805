#pragma once
// The immediate-mode drawing layer for diagnostic screens: behaviours call it from OnGui, in every
// GUI pass, to draw groups, scroll views and labels. It records what is drawn as a list of
// commands (boxes, text lines, clip rects); headless runs keep the list for tests to read, the
// window draws it after the pass. Nothing here depends on who runs the pass.
//
// Coordinates are canvas units with the origin at the top left of the screen, +y down (the
// screen being the canvas extent, 1280x720 headless); a group or a scroll view moves the origin of
// what is drawn inside it.
//
//   Gui::BeginGroup({x, y, w, h}, backgroundStyle);
//   scroll = Gui::BeginScrollView({0, 0, w, h}, scroll, {0, 0, contentW, contentH}, false, true);
//   Gui::Label({0, 0, contentW, contentH}, text, textStyle);
//   Gui::EndScrollView();
//   Gui::EndGroup();
//
// Labels lay out only the lines that are inside the visible clip: a GuiText keeps the start of
// every line, so a 100 000-line text draws as cheaply as a short one.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Color.h"
#include "platform/Math.h"

namespace engine {

struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(const Vector2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// A small picture for backgrounds; a 1x1 one is a plain colour.
class GuiTexture {
public:
    GuiTexture(int width, int height);
    int width() const { return w; }
    int height() const { return h; }
    void SetPixel(int x, int y, const Color& color);
    Color GetPixel(int x, int y) const;
    void Apply() { ++version; }  // uploads what SetPixel changed (the window reads it again)
    int Version() const { return version; }

private:
    int w, h;
    int version = 0;
    std::vector<Color> pixels;
};

struct GuiStyle {
    float fontSize = 14;
    Color textColor = Color::White();
    bool richText = false;  // <b>, <i>, <color=...>, <size=...> markup
    std::shared_ptr<const GuiTexture> background;
};

// Scrollbar sizes of the shared skin; 0 keeps the default.
struct GuiSkin {
    struct Part {
        float fixedWidth = 0;
        float fixedHeight = 0;
    };
    Part verticalScrollbar{15, 0}, verticalScrollbarThumb{15, 0};
    Part horizontalScrollbar{0, 15}, horizontalScrollbarThumb{0, 15};
};

// A text of many lines that knows where each line starts; it only grows.
class GuiText {
public:
    void Append(std::string_view more);
    const std::string& str() const { return text; }
    bool empty() const { return text.empty(); }
    size_t size() const { return text.size(); }
    size_t LineCount() const { return starts.size(); }
    std::string_view Line(size_t index) const;
    // Width of the widest line at a font size (markup left out when richText); measured once per
    // line and kept.
    float MaxLineWidth(float fontSize, bool richText) const;

private:
    std::string text;
    std::vector<size_t> starts{0};
    mutable size_t measuredLines = 0;
    mutable float measuredFontSize = -1;
    mutable bool measuredRich = false;
    mutable int measuredGeneration = -1;
    mutable float maxWidth = 0;
};

struct GuiCommand {
    enum class Kind { Box, Text, PushClip, PopClip };
    Kind kind = Kind::Box;
    GuiRect rect;  // screen coordinates; for Text the line's box
    Color color;
    std::string text;  // one line
    float fontSize = 0;
    bool richText = false;
};

// One run of a rich-text line: text drawn in one look.
struct RichRun {
    std::string text;
    Color color;
    float fontSize = 0;
    bool bold = false;
    bool italic = false;
};

class Gui {
public:
    static GuiSkin& skin();
    static Vector2 ScreenSize();

    static void BeginGroup(const GuiRect& position, const GuiStyle& style);
    static void EndGroup();
    // Returns the scroll position after this frame's input, clamped to the content; an infinite
    // coordinate asks for the far end.
    static Vector2 BeginScrollView(const GuiRect& position, Vector2 scrollPosition, const GuiRect& viewRect,
                                   bool alwaysShowHorizontal, bool alwaysShowVertical);
    static void EndScrollView();
    static void Label(const GuiRect& position, const GuiText& text, const GuiStyle& style);
    static void Label(const GuiRect& position, std::string_view text, const GuiStyle& style);
    // The size a label needs to show every line of text.
    static Vector2 CalcSize(const GuiText& text, const GuiStyle& style);
    static float LineHeight(float fontSize) { return fontSize * 1.2f; }

    // Width of one line of text; the window installs its font's measure, headless runs use a fixed
    // advance of half the font size per character.
    static float TextWidth(std::string_view line, float fontSize, bool richText);
    static void SetTextMeasure(std::function<float(std::string_view, float)> measure);
    static int MeasureGeneration();

    // --- The recording ---
    static void BeginPass();  // Scene::GuiPass calls it first
    static const std::vector<GuiCommand>& Commands();
    static std::vector<std::string> DrawnLines();  // the Text commands' texts, in order
    static void ResetForTests();
};

// Splits a line with markup into runs; tags it does not know are drawn as text.
std::vector<RichRun> ParseRichText(std::string_view line, const Color& color, float fontSize);
std::string StripRichText(std::string_view line);

}  // namespace engine

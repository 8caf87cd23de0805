/*
 * Records the boxes, text lines and clip changes of a GUI pass as a command list, and handles the
 * scroll dragging that goes with it. BeginPass empties the list; each Begin call then shifts a
 * shared origin and narrows a clip stack, and its End call undoes both, so Begin and End must
 * nest. Labels use that origin and clip to emit just the lines in view. The skin, the text measure
 * and the current drag live in the same shared state but carry over from pass to pass. Rich-text
 * parsing stands apart and also serves measuring, which must leave markup out.
 */
#include "platform/Gui.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Input.h"
#include "platform/Ui.h"

// Index
//   --- Textures and texts ---
//   --- Pass state ---
//   --- Groups and scroll views ---
//   --- Labels and measuring ---
//   --- Rich text ---

namespace engine {

// --- Textures and texts ---

GuiTexture::GuiTexture(int width, int height)
    : w(std::max(width, 1)), h(std::max(height, 1)), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), Color::White())
{
}

// Writes outside the picture are dropped, while GetPixel clamps to the nearest edge pixel.
void GuiTexture::SetPixel(int x, int y, const Color& color)
{
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    // Pixels lie row by row: in a picture 4 wide, (1, 2) is index 2 * 4 + 1 = 9.
    pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = color;
}

Color GuiTexture::GetPixel(int x, int y) const
{
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
}

// Each newline starts a new line just after it: "a\nb" added to an empty text gives starts {0, 2}.
// The old size is taken before appending, as the offsets found in the new piece count from there.
void GuiText::Append(std::string_view more)
{
    const size_t base = text.size();
    text.append(more);
    for (size_t i = 0; i < more.size(); ++i)
        if (more[i] == '\n') starts.push_back(base + i + 1);
}

// The result views into the stored text, so it holds only until the next Append. An index past the
// end gives an empty line.
std::string_view GuiText::Line(size_t index) const
{
    if (index >= starts.size()) return {};
    const size_t begin = starts[index];
    // The next line's start minus one leaves the newline itself out; the last line runs to the end
    // of the text.
    const size_t end = index + 1 < starts.size() ? starts[index + 1] - 1 : text.size();
    return std::string_view(text).substr(begin, end - begin);
}

// Keeps a running maximum over finished lines, so a call after an Append measures just the newly
// finished lines and the last one. The kept width holds for one font size, markup setting and text
// measure; a change in one of them starts the count over.
float GuiText::MaxLineWidth(float fontSize, bool richText) const
{
    if (fontSize != measuredFontSize || richText != measuredRich || measuredGeneration != Gui::MeasureGeneration()) {
        measuredFontSize = fontSize;
        measuredRich = richText;
        measuredGeneration = Gui::MeasureGeneration();
        measuredLines = 0;
        maxWidth = 0;
    }
    // Every line but the last is finished: measure it once. The last may still grow.
    const size_t finished = starts.size() - 1;
    // The starts list begins with one entry and only grows, so the subtraction above cannot go
    // below zero.
    for (; measuredLines < finished; ++measuredLines)
        maxWidth = std::max(maxWidth, Gui::TextWidth(Line(measuredLines), fontSize, richText));
    return std::max(maxWidth, Gui::TextWidth(Line(finished), fontSize, richText));
}

// --- Pass state ---

namespace {

// What BeginScrollView leaves for EndScrollView: the origin to restore, and the bars, which can be
// drawn only after the content.
struct ScrollFrame {
    Vector2 savedOrigin;
    GuiRect track[2];  // vertical, horizontal (empty width: not shown)
    GuiRect thumb[2];
};

enum class Drag { None, Content, VerticalThumb, HorizontalThumb };

// The state shared by the calls of a pass. BeginPass clears the commands and the stacks but leaves
// the skin, the measure and the drag fields, since a drag spans many passes.
struct PassState {
    GuiSkin skin;
    std::vector<GuiCommand> commands;
    std::vector<GuiRect> clips;
    std::vector<Vector2> groupOrigins;
    std::vector<ScrollFrame> scrolls;
    Vector2 origin;
    int scrollIndex = 0;  // which scroll view of the pass this is: the id a drag sticks to
    // The scrollIndex of the view being dragged, -1 for none. A screen has to open its scroll
    // views in the same order in each pass, or the drag would move to another view.
    int dragView = -1;
    Drag drag = Drag::None;
    // Where the pointer was when the drag was last handled; the scroll moves by the difference.
    Vector2 lastPointer;
    std::function<float(std::string_view, float)> measure;
    // Raised with each new measure so that every GuiText drops its kept widths. A GuiText starts
    // at -1, which never matches a count that starts at 0.
    int measureGeneration = 0;
};
PassState& P()
{
    static PassState p;
    return p;
}

GuiRect Offset(const GuiRect& r, const Vector2& by) { return {r.x + by.x, r.y + by.y, r.width, r.height}; }

// Rects that do not meet give zero size, never a negative one: x spans 0..10 and 20..30 give x0 =
// 20, x1 = 10 and width 0. Such a rect contains no point and Box skips it.
GuiRect Intersect(const GuiRect& a, const GuiRect& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// With no group or scroll view open, the whole screen is the clip.
GuiRect CurrentClip()
{
    if (!P().clips.empty()) return P().clips.back();
    const Vector2 s = Gui::ScreenSize();
    return {0, 0, s.x, s.y};
}

void PushClip(const GuiRect& r)
{
    // The stored clip is already cut by its parent, so the top of the stack alone tells what is
    // visible, and a nested group cannot draw outside the one around it.
    const GuiRect clip = Intersect(CurrentClip(), r);
    P().clips.push_back(clip);
    GuiCommand c;
    c.kind = GuiCommand::Kind::PushClip;
    c.rect = clip;
    P().commands.push_back(std::move(c));
}

void PopClip()
{
    // Emits nothing when no clip is open, so the list never has more PopClip commands than
    // PushClip ones.
    if (P().clips.empty()) return;
    P().clips.pop_back();
    GuiCommand c;
    c.kind = GuiCommand::Kind::PopClip;
    P().commands.push_back(std::move(c));
}

void Box(const GuiRect& r, const Color& color)
{
    // Empty or fully transparent boxes are left out; EndScrollView relies on this for bars that
    // are not shown.
    if (r.width <= 0 || r.height <= 0 || color.a <= 0) return;
    GuiCommand c;
    c.kind = GuiCommand::Kind::Box;
    c.rect = r;
    c.color = color;
    P().commands.push_back(std::move(c));
}

// The pointer in GUI coordinates, and whether it is held: the mouse's left button or a finger.
bool Pointer(Vector2& at, bool& pressedNow)
{
    const float screenHeight = Gui::ScreenSize().y;
    // A touch takes precedence over the mouse. Input positions count y from the bottom and the GUI
    // from the top, so on a screen 720 high an input y of 700 becomes 20.
    if (Input::touchCount() > 0) {
        const Touch t = Input::GetTouch(0);
        at = {t.position.x, screenHeight - t.position.y};
        pressedNow = t.phase == TouchPhase::Began;
        // The finger's last report, Ended or Canceled, already counts as not held, so the drag
        // ends in that pass.
        return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    }
    const Vector2 m = Input::mousePosition();
    at = {m.x, screenHeight - m.y};
    pressedNow = Input::GetMouseButtonDown(0);
    return Input::GetMouseButton(0);
}

constexpr Color kTrackColor{0.12f, 0.12f, 0.14f, 0.75f};
constexpr Color kThumbColor{0.72f, 0.74f, 0.78f, 0.95f};
// Keeps the thumb large enough to grab: 200 visible units of a 100,000-unit text would otherwise
// give a thumb 0.4 long.
constexpr float kMinThumb = 24;

}  // namespace

GuiSkin& Gui::skin() { return P().skin; }
Vector2 Gui::ScreenSize() { return CanvasExtent::size; }

// Must run before the pass draws. It also drops groups and scroll views left open by the previous
// pass, so their origin and clip do not leak into this one.
void Gui::BeginPass()
{
    PassState& p = P();
    p.commands.clear();
    p.clips.clear();
    p.groupOrigins.clear();
    p.scrolls.clear();
    p.origin = {};
    p.scrollIndex = 0;
}

const std::vector<GuiCommand>& Gui::Commands() { return P().commands; }

// Texts come as they were given, markup included. Blank lines are absent, because EmitLine records
// no command for them.
std::vector<std::string> Gui::DrawnLines()
{
    std::vector<std::string> out;
    for (const GuiCommand& c : P().commands)
        if (c.kind == GuiCommand::Kind::Text) out.push_back(c.text);
    return out;
}

// Puts the skin, the commands and the drag back to their defaults, but carries the installed text
// measure across.
void Gui::ResetForTests()
{
    const auto measure = P().measure;
    P() = PassState{};
    P().measure = measure;
}

// --- Groups and scroll views ---

void Gui::BeginGroup(const GuiRect& position, const GuiStyle& style)
{
    PassState& p = P();
    const GuiRect screen = Offset(position, p.origin);
    // The background is a single flat box in the colour of pixel (0, 0). It is recorded before the
    // group's own clip is pushed, so it is cut to the outer clip here.
    if (style.background) Box(Intersect(screen, CurrentClip()), style.background->GetPixel(0, 0));
    PushClip(screen);
    p.groupOrigins.push_back(p.origin);
    // From here on, positions count from the group's corner: a label at (5, 5) in a group at (100,
    // 50) is drawn at (105, 55).
    p.origin = {screen.x, screen.y};
}

void Gui::EndGroup()
{
    PassState& p = P();
    if (p.groupOrigins.empty()) return;  // an End without its Begin: nothing to close
    PopClip();
    p.origin = p.groupOrigins.back();
    p.groupOrigins.pop_back();
}

// Settles which bars show, applies this pass's pointer movement to the scroll, clamps it, and
// places the thumbs from the clamped value. It then opens the clip and origin for the content. The
// view keeps no scroll position of its own, so the caller must store the result and pass it in
// next time.
Vector2 Gui::BeginScrollView(const GuiRect& position, Vector2 scroll, const GuiRect& viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical)
{
    PassState& p = P();
    const int id = p.scrollIndex++;
    const GuiRect screen = Offset(position, p.origin);
    const float barWidth = p.skin.verticalScrollbar.fixedWidth > 0 ? p.skin.verticalScrollbar.fixedWidth : 15;
    const float barHeight = p.skin.horizontalScrollbar.fixedHeight > 0 ? p.skin.horizontalScrollbar.fixedHeight : 15;

    // Which bars show: the horizontal one can make the vertical one needed, and the other way round.
    bool vertical = alwaysShowVertical || viewRect.height > position.height;
    bool horizontal = alwaysShowHorizontal || viewRect.width > position.width - (vertical ? barWidth : 0);
    // The horizontal bar takes height too. With 15-unit bars, content of 120x90 in a 100x100 view
    // needs the horizontal bar, which leaves 85 units for 90 of content, so the vertical bar comes
    // on as well.
    if (!vertical && horizontal && viewRect.height > position.height - barHeight) vertical = true;
    const float visibleW = std::max(0.0f, position.width - (vertical ? barWidth : 0));
    const float visibleH = std::max(0.0f, position.height - (horizontal ? barHeight : 0));
    const float maxX = std::max(0.0f, viewRect.width - visibleW);
    const float maxY = std::max(0.0f, viewRect.height - visibleH);

    ScrollFrame frame;
    frame.savedOrigin = p.origin;
    if (vertical) frame.track[0] = {screen.x + visibleW, screen.y, barWidth, visibleH};
    if (horizontal) frame.track[1] = {screen.x, screen.y + visibleH, visibleW, barHeight};

    // A press inside the view drags the content, or the thumb when it lands on a bar; the drag
    // keeps to this view until the pointer lets go.
    Vector2 at;
    bool pressedNow = false;
    const bool held = Pointer(at, pressedNow);
    // The press must also fall inside the outer clip, so a part of the view that is scrolled out
    // of sight does not react. With nested views, the inner one runs later and takes the drag over
    // from the outer one.
    if (pressedNow && Intersect(screen, CurrentClip()).Contains(at)) {
        p.dragView = id;
        p.drag = vertical && frame.track[0].Contains(at) ? Drag::VerticalThumb
                 : horizontal && frame.track[1].Contains(at) ? Drag::HorizontalThumb
                                                              : Drag::Content;
        // The first movement is then zero, so the press itself does not make the content jump.
        p.lastPointer = at;
    }
    // Positive infinity becomes the far end, while negative infinity and NaN become 0. This comes
    // before the drag, which needs finite numbers to add to.
    if (!std::isfinite(scroll.x)) scroll.x = scroll.x > 0 ? maxX : 0;
    if (!std::isfinite(scroll.y)) scroll.y = scroll.y > 0 ? maxY : 0;
    if (p.dragView == id && held) {
        const Vector2 d{at.x - p.lastPointer.x, at.y - p.lastPointer.y};
        p.lastPointer = at;
        // Content follows the pointer, so moving it up 10 raises scroll.y by 10. A thumb goes the
        // other way and is scaled: with 1000 units of content in 200 visible, moving it down 10
        // scrolls by 10 * 1000 / 200 = 50.
        if (p.drag == Drag::Content) scroll = {scroll.x - d.x, scroll.y - d.y};
        else if (p.drag == Drag::VerticalThumb && visibleH > 0) scroll.y += d.y * viewRect.height / visibleH;
        else if (p.drag == Drag::HorizontalThumb && visibleW > 0) scroll.x += d.x * viewRect.width / visibleW;
    } else if (p.dragView == id && !held) {
        p.dragView = -1;
        p.drag = Drag::None;
    }
    // Clamping after the drag keeps the content from being pulled past its ends. It also corrects
    // an old scroll position when the content has shrunk; content smaller than the view has a
    // maximum of 0.
    scroll.x = std::clamp(std::isnan(scroll.x) ? 0.0f : scroll.x, 0.0f, maxX);
    scroll.y = std::clamp(std::isnan(scroll.y) ? 0.0f : scroll.y, 0.0f, maxY);

    if (vertical) {
        // The thumb covers the same share of the track as the view does of the content. For 200
        // visible of 1000, it is 200 * 0.2 = 40 long and has 160 to travel; at scroll 400 of at
        // most 800 it sits 80 down.
        const float len = viewRect.height > 0 ? std::max(kMinThumb, visibleH * std::min(1.0f, visibleH / viewRect.height)) : visibleH;
        const float travel = visibleH - len;
        const float thumbW = p.skin.verticalScrollbarThumb.fixedWidth > 0 ? p.skin.verticalScrollbarThumb.fixedWidth : barWidth;
        frame.thumb[0] = {frame.track[0].x + (barWidth - thumbW) / 2, screen.y + (maxY > 0 ? travel * scroll.y / maxY : 0),
                          thumbW, len};
    }
    if (horizontal) {
        const float len = viewRect.width > 0 ? std::max(kMinThumb, visibleW * std::min(1.0f, visibleW / viewRect.width)) : visibleW;
        const float travel = visibleW - len;
        const float thumbH =
            p.skin.horizontalScrollbarThumb.fixedHeight > 0 ? p.skin.horizontalScrollbarThumb.fixedHeight : barHeight;
        frame.thumb[1] = {screen.x + (maxX > 0 ? travel * scroll.x / maxX : 0), frame.track[1].y + (barHeight - thumbH) / 2,
                          len, thumbH};
    }
    p.scrolls.push_back(frame);
    // The clip leaves out the strips taken by the bars, so content cannot draw under them.
    PushClip({screen.x, screen.y, visibleW, visibleH});
    // Moving the origin back by the scroll shifts everything drawn inside: at scroll.y 400 the
    // content sits 400 units higher.
    p.origin = {screen.x - scroll.x + viewRect.x, screen.y - scroll.y + viewRect.y};
    return scroll;
}

void Gui::EndScrollView()
{
    PassState& p = P();
    if (p.scrolls.empty()) return;
    const ScrollFrame frame = p.scrolls.back();
    p.scrolls.pop_back();
    // The content's clip has to be closed first, because the bars lie outside it. They are still
    // cut by the clip around the view.
    PopClip();
    p.origin = frame.savedOrigin;
    // The bars draw over the content.
    for (int i = 0; i < 2; ++i) {
        // A bar that is not shown kept its default rect of zero size, which Box skips.
        Box(frame.track[i], kTrackColor);
        Box(frame.thumb[i], kThumbColor);
    }
}

// --- Labels and measuring ---

namespace {

void EmitLine(const GuiRect& box, std::string_view line, const GuiStyle& style)
{
    // Lines are split at newlines only, so text with CRLF endings still carries a carriage return
    // here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return;
    GuiCommand c;
    c.kind = GuiCommand::Kind::Text;
    c.rect = box;
    c.color = style.textColor;
    c.text = std::string(line);
    c.fontSize = style.fontSize;
    c.richText = style.richText;
    P().commands.push_back(std::move(c));
}

}  // namespace

// Works out the range of visible lines from the clip alone, so the cost follows the height of the
// clip and not the length of the text.
void Gui::Label(const GuiRect& position, const GuiText& text, const GuiStyle& style)
{
    const GuiRect screen = Offset(position, P().origin);
    const GuiRect clip = CurrentClip();
    const float lh = LineHeight(style.fontSize);
    if (lh <= 0 || text.empty() || clip.height <= 0) return;
    // Only the lines that meet the clip rect are laid out.
    const double firstD = std::floor((clip.y - screen.y) / lh);
    const double lastD = std::floor((clip.y + clip.height - screen.y) / lh);
    const size_t n = text.LineCount();
    // The text starts below the clip. Negative values are dealt with before the casts, since they
    // do not fit a size_t.
    if (lastD < 0) return;
    const size_t first = firstD < 0 ? 0 : static_cast<size_t>(firstD);
    // When the text ends above the clip, first comes out greater than last and the loop draws
    // nothing.
    const size_t last = std::min(n - 1, static_cast<size_t>(lastD));
    for (size_t i = first; i <= last && i < n; ++i)
        EmitLine({screen.x, screen.y + lh * static_cast<float>(i), screen.width, lh}, text.Line(i), style);
}

// Splits the whole text into lines on each call; for a long text, keep a GuiText and use the other
// overload.
void Gui::Label(const GuiRect& position, std::string_view text, const GuiStyle& style)
{
    GuiText lines;
    lines.Append(text);
    Label(position, lines, style);
}

Vector2 Gui::CalcSize(const GuiText& text, const GuiStyle& style)
{
    // An empty GuiText still counts one line, so without this check it would get a line's height.
    // A trailing newline does add a line: "a\n" is two lines high.
    if (text.empty()) return {0, 0};
    return {text.MaxLineWidth(style.fontSize, style.richText), LineHeight(style.fontSize) * static_cast<float>(text.LineCount())};
}

float Gui::TextWidth(std::string_view line, float fontSize, bool richText)
{
    // Declared out here because line is made to view it, and it has to live until the measuring
    // below is done.
    std::string stripped;
    if (richText && line.find('<') != std::string_view::npos) {
        stripped = StripRichText(line);
        line = stripped;
    }
    if (P().measure) return P().measure(line, fontSize);
    // Without an installed measure, counts UTF-8 characters by skipping continuation bytes
    // (10xxxxxx), so a two-byte letter counts once. Three characters at size 20 measure 3 * 20 *
    // 0.5 = 30.
    const auto glyphs = std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return static_cast<float>(glyphs) * fontSize * 0.5f;
}

void Gui::SetTextMeasure(std::function<float(std::string_view, float)> measure)
{
    P().measure = std::move(measure);
    ++P().measureGeneration;
}

int Gui::MeasureGeneration() { return P().measureGeneration; }

// --- Rich text ---

namespace {

// Accepts the listed names, in lower case only, or #RRGGBB and #RRGGBBAA. Returns false and leaves
// out untouched for anything else, so that the caller can show the tag as plain text.
bool ParseColor(std::string_view v, Color& out)
{
    struct Named {
        std::string_view name;
        Color color;
    };
    static const Named kNames[] = {{"white", Color::White()},         {"black", Color::Black()},
                                   {"red", Color(1, 0, 0, 1)},        {"green", Color(0, 0.5f, 0, 1)},
                                   {"lime", Color(0, 1, 0, 1)},       {"blue", Color(0, 0, 1, 1)},
                                   {"yellow", Color(1, 0.92f, 0.016f, 1)}, {"cyan", Color(0, 1, 1, 1)},
                                   {"magenta", Color(1, 0, 1, 1)},    {"grey", Color(0.5f, 0.5f, 0.5f, 1)},
                                   {"orange", Color(1, 0.65f, 0, 1)}};
    for (const Named& n : kNames)
        if (v == n.name) {
            out = n.color;
            return true;
        }
    if (v.size() != 7 && v.size() != 9) return false;
    if (v[0] != '#') return false;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(v.data() + 1, v.data() + v.size(), value, 16);
    // Parsing stops at the first character that is not a hex digit, so the end check is what
    // rejects "#12345g".
    if (ec != std::errc() || end != v.data() + v.size()) return false;
    // Six digits get an opaque alpha, so both forms then unpack alike: #FF8000 becomes 0xFF8000FF.
    if (v.size() == 7) value = (value << 8) | 0xFF;
    out = Color(static_cast<float>((value >> 24) & 0xFF) / 255.0f, static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                static_cast<float>((value >> 8) & 0xFF) / 255.0f, static_cast<float>(value & 0xFF) / 255.0f);
    return true;
}

}  // namespace

// Collects characters until a known tag changes the look, then closes the run: "a<b>x</b>" gives a
// plain "a" and a bold "x". Colours and sizes are stacks, so a closing tag returns to the
// enclosing value; bold and italic are counters, so nested <b> tags need as many closings. The
// kinds are independent and may overlap. Tags still open at the end need no closing.
std::vector<RichRun> ParseRichText(std::string_view line, const Color& color, float fontSize)
{
    std::vector<RichRun> runs;
    std::vector<Color> colors{color};
    std::vector<float> sizes{fontSize};
    int bold = 0, italic = 0;
    std::string pending;
    // Has to run before a tag changes the look, because the pending text belongs to the old one.
    // Empty runs are not recorded, so adjacent tags leave nothing behind.
    auto flush = [&] {
        if (pending.empty()) return;
        runs.push_back({std::move(pending), colors.back(), sizes.back(), bold > 0, italic > 0});
        pending.clear();
    };
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '<') {
            const size_t close = line.find('>', i);
            if (close != std::string_view::npos) {
                const std::string_view tag = line.substr(i + 1, close - i - 1);
                bool known = true;
                Color c;
                float size = 0;
                if (tag == "b" || tag == "i") {
                    flush();
                    ++(tag == "b" ? bold : italic);
                } else if ((tag == "/b" && bold > 0) || (tag == "/i" && italic > 0)) {
                    flush();
                    --(tag == "/b" ? bold : italic);
                } else if (tag.substr(0, 6) == "color=" && ParseColor(tag.substr(6), c)) {
                    flush();
                    colors.push_back(c);
                } else if (tag == "/color" && colors.size() > 1) {
                    flush();
                    colors.pop_back();
                } else if (tag.substr(0, 5) == "size=" &&
                           std::from_chars(tag.data() + 5, tag.data() + tag.size(), size).ec == std::errc() && size > 0 &&
                           size <= 512) {
                    flush();
                    sizes.push_back(size);
                } else if (tag == "/size" && sizes.size() > 1) {
                    flush();
                    sizes.pop_back();
                } else {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // For an unknown tag just the "<" is taken as text and scanning resumes right after it, so
        // a real tag further in is still found: "<<b>x" gives a bold "x" after a plain "<".
        pending += line[i++];
    }
    flush();
    return runs;
}

// Goes through the same parser that makes the runs, so what counts as markup when measuring is
// what counts as markup there; the colour and size passed in do not affect the text.
std::string StripRichText(std::string_view line)
{
    std::string out;
    for (const RichRun& r : ParseRichText(line, Color::White(), 1)) out += r.text;
    return out;
}

}  // namespace engine

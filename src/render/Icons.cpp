/*
 * Turns an icon name into filled and stroked shapes on an ImGui draw list. DrawIcon strips a
 * numeric suffix, finds the name in a constant table, fits a centred square into the given rect
 * and hands a Pen for that square to the entry's function. The functions work in unit coordinates
 * and keep no state of their own, so what they share is the draw list: shapes are painted in call
 * order, later ones on top, and any list flag changed on the way has to be put back.
 */
#include "render/Icons.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace render {

namespace {

// Every icon draws into a unit square: (0,0) top left, (1,1) bottom right, mapped onto the icon's
// square on screen. Line widths are fractions of the square, so icons stay crisp at any size.
struct Pen {
    // Borrowed from the caller; shapes are appended after whatever it already holds.
    ImDrawList* list;
    ImVec2 origin;
    // Edge of the square in screen units. Positions, radii and line widths are all multiplied by
    // it.
    float side;
    ImU32 color;

    // With origin (30, 0) and side 60, P(0.5, 0.5) gives (60, 30).
    ImVec2 P(float x, float y) const { return {origin.x + x * side, origin.y + y * side}; }
    float L(float v) const { return v * side; }
    void Line(float x0, float y0, float x1, float y1, float width) const
    {
        list->AddLine(P(x0, y0), P(x1, y1), color, L(width));
    }
    void Rect(float x0, float y0, float x1, float y1, float rounding = 0) const
    {
        list->AddRectFilled(P(x0, y0), P(x1, y1), color, L(rounding));
    }
    void Frame(float x0, float y0, float x1, float y1, float width, float rounding = 0) const
    {
        // The stroke is centred on the rect's edge, so about half of its width falls outside. The
        // 0 is ImGui's flags argument, which rounds all four corners once the rounding is above
        // zero.
        list->AddRect(P(x0, y0), P(x1, y1), color, L(rounding), 0, L(width));
    }
    void Disc(float x, float y, float r) const { list->AddCircleFilled(P(x, y), L(r), color, 32); }
    // The stroke straddles the radius: r 0.4 with width 0.1 covers roughly 0.35 to 0.45 of the
    // side.
    void Ring(float x, float y, float r, float width) const { list->AddCircle(P(x, y), L(r), color, 40, L(width)); }
    void Tri(float x0, float y0, float x1, float y1, float x2, float y2) const
    {
        list->AddTriangleFilled(P(x0, y0), P(x1, y1), P(x2, y2), color);
    }
};

void Play(const Pen& p) { p.Tri(0.28f, 0.18f, 0.28f, 0.82f, 0.82f, 0.5f); }
void Pause(const Pen& p)
{
    p.Rect(0.24f, 0.18f, 0.42f, 0.82f, 0.03f);
    p.Rect(0.58f, 0.18f, 0.76f, 0.82f, 0.03f);
}
// The shaft starts at 0.48, a little inside the head that ends at 0.5, so no gap shows between the
// two pieces.
void Back(const Pen& p)
{
    p.Tri(0.18f, 0.5f, 0.5f, 0.2f, 0.5f, 0.8f);
    p.Rect(0.48f, 0.4f, 0.84f, 0.6f);
}
void Next(const Pen& p)
{
    p.Tri(0.82f, 0.5f, 0.5f, 0.2f, 0.5f, 0.8f);
    p.Rect(0.16f, 0.4f, 0.52f, 0.6f);
}
void ArrowLeft(const Pen& p) { p.Tri(0.22f, 0.5f, 0.72f, 0.16f, 0.72f, 0.84f); }
void ArrowRight(const Pen& p) { p.Tri(0.78f, 0.5f, 0.28f, 0.16f, 0.28f, 0.84f); }
void ArrowUp(const Pen& p) { p.Tri(0.5f, 0.2f, 0.16f, 0.74f, 0.84f, 0.74f); }
void ArrowDown(const Pen& p) { p.Tri(0.5f, 0.8f, 0.16f, 0.26f, 0.84f, 0.26f); }
// Ten points, alternating between the tips (radius 0.48) and the notches (0.2), 36 degrees apart.
// Point 0 lies at -90 degrees, which is up because y grows downwards, at (0.5, 0.05). The centre
// sits at y 0.53 because the lower tips reach down only to about 0.92.
void Star(const Pen& p)
{
    ImVec2 pts[10];
    for (int i = 0; i < 10; ++i) {
        const float a = -1.5707963f + static_cast<float>(i) * 0.6283185f;
        const float r = i % 2 == 0 ? 0.48f : 0.2f;
        pts[i] = p.P(0.5f + r * std::cos(a), 0.53f + r * std::sin(a));
    }
    // A star is not convex: fill it as five points around a convex pentagon, without the
    // anti-aliased fringe, which would draw the seams between the pieces as faint lines.
    const ImDrawListFlags flags = p.list->Flags;
    // The flag belongs to the whole list, so it is saved first and restored at the end; otherwise
    // everything drawn afterwards would lose its smooth edges too.
    p.list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    // Even points are tips. Each triangle joins a tip to the notches beside it; for tip 0 these
    // are points 9 and 1, and adding 9 modulo 10 steps back without going negative.
    for (int i = 0; i < 10; i += 2)
        p.list->AddTriangleFilled(pts[(i + 9) % 10], pts[i], pts[(i + 1) % 10], p.color);
    ImVec2 inner[5];
    // The odd points 1, 3, 5, 7 and 9 are the notches, and they form the pentagon the five
    // triangles leave open.
    for (int i = 0; i < 5; ++i) inner[i] = pts[i * 2 + 1];
    p.list->AddConvexPolyFilled(inner, 5, p.color);
    p.list->Flags = flags;
}
// The body is drawn after the ring and covers its lower part, leaving the upper arch as the
// shackle.
void Lock(const Pen& p)
{
    p.Ring(0.5f, 0.36f, 0.18f, 0.08f);
    p.Rect(0.22f, 0.42f, 0.78f, 0.86f, 0.06f);
}
void Coin(const Pen& p)
{
    p.Disc(0.5f, 0.5f, 0.44f);
    // Translucent black darkens whatever tint the disc has, so the inner rim shows with any icon
    // colour. It goes to the list directly because the Pen helpers always use the pen's colour.
    p.list->AddCircle(p.P(0.5f, 0.5f), p.L(0.32f), IM_COL32(0, 0, 0, 70), 32, p.L(0.06f));
}
void Settings(const Pen& p)
{
    // Eight spokes 45 degrees apart reach out to 0.44. The disc of radius 0.32 drawn over them
    // leaves just the outer 0.12 visible as teeth.
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 0.785398f;
        p.Line(0.5f, 0.5f, 0.5f + 0.44f * std::cos(a), 0.5f + 0.44f * std::sin(a), 0.14f);
    }
    p.Disc(0.5f, 0.5f, 0.32f);
    p.list->AddCircleFilled(p.P(0.5f, 0.5f), p.L(0.13f), IM_COL32(0, 0, 0, 110), 24);
}
void Close(const Pen& p)
{
    p.Line(0.2f, 0.2f, 0.8f, 0.8f, 0.14f);
    p.Line(0.8f, 0.2f, 0.2f, 0.8f, 0.14f);
}
void Check(const Pen& p)
{
    p.Line(0.16f, 0.52f, 0.4f, 0.76f, 0.14f);
    p.Line(0.4f, 0.76f, 0.86f, 0.24f, 0.14f);
}
void Home(const Pen& p)
{
    p.Tri(0.5f, 0.12f, 0.1f, 0.5f, 0.9f, 0.5f);
    p.Rect(0.2f, 0.48f, 0.8f, 0.88f);
}
void Restart(const Pen& p)
{
    // Arc angles start at the right and grow clockwise on screen. From -0.6 to 4.2 radians is
    // about 275 degrees, which leaves a gap at the top; the triangle sits on the arc's right-hand
    // end.
    p.list->PathArcTo(p.P(0.5f, 0.52f), p.L(0.3f), -0.6f, 4.2f, 24);
    p.list->PathStroke(p.color, 0, p.L(0.11f));
    p.Tri(0.62f, 0.12f, 0.9f, 0.36f, 0.58f, 0.44f);
}
void Sound(const Pen& p)
{
    p.Rect(0.12f, 0.36f, 0.32f, 0.64f);
    p.Tri(0.28f, 0.5f, 0.56f, 0.16f, 0.56f, 0.84f);
    p.list->PathArcTo(p.P(0.56f, 0.5f), p.L(0.2f), -0.9f, 0.9f, 12);
    // PathStroke also empties the path, so the second wave starts afresh instead of being joined
    // to the first.
    p.list->PathStroke(p.color, 0, p.L(0.07f));
    p.list->PathArcTo(p.P(0.56f, 0.5f), p.L(0.34f), -0.9f, 0.9f, 16);
    p.list->PathStroke(p.color, 0, p.L(0.07f));
}
void Music(const Pen& p)
{
    p.Disc(0.3f, 0.76f, 0.13f);
    p.Disc(0.74f, 0.66f, 0.13f);
    p.Line(0.41f, 0.76f, 0.41f, 0.2f, 0.07f);
    p.Line(0.85f, 0.66f, 0.85f, 0.1f, 0.07f);
    p.Line(0.41f, 0.22f, 0.85f, 0.12f, 0.12f);
}
void Wheel(const Pen& p)
{
    p.Ring(0.5f, 0.5f, 0.4f, 0.1f);
    p.Disc(0.5f, 0.5f, 0.1f);
    p.Line(0.5f, 0.5f, 0.12f, 0.44f, 0.09f);
    p.Line(0.5f, 0.5f, 0.88f, 0.44f, 0.09f);
    p.Line(0.5f, 0.5f, 0.5f, 0.9f, 0.09f);
}
void Tilt(const Pen& p)
{
    // A phone turned a little, with curved arrows on both sides.
    const ImVec2 c = p.P(0.5f, 0.5f);
    const float ca = std::cos(0.35f), sa = std::sin(0.35f);
    // Takes an offset from the centre in unit lengths and turns it by 0.35 radians, about 20
    // degrees clockwise on screen. The top middle of the phone, (0, -0.3), ends up near (0.10,
    // -0.28).
    auto at = [&](float x, float y) {
        return ImVec2(c.x + (x * ca - y * sa) * p.side, c.y + (x * sa + y * ca) * p.side);
    };
    p.list->AddQuadFilled(at(-0.17f, -0.3f), at(0.17f, -0.3f), at(0.17f, 0.3f), at(-0.17f, 0.3f), p.color);
    p.list->PathArcTo(c, p.L(0.44f), 3.6f, 4.4f, 10);
    p.list->PathStroke(p.color, 0, p.L(0.06f));
    // The same span as the arc before it, shifted by half a turn (3.6 - 3.14 = 0.46), so the two
    // lie opposite each other at upper left and lower right.
    p.list->PathArcTo(c, p.L(0.44f), 0.46f, 1.26f, 10);
    p.list->PathStroke(p.color, 0, p.L(0.06f));
}
void Buttons(const Pen& p)
{
    p.Frame(0.06f, 0.26f, 0.44f, 0.74f, 0.06f, 0.08f);
    p.Frame(0.56f, 0.26f, 0.94f, 0.74f, 0.06f, 0.08f);
    p.Tri(0.14f, 0.5f, 0.34f, 0.36f, 0.34f, 0.64f);
    p.Tri(0.86f, 0.5f, 0.66f, 0.36f, 0.66f, 0.64f);
}
void Gas(const Pen& p)
{
    p.Rect(0.28f, 0.08f, 0.72f, 0.92f, 0.08f);
    // Grooves at y 0.24, 0.42, 0.60 and 0.78, all inside the pedal, which ends at 0.92.
    for (int i = 0; i < 4; ++i) {
        const float y = 0.24f + 0.18f * static_cast<float>(i);
        p.list->AddLine(p.P(0.36f, y), p.P(0.64f, y), IM_COL32(0, 0, 0, 110), p.L(0.05f));
    }
}
void Brake(const Pen& p)
{
    p.Rect(0.12f, 0.3f, 0.88f, 0.8f, 0.08f);
    // Grooves at x 0.26, 0.42, 0.58 and 0.74, upright here because this pedal is wider than it is
    // tall.
    for (int i = 0; i < 4; ++i) {
        const float x = 0.26f + 0.16f * static_cast<float>(i);
        p.list->AddLine(p.P(x, 0.4f), p.P(x, 0.7f), IM_COL32(0, 0, 0, 110), p.L(0.05f));
    }
}
void Handbrake(const Pen& p)
{
    p.Ring(0.5f, 0.5f, 0.4f, 0.08f);
    p.Line(0.38f, 0.28f, 0.38f, 0.72f, 0.1f);
    // The right half of a circle, from straight up to straight down, joined to the upright line to
    // form a letter P.
    p.list->PathArcTo(p.P(0.44f, 0.4f), p.L(0.13f), -1.5707963f, 1.5707963f, 12);
    p.list->PathStroke(p.color, 0, p.L(0.1f));
}
void Camera(const Pen& p)
{
    p.Rect(0.1f, 0.3f, 0.9f, 0.82f, 0.08f);
    p.Rect(0.34f, 0.2f, 0.62f, 0.32f);
    p.list->AddCircleFilled(p.P(0.5f, 0.56f), p.L(0.16f), IM_COL32(0, 0, 0, 130), 24);
}
void Bus(const Pen& p)
{
    p.Rect(0.06f, 0.22f, 0.94f, 0.74f, 0.06f);
    // Windows and wheels have fixed colours, so neither the tint nor its alpha reaches them;
    // fading the icon's colour fades just the body.
    const ImU32 glass = IM_COL32(190, 225, 255, 230);
    for (int i = 0; i < 4; ++i) {
        // Windows 0.16 wide every 0.2 leave gaps of 0.04; the last one ends at 0.88, inside the
        // body's edge at 0.94.
        const float x = 0.12f + 0.2f * static_cast<float>(i);
        p.list->AddRectFilled(p.P(x, 0.3f), p.P(x + 0.16f, 0.5f), glass, p.L(0.02f));
    }
    p.list->AddCircleFilled(p.P(0.26f, 0.76f), p.L(0.1f), IM_COL32(30, 30, 30, 255), 20);
    p.list->AddCircleFilled(p.P(0.74f, 0.76f), p.L(0.1f), IM_COL32(30, 30, 30, 255), 20);
}
void Person(const Pen& p)
{
    p.Disc(0.5f, 0.22f, 0.13f);
    p.Rect(0.34f, 0.38f, 0.66f, 0.68f, 0.08f);
    p.Rect(0.37f, 0.66f, 0.47f, 0.92f);
    p.Rect(0.53f, 0.66f, 0.63f, 0.92f);
}
void Flag(const Pen& p)
{
    p.Line(0.24f, 0.1f, 0.24f, 0.92f, 0.07f);
    p.Tri(0.26f, 0.12f, 0.84f, 0.3f, 0.26f, 0.5f);
}
void Clock(const Pen& p)
{
    p.Ring(0.5f, 0.5f, 0.4f, 0.08f);
    p.Line(0.5f, 0.5f, 0.5f, 0.24f, 0.07f);
    p.Line(0.5f, 0.5f, 0.7f, 0.6f, 0.07f);
}
void Shop(const Pen& p)
{
    p.Line(0.08f, 0.18f, 0.22f, 0.18f, 0.07f);
    p.Line(0.22f, 0.18f, 0.32f, 0.64f, 0.07f);
    p.Rect(0.28f, 0.3f, 0.88f, 0.6f, 0.03f);
    p.Disc(0.38f, 0.8f, 0.08f);
    p.Disc(0.76f, 0.8f, 0.08f);
}
void Info(const Pen& p)
{
    p.Ring(0.5f, 0.5f, 0.42f, 0.08f);
    p.Disc(0.5f, 0.3f, 0.07f);
    p.Rect(0.44f, 0.42f, 0.56f, 0.76f);
}
void Gift(const Pen& p)
{
    p.Rect(0.14f, 0.4f, 0.86f, 0.88f, 0.04f);
    p.Rect(0.1f, 0.28f, 0.9f, 0.42f, 0.03f);
    p.list->AddRectFilled(p.P(0.45f, 0.28f), p.P(0.55f, 0.88f), IM_COL32(0, 0, 0, 90));
}
void Quit(const Pen& p)
{
    p.Frame(0.14f, 0.14f, 0.6f, 0.86f, 0.07f, 0.04f);
    p.Line(0.4f, 0.5f, 0.9f, 0.5f, 0.08f);
    p.Tri(0.92f, 0.5f, 0.74f, 0.34f, 0.74f, 0.66f);
}
void Video(const Pen& p)
{
    p.Frame(0.08f, 0.2f, 0.92f, 0.8f, 0.07f, 0.1f);
    p.Tri(0.4f, 0.34f, 0.4f, 0.66f, 0.66f, 0.5f);
}
void Globe(const Pen& p)
{
    p.Ring(0.5f, 0.5f, 0.4f, 0.07f);
    // Seventeen points in steps of 11.25 degrees run down the right half of an ellipse, from its
    // top to its bottom. The next loop climbs the left half, so both fill one path that is stroked
    // once as a closed meridian.
    for (int i = 0; i <= 16; ++i) {
        const float a = -1.5707963f + static_cast<float>(i) * 0.19634954f;
        p.list->PathLineTo(p.P(0.5f + 0.18f * std::cos(a), 0.5f + 0.4f * std::sin(a)));
    }
    for (int i = 0; i <= 16; ++i) {
        const float a = 1.5707963f + static_cast<float>(i) * 0.19634954f;
        p.list->PathLineTo(p.P(0.5f + 0.18f * std::cos(a), 0.5f + 0.4f * std::sin(a)));
    }
    p.list->PathStroke(p.color, ImDrawFlags_Closed, p.L(0.06f));
    p.Line(0.1f, 0.5f, 0.9f, 0.5f, 0.06f);
}

void Trophy(const Pen& p)
{
    // Angles 0 to pi sweep the lower half of the circle, since y grows downwards. The path closes
    // along the diameter and gives the bowl, with the rim laid over that straight edge.
    p.list->PathArcTo(p.P(0.5f, 0.2f), p.L(0.3f), 0.0f, 3.14159f, 20);
    p.list->PathFillConvex(p.color);
    p.Rect(0.2f, 0.12f, 0.8f, 0.22f);
    p.list->PathArcTo(p.P(0.2f, 0.32f), p.L(0.12f), 1.5707963f, 4.712389f, 12);
    p.list->PathStroke(p.color, 0, p.L(0.06f));
    p.list->PathArcTo(p.P(0.8f, 0.32f), p.L(0.12f), -1.5707963f, 1.5707963f, 12);
    p.list->PathStroke(p.color, 0, p.L(0.06f));
    p.Rect(0.44f, 0.48f, 0.56f, 0.74f);
    p.Rect(0.3f, 0.74f, 0.7f, 0.88f, 0.03f);
}
void Medal(const Pen& p)
{
    p.Tri(0.3f, 0.06f, 0.46f, 0.06f, 0.5f, 0.46f);
    p.Tri(0.7f, 0.06f, 0.54f, 0.06f, 0.5f, 0.46f);
    // Drawn after the ribbons so that it hides their tips: they meet at y 0.46, and the disc
    // begins at 0.34.
    p.Disc(0.5f, 0.64f, 0.3f);
    p.list->AddCircle(p.P(0.5f, 0.64f), p.L(0.2f), IM_COL32(0, 0, 0, 80), 24, p.L(0.05f));
}
void Fuel(const Pen& p)
{
    p.Rect(0.16f, 0.14f, 0.6f, 0.9f, 0.05f);
    p.list->AddRectFilled(p.P(0.24f, 0.22f), p.P(0.52f, 0.42f), IM_COL32(0, 0, 0, 110), p.L(0.03f));
    p.Line(0.6f, 0.36f, 0.78f, 0.46f, 0.06f);
    p.Line(0.78f, 0.46f, 0.78f, 0.78f, 0.06f);
    p.Line(0.78f, 0.78f, 0.68f, 0.84f, 0.06f);
}
// A bus picture with three stat bars under it, for the vehicle info panels.
void CarInfo(const Pen& p)
{
    // A second pen at 70 percent size, inset 0.15 on each side. The bus wheels end at 0.86 of its
    // square, so at about 0.60 here, clear of the first bar at 0.66.
    const Pen bus{p.list, p.P(0.15f, 0.0f), p.side * 0.7f, p.color};
    Bus(bus);
    for (int i = 0; i < 3; ++i) {
        const float y = 0.66f + 0.1f * static_cast<float>(i);
        p.list->AddRectFilled(p.P(0.12f, y), p.P(0.88f, y + 0.05f), IM_COL32(255, 255, 255, 60), p.L(0.02f));
        // The fill lies over a faint full-length track and is fixed at 55, 70 and 85 percent from
        // top to bottom. These are part of the picture, not values of a real vehicle.
        p.list->AddRectFilled(p.P(0.12f, y), p.P(0.12f + 0.76f * (0.55f + 0.15f * static_cast<float>(i)), y + 0.05f),
                              IM_COL32(242, 169, 34, 255), p.L(0.02f));
    }
}

// Names view string literals and the functions are captureless, which lets the whole table be
// built at compile time.
struct IconEntry {
    std::string_view name;
    void (*draw)(const Pen&);
};

// A new icon needs a drawing function and an entry here; the size and the list of names follow. An
// entry's own name must not end in an underscore and digits, because DrawIcon cuts that off before
// searching.
constexpr std::array kIcons{
    IconEntry{"play", Play},       IconEntry{"pause", Pause},        IconEntry{"back", Back},
    IconEntry{"next", Next},       IconEntry{"arrow_left", ArrowLeft}, IconEntry{"arrow_right", ArrowRight},
    IconEntry{"arrow_up", ArrowUp}, IconEntry{"arrow_down", ArrowDown}, IconEntry{"star", Star},
    IconEntry{"lock", Lock},       IconEntry{"coin", Coin},          IconEntry{"settings", Settings},
    IconEntry{"close", Close},     IconEntry{"check", Check},        IconEntry{"home", Home},
    IconEntry{"restart", Restart}, IconEntry{"speaker", Sound},      IconEntry{"note", Music},
    IconEntry{"wheel", Wheel},     IconEntry{"tilt", Tilt},          IconEntry{"buttons", Buttons},
    IconEntry{"gas", Gas},         IconEntry{"brake", Brake},        IconEntry{"handbrake", Handbrake},
    IconEntry{"camera", Camera},   IconEntry{"bus", Bus},            IconEntry{"person", Person},
    IconEntry{"flag", Flag},       IconEntry{"clock", Clock},        IconEntry{"shop", Shop},
    IconEntry{"info", Info},       IconEntry{"gift", Gift},          IconEntry{"quit", Quit},
    IconEntry{"video", Video},     IconEntry{"globe", Globe},        IconEntry{"trophy", Trophy},
    IconEntry{"medal", Medal},     IconEntry{"fuel", Fuel},          IconEntry{"car_info", CarInfo},
};

// Static storage, so the span that IconNames returns stays valid for the whole run.
constexpr std::array<std::string_view, kIcons.size()> kIconNames = [] {
    std::array<std::string_view, kIcons.size()> names{};
    for (size_t i = 0; i < kIcons.size(); ++i) names[i] = kIcons[i].name;
    return names;
}();

}  // namespace

bool DrawIcon(ImDrawList* list, std::string_view name, ImVec2 min, ImVec2 max, ImU32 color)
{
    // Numbered variants ("car_info_3") share their family's picture.
    if (const size_t cut = name.find_last_not_of("0123456789"); cut != std::string_view::npos && cut + 1 < name.size() &&
                                                                name[cut] == '_')
        name = name.substr(0, cut);
    // A linear search over a few dozen entries; the first match wins should a name occur twice.
    const auto it = std::find_if(kIcons.begin(), kIcons.end(), [&](const IconEntry& e) { return e.name == name; });
    if (it == kIcons.end()) return false;
    const float side = std::min(max.x - min.x, max.y - min.y);
    // The name is known, so the answer is still true; an empty or inverted rect just leaves
    // nothing to draw.
    if (side <= 0) return true;
    // For a rect from (10, 0) to (110, 60) the side is 60 and the origin (30, 0), which centres
    // the square.
    const Pen pen{list, {(min.x + max.x - side) * 0.5f, (min.y + max.y - side) * 0.5f}, side, color};
    it->draw(pen);
    return true;
}

std::span<const std::string_view> IconNames() { return kIconNames; }

}  // namespace render

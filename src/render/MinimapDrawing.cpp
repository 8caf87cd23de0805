/*
 * Paints through ImGui's draw list, where later calls cover earlier ones: background, roads,
 * markers, the followed object's arrow, then the border. World positions go through one lambda,
 * which takes the map's panel position and stretches it over the window rect. Road width and icon
 * size derive from the rect's shorter side, with minimums that keep them visible on a small panel.
 */
#include "render/MinimapDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/Minimap.h"
#include "platform/SceneObject.h"
#include "render/UiRenderer.h"

namespace render {

void DrawMinimap(ImDrawList* list, const engine::Minimap& map, const WindowRect& rect, ImFont* font)
{
    const ImVec2 a{rect.x, rect.y}, b{rect.Right(), rect.Bottom()};
    const float side = std::min(rect.width, rect.height);
    const float rounding = side * 0.08f;
    list->AddRectFilled(a, b, ToImColor(map.background), rounding);
    list->PushClipRect(a, b, true);
    auto toWindow = [&](float worldX, float worldZ) {
        // Panel y counts up from the bottom while window y grows downward, hence the flip: p.y =
        // 0.25 in a rect 200 high lands 150 below its top.
        const engine::Vector2 p = map.ToPanel({worldX, 0, worldZ});
        return ImVec2(rect.x + p.x * rect.width, rect.y + (1.0f - p.y) * rect.height);
    };
    // The larger world extent sets the scale, and the floor of 1 avoids dividing by zero. A road 8
    // wide over a span of 400 on a side of 200 gives 4 pixels; one 2 wide would give 1 and is
    // raised to 2.
    const float span = std::max(map.worldMax.x - map.worldMin.x, map.worldMax.y - map.worldMin.y);
    const float roadPx = std::max(2.0f, map.roadWidth / std::max(span, 1.0f) * side);
    const ImU32 road = ToImColor(map.roadColor);
    for (const engine::MapSegment& s : map.roads) {
        const ImVec2 p = toWindow(s.a.x, s.a.y), q = toWindow(s.b.x, s.b.y);
        list->AddLine(p, q, road, roadPx);
        list->AddCircleFilled(p, roadPx * 0.5f, road, 8);  // round joints at bends and junctions
    }

    // Half a marker's size: 7 on a side of 200, and the floor of 5 below about 143.
    const float r = std::max(5.0f, side * 0.035f);
    const ImU32 white = IM_COL32(255, 255, 255, 255), dark = IM_COL32(20, 28, 38, 255);
    for (const engine::MinimapMarker* m : map.Markers()) {
        const engine::Vector3 at = m->object().transform.position();
        const ImVec2 c = toWindow(at.x, at.z);
        const ImU32 col = ToImColor(m->color);
        if (m->shape == engine::MinimapMarker::Shape::Lettered) {
            list->AddRectFilled(ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), col, r * 0.3f);
            list->AddRect(ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), white, r * 0.3f, 0, 1.5f);
            if (font) {
                const float px = r * 1.7f;
                const char text[2] = {m->letter, 0};
                const ImVec2 size = font->CalcTextSizeA(px, 1e9f, 0, text);
                list->AddText(font, px, ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f), white, text);
            }
        } else if (m->shape == engine::MinimapMarker::Shape::Flag) {
            // A flag on a pole.
            list->AddLine(ImVec2(c.x - r * 0.6f, c.y + r), ImVec2(c.x - r * 0.6f, c.y - r * 1.4f), white, 2);
            list->AddTriangleFilled(ImVec2(c.x - r * 0.6f, c.y - r * 1.4f), ImVec2(c.x + r * 1.1f, c.y - r * 0.85f),
                                    ImVec2(c.x - r * 0.6f, c.y - r * 0.3f), col);
        } else {
            list->AddCircleFilled(c, r, col, 16);
            list->AddCircle(c, r, white, 16, 1.5f);
            if (m->shape == engine::MinimapMarker::Shape::Ring) list->AddCircleFilled(c, r * 0.4f, white, 12);
        }
    }

    // No arrow is drawn when the callback is unset or returns null.
    if (map.follow)
        if (engine::SceneObject* o = map.follow()) {
            const engine::Vector3 at = o->transform.position();
            engine::Vector3 f = o->transform.forward();
            f.y = 0;
            // Facing straight up or down leaves no heading once y is dropped, so the arrow falls
            // back to +z.
            if (f.SqrMagnitude() > 1e-6f) f = f.Normalized();
            else f = {0, 0, 1};
            const ImVec2 c = toWindow(at.x, at.z);
            // Window y grows downward, so z is negated: facing +z gives dir (0, -1), up the panel,
            // and across (1, 0).
            const ImVec2 dir{f.x, -f.z}, across{-dir.y, dir.x};
            const float len = r * 1.8f;
            const ImVec2 tip{c.x + dir.x * len, c.y + dir.y * len};
            const ImVec2 left{c.x - dir.x * len * 0.7f + across.x * len * 0.65f, c.y - dir.y * len * 0.7f + across.y * len * 0.65f};
            const ImVec2 right{c.x - dir.x * len * 0.7f - across.x * len * 0.65f, c.y - dir.y * len * 0.7f - across.y * len * 0.65f};
            const ImVec2 notch{c.x - dir.x * len * 0.3f, c.y - dir.y * len * 0.3f};
            // The notch makes the outline concave, so it is filled as two triangles sharing the
            // tip-to-notch edge.
            list->AddTriangleFilled(tip, left, notch, ToImColor(map.arrowColor));
            list->AddTriangleFilled(tip, notch, right, ToImColor(map.arrowColor));
            list->AddLine(tip, left, dark, 1.5f);
            list->AddLine(tip, right, dark, 1.5f);
        }
    list->PopClipRect();
    // Drawn after the clip is popped, over roads that run to the edge.
    list->AddRect(a, b, IM_COL32(255, 255, 255, 90), rounding, 0, 1.5f);
}

}  // namespace render

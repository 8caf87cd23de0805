#pragma once
// How the canvas fills the window: the 1280x720 reference canvas is scaled uniformly by the smaller
// of the two ratios, and the canvas extent grows along the other side to fill the window exactly
// (16:9, 4:3, 21:9 alike), so edge-anchored widgets sit at the window's edges and nothing laid out
// for the reference size is cut off. Canvas units have their origin bottom left with +y up; window
// points have theirs top left with +y down.
#include <algorithm>

#include "platform/Math.h"
#include "platform/Ui.h"

namespace render {

struct WindowRect {
    float x = 0, y = 0, width = 0, height = 0;  // window points, top left corner
    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
};

struct CanvasMapping {
    float scale = 1;  // window points per canvas unit
    float canvasWidth = engine::kCanvasWidth, canvasHeight = engine::kCanvasHeight;  // the extent, canvas units
    float windowWidth = engine::kCanvasWidth, windowHeight = engine::kCanvasHeight;

    static CanvasMapping For(float windowWidth, float windowHeight)
    {
        CanvasMapping m;
        m.windowWidth = windowWidth;
        m.windowHeight = windowHeight;
        m.scale = std::max(std::min(windowWidth / engine::kCanvasWidth, windowHeight / engine::kCanvasHeight), 1e-4f);
        m.canvasWidth = windowWidth / m.scale;
        m.canvasHeight = windowHeight / m.scale;
        return m;
    }

    engine::Vector2 ToWindow(const engine::Vector2& canvas) const
    {
        return {canvas.x * scale, (canvasHeight - canvas.y) * scale};
    }
    engine::Vector2 ToCanvas(const engine::Vector2& window) const
    {
        return {window.x / scale, canvasHeight - window.y / scale};
    }
    WindowRect ToWindow(const engine::Rect& r) const
    {
        const engine::Vector2 topLeft = ToWindow(engine::Vector2{r.x, r.y + r.height});
        return {topLeft.x, topLeft.y, r.width * scale, r.height * scale};
    }
};

}  // namespace render

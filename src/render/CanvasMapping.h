#pragma once
// Where the 1280x720 reference canvas sits in the window: scaled uniformly by the smaller of the two
// ratios and centred, so the whole canvas is always visible, whatever the window's shape (16:9, 4:3,
// 21:9); the 3D picture fills the bands beside or above it. Canvas units have their origin bottom
// left with +y up; window points have theirs top left with +y down.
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
    float scale = 1;             // window points per canvas unit
    float offsetX = 0, offsetY = 0;  // window position of the canvas's top left corner
    float windowWidth = engine::kCanvasWidth, windowHeight = engine::kCanvasHeight;

    static CanvasMapping For(float windowWidth, float windowHeight)
    {
        CanvasMapping m;
        m.windowWidth = windowWidth;
        m.windowHeight = windowHeight;
        m.scale = std::max(std::min(windowWidth / engine::kCanvasWidth, windowHeight / engine::kCanvasHeight), 1e-4f);
        m.offsetX = (windowWidth - engine::kCanvasWidth * m.scale) * 0.5f;
        m.offsetY = (windowHeight - engine::kCanvasHeight * m.scale) * 0.5f;
        return m;
    }

    engine::Vector2 ToWindow(const engine::Vector2& canvas) const
    {
        return {offsetX + canvas.x * scale, offsetY + (engine::kCanvasHeight - canvas.y) * scale};
    }
    engine::Vector2 ToCanvas(const engine::Vector2& window) const
    {
        return {(window.x - offsetX) / scale, engine::kCanvasHeight - (window.y - offsetY) / scale};
    }
    WindowRect ToWindow(const engine::Rect& r) const
    {
        const engine::Vector2 topLeft = ToWindow(engine::Vector2{r.x, r.y + r.height});
        return {topLeft.x, topLeft.y, r.width * scale, r.height * scale};
    }
};

}  // namespace render

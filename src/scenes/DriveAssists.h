#pragma once
// The drive's own controls beside the HUD's: the recover button with its notice, the view switch,
// the bus's indicators, horn and lamps, and the driver's-view dashboard. Call it after the buses
// and the HUD are built.
//
// The HUD keeps the road ahead clear in every view: the drive's buttons stand small and
// translucent along the right edge, under the pause button, and the bus's own beside the
// speedometer at the bottom.
#include "platform/Color.h"
#include "platform/Math.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace drive_layout {
// The right edge, under the pause button: slots 0-2 down the edge (scheme, camera, view), 3-4 in a
// second column beside them (bus change, recover). Three rows stay above the road ahead even on a
// 4:3 screen, where the bay to the right of the road reaches the screen's edge.
constexpr engine::Vector2 kEdgeButton{64, 64};
constexpr float kEdgeX = -20, kEdgeTopY = -104, kEdgeStep = 72;
constexpr int kEdgeRows = 3;
constexpr engine::Vector2 EdgeSlot(int n)
{
    return {kEdgeX - kEdgeStep * static_cast<float>(n / kEdgeRows),
            kEdgeTopY - kEdgeStep * static_cast<float>(n % kEdgeRows)};
}
// Beside the speedometer (300 wide) and the dashboard (320), two rows each side.
constexpr engine::Vector2 kFlankButton{110, 56};
constexpr float kFlankX = 230;  // centre's distance from the screen's middle
constexpr float kFlankLowerY = 16, kFlankUpperY = 80;
constexpr float kTranslucency = 0.72f;
constexpr engine::Color Translucent(engine::Color c)
{
    return {c.r, c.g, c.b, c.a * kTranslucency};
}
}  // namespace drive_layout

void BuildDriveAssists(engine::Scene& scene, engine::SceneObject& controls);

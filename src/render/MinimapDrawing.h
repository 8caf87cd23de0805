#pragma once
// Draws a Minimap widget into its window rect: the roads to scale, the markers by icon and the
// followed object as an arrow pointing the way it faces. Clipped to the panel.
#include <imgui.h>

#include "render/CanvasMapping.h"

namespace engine {
class Minimap;
}

namespace render {

void DrawMinimap(ImDrawList* list, const engine::Minimap& map, const WindowRect& rect, ImFont* font);

}  // namespace render

#pragma once
// The built-in icon set, drawn in code with ImGui primitives so it scales to any window without
// picture files. Each icon fills the largest square that fits the rect, centred.
#include <span>
#include <string_view>

#include <imgui.h>

namespace render {

// False (and nothing drawn) for a name we do not know.
bool DrawIcon(ImDrawList* list, std::string_view name, ImVec2 min, ImVec2 max, ImU32 color);
std::span<const std::string_view> IconNames();

}  // namespace render

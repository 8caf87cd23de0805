#pragma once
// The window's "progress not saved" notice: shown over everything for as long as the preference
// store cannot commit (a full disk), so the player does not play on believing progress is kept.
#include "render/CanvasMapping.h"

struct ImDrawList;

namespace render {

class UiRenderer;

inline constexpr const char* kSaveNoticeText = "progress not saved";

// Draws the notice when a save is failing; true when it drew.
bool DrawSaveNotice(ImDrawList* front, const CanvasMapping& mapping, const UiRenderer& ui);

}  // namespace render

#pragma once
// What every scene of the simple menu flow shares: how it starts, how it loads another scene of
// the flow (always by the name of its Scenes value), and how a loading bar follows a background
// load.
#include <memory>

#include "core/GameManager.h"
#include "platform/SceneManager.h"
#include "platform/Ui.h"

namespace flow {

// Time scale 1, audio un-paused, and a fresh save record loaded from the save file (created on the
// first run): a scene of the flow never inherits a paused game or a record changed in memory.
void StartUp();

// The next scene replaces this one at the end of the frame.
void Load(Scenes scene);
// None (and an error line) when the build list has no scene of that name.
std::shared_ptr<engine::LoadOperation> LoadInBackground(Scenes scene);

// The engine's last progress before the switch is 0.9: from there the bar shows full.
float LoadingBarValue(float progress);
// Sets the bar from the load, each frame a load is held; nothing while there is none.
void FollowLoad(engine::Slider* bar, const engine::LoadOperation* load);

// The phone's back key held down, on the phone build only.
bool BackKeyHeld();

}  // namespace flow

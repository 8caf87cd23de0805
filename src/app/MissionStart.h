#pragma once
// The start of a run: the game content is read and checked, then the first scene starts. With
// --level, --vehicle or --free-ride that is the gameplay scene, with GameManager set as the menus
// would leave it (status GAME_PLAY, the mode, the level and the vehicle); otherwise the splash.
#include "app/Options.h"

namespace engine {
class Engine;
}

// 0 when the first scene is up; 2 (message printed) for bad content or an out-of-range choice.
int StartFirstScene(engine::Engine& engine, const Options& options);

#pragma once
// The pause and game-over panels: nothing of their own beyond the shared screen handlers.
#include "ui/UIScreen.h"

class GamePause : public UIScreen {};
class GameOver : public UIScreen {};

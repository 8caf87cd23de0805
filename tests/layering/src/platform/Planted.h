#pragma once
// A fixture for the layering check, never built: every way an engine file could reach the game.
#include <vector>

#include "platform/Log.h"
#include "gameplay/Player.h"
#include <core/GameManager.h>
#include "../scenes/BuildList.h"
#include "platform/../ui/UIManager.h"

#pragma once
// Details of the menu scene's panels, built onto the panels MenuScreens.cpp makes: the bus cards of
// the showcase and the grid, the level cards' texts and the strip's pager, the top bar's coins.
#include "garage/BusInfo.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

struct GameContent;
class LevelSelection;
class SelectionMenu;

// The checked content, read here if the program has not yet (a test building the menu alone);
// none, with a log line, when it cannot be read.
const GameContent* MenuContent();

// A card with the bus's name and labelled bars, at position under panel's anchor; play is greyed
// and lock tells what unlocks the bus while it is locked.
void AddBusCard(engine::SceneObject& panel, BusInfo::Follows follows, SelectionMenu* showcase, engine::Vector2 position,
                engine::Vector2 anchor, engine::Button& play, engine::SceneObject& lock);
// The bus names of the content, "Bus n" where there is none.
std::string BusName(int vehicleNumber);
// Name, time limit and best time on level button number level.
void AddLevelCardTexts(engine::SceneObject& button, int level);
// Previous and next buttons beside the strip and a row of page dots under it.
void AddLevelPager(engine::SceneObject& panel, LevelSelection& strip);
// The coin balance, beside the stars in the top bar.
void AddTopBarCoins(engine::SceneObject& bar);

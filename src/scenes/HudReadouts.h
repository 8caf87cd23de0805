#pragma once
// The driving HUD's read-outs, built onto the HUD panel: the speedometer, where the bus is going
// and the boarding count, and the mission-or-free-ride set-up of the clock and the instructions.
#include "platform/SceneObject.h"
#include "platform/Ui.h"

// countdown: the timer's label; clockParts: what a free ride hides; instructions: their body text.
void BuildHudReadouts(engine::SceneObject& hud, engine::Text& countdown,
                      std::initializer_list<engine::SceneObject*> clockParts, engine::Text& instructions);

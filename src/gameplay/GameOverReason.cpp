/*
 * Works out the failure text when the panel is enabled. Hurdles are tested before the clock, so
 * they win if both apply; if neither does, the text is empty.
 */
#include "gameplay/GameOverReason.h"

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "gameplay/Timer.h"

std::string GameOverReason::Reason()
{
    if (const Player* player = GameManager::player.Get())
        if (const engine::Slider* meter = player->damageSlider.Get();
            meter && meter->value() >= static_cast<float>(Player::kHurdlesToFail))
            return kTooManyHurdles;
    if (const Timer* timer = GameManager::TIMER.Get(); timer && timer->RemainingTime <= 0) return kTimeUp;
    return {};
}

void GameOverReason::OnEnable()
{
    if (engine::Text* text = reason.Get()) text->text = Reason();
}

/*
 * Counts RemainingTime down by one per second of waiting and declares game over when it reaches
 * zero. Stopping needs no hold on the running routine: it changes a counter that the routine
 * compares with its own copy.
 */
#include "gameplay/Timer.h"

#include "core/GameManager.h"
#include "core/TimeFormat.h"
#include "platform/SceneObject.h"
#include "ui/UIManager.h"

void Timer::OnCreate()
{
    GameManager::TIMER = this;
    GUITimer = object().GetComponent<engine::Text>();
}

void Timer::StopCountdown()
{
    // Every running countdown checks the generation after each wait, wherever it runs.
    ++generation;
    stopped = true;
}

engine::Routine Timer::StartTime()
{
    const int myGeneration = generation;
    stopped = false;
    while (RemainingTime > 0) {
        co_await engine::WaitSeconds{1.0f};
        if (myGeneration != generation) co_return;
        RemainingTime -= 1;
        if (engine::Text* label = GUITimer.Get()) label->text = MinutesSecondsText(RemainingTime);
        GameManager& gm = GameManager::Instance();
        // The status test keeps a mission that has already left play from being turned into a game
        // over.
        if (RemainingTime == 0 && gm.gameStatus == GAME_STATUS::GAME_PLAY) {
            gm.gameStatus = GAME_STATUS::GAME_OVER;
            if (UIManager* ui = GameManager::UI.Get()) ui->Show(SCREEN_NAME::GAME_OVER);
        }
    }
}

#include "gameplay/GamePlayUI.h"

#include <string>

#include "core/AppConstants.h"
#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Math.h"
#include "platform/Physics.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "ui/UIManager.h"

void GamePlayUI::OnEnable()
{
    UIScreen::OnEnable();
    GameManager& gm = GameManager::Instance();
    // Once per run of the program: GameManager outlives scene loads, so restarts and later levels
    // come back without the instructions.
    const bool first = !gm.isInstructionsShown;
    gm.isInstructionsShown = true;
    if (engine::SceneObject* instructions = insObj.Get()) instructions->SetActive(first);
}

void GamePlayUI::OnUpdate()
{
    // Read every frame, not cached: rewards and purchases show on the next frame.
    if (engine::Text* cash = displayCash.Get())
        cash->text = std::to_string(engine::Preferences::GetInt(AppConstants::SCORES, 0));
}

void GamePlayUI::OnPauseButton()
{
    GameManager& gm = GameManager::Instance();
    gm.PlayButtonSound();
    gm.gameStatus = GAME_STATUS::PAUSE;
    if (UIManager* ui = GameManager::UI.Get()) ui->Show(SCREEN_NAME::PAUSE);
}

void GamePlayUI::RefillTanker()
{
    if (engine::SceneObject* indicator = refillIndicator.Get()) indicator->SetActive(true);
    refills.push_back(StartRoutine(Refill()));
}

engine::Routine GamePlayUI::Refill()
{
    // Every running refill pushes the same bar, so a second one makes it fill faster.
    while (loadingBar && loadingBar->fillAmount() < 1.0f) {
        if (engine::Text* label = barProgress.Get())
            label->text = std::to_string(engine::Mathf::RoundToInt(loadingBar->fillAmount() * 100.0f)) + " %";
        loadingBar->SetFillAmount(loadingBar->fillAmount() + engine::Time::delta * kRefillPerSecond);
        co_await engine::NextFrame{};
    }
    co_await engine::WaitSeconds{1.0f};
    if (engine::SceneObject* indicator = refillIndicator.Get()) indicator->SetActive(false);
    if (Player* player = GameManager::player.Get())
        if (engine::RigidBody* body = player->ThisRigidBody.Get()) body->SetKinematic(false);
    if (engine::Image* bar = loadingBar.Get()) bar->SetFillAmount(0.0f);
    // The first run to finish ends the others, itself included.
    std::vector<engine::RoutineHandle> running;
    running.swap(refills);
    for (const engine::RoutineHandle& h : running) StopRoutine(h);
}

void GamePlayUI::ShowPickupPassengers()
{
    if (engine::SceneObject* reminder = emptyTankMessage.Get()) reminder->SetActive(true);
    engine::Time::scale = kReminderTimeScale;
}

void GamePlayUI::HideRefillMessage()
{
    if (engine::SceneObject* reminder = emptyTankMessage.Get()) reminder->SetActive(false);
    engine::Time::scale = 1.0f;
}

engine::Routine GamePlayUI::ShowDangerSheet()
{
    if (GameManager::Instance().gameStatus != GAME_STATUS::GAME_PLAY) co_return;
    if (engine::SceneObject* sheet = dangerSheet.Get()) sheet->SetActive(true);
    co_await engine::WaitSeconds{0.5f};
    if (engine::SceneObject* sheet = dangerSheet.Get()) sheet->SetActive(false);
}

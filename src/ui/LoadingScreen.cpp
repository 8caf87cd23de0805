#include "ui/LoadingScreen.h"

#include <sstream>

#include "platform/Log.h"
#include "platform/Math.h"

void LoadingScreen::OnEnable()
{
    UIScreen::OnEnable();
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    // Taken down before its load began (a level button pressed twice shows this screen again while
    // it is up): without a new wait the screen would stay up for ever.
    if (loader.Valid() && !loader.Running() && !async) loader = StartRoutine(LoadAfterWait());
}

// Once per life of the panel: showing it again after a hide does not start a second load.
void LoadingScreen::OnStart() { loader = StartRoutine(LoadAfterWait()); }

engine::Routine LoadingScreen::LoadAfterWait()
{
    co_await engine::WaitSeconds{2.0f};
    async = engine::SceneManager::LoadInBackground(sceneName);
    // A load that cannot start leaves the screen up with the bar and label as they are.
    if (!async) co_return;
    co_await async;
    // Reached only if this panel outlives the switch; with the panel in the menu scene the
    // routine ends there, with its scene.
    engine::Log::Info("Loading complete");
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    engine::SceneManager::Load(engine::SceneManager::GetActiveScene().buildIndex + 1);
}

std::string LoadingScreen::PercentageText(float progress)
{
    const float p = progress + 0.1f;
    return std::to_string(engine::Mathf::RoundToInt(p * 100.0f)) + " %";
}

float LoadingScreen::BarFill(float progress) { return engine::Mathf::Clamp01(progress + 0.1f); }

void LoadingScreen::OnUpdate()
{
    if (!async) return;
    const float progress = async->progress;
    std::ostringstream line;
    line << progress;
    engine::Log::Info(line.str());
    if (engine::Text* label = loadingPercentageText.Get()) label->text = PercentageText(progress);
    if (engine::Image* bar = loadingBar.Get()) bar->SetFillAmount(BarFill(progress));
}

/*
 * Does its work when the screen is enabled: it stops the clock, saves the results and then starts
 * the star animation. It relies on Player::CompleteLevel having put levelStars and
 * levelRemainingTime into GameManager before showing the screen. The saved values are read back
 * for the star total, so the order of the steps in OnEnable matters. The next button advances the
 * level number and loads the active scene again.
 */
#include "gameplay/LevelComplete.h"

#include <algorithm>

#include "core/AppConstants.h"
#include "core/GameManager.h"
#include "core/TimeFormat.h"
#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "gameplay/Timer.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"
#include "platform/Tween.h"

using engine::Preferences;

void LevelComplete::OnEnable()
{
    UIScreen::OnEnable();
    GameManager& gm = GameManager::Instance();
    const int n = gm.currentLevel;
    Timer* timer = GameManager::TIMER.Get();
    // Stopped first, because RemainingTime is read further down for the completion time.
    if (timer) timer->StopCountdown();

    if (n == kLastLevel)
        if (engine::Transform* dialogue = transform().Find("DialogueBG"))
            if (engine::Transform* next = dialogue->Find("Next")) next->object().SetActive(false);
    // Hidden here so that ShowStars can bring the earned ones in one at a time.
    for (const auto& star : stars)
        if (engine::SceneObject* s = star.Get()) s->SetActive(false);

    // One step past the stored value, not past this level: a level started out of turn (the
    // command line's --level) unlocks only the next one in order.
    const int highest = prefs::UnlockedLevel();
    // With 3 stored, finishing level 3 stores 4, while replaying level 2 leaves the 3 alone.
    if (n >= highest) Preferences::SetInt(AppConstants::LEVEL, highest + 1);
    if (engine::Image* cup = trophy.Get()) cup->object().SetActive(gm.levelStars > 2);

    const std::string starsKey = prefs::Keyed(AppConstants::LEVEL_STARS, n);
    // Stars and time are each kept as a separate best, so the two may come from different runs.
    if (Preferences::GetInt(starsKey, 0) < gm.levelStars) Preferences::SetInt(starsKey, gm.levelStars);
    const std::string timeKey = prefs::Keyed(AppConstants::LEVEL_REMAINING_TIME, n);
    if (Preferences::GetInt(timeKey, 0) < gm.levelRemainingTime) Preferences::SetInt(timeKey, gm.levelRemainingTime);

    if (engine::Text* label = completionTime.Get()) {
        GameController* controller = GameManager::CONTROLLER.Get();
        // Levels count from 1 and entries from 0, so the range is checked before n - 1 is used as
        // an index.
        const Level* level = controller && n >= 1 && n <= static_cast<int>(controller->levels.size())
                                 ? controller->levels[static_cast<size_t>(n - 1)].Get()
                                 : nullptr;
        // A level of 180 seconds finished with 60 left shows a time of 120 seconds.
        const double elapsed = (level ? level->LevelTime : 0.0f) - (timer ? timer->RemainingTime : 0.0f);
        label->text = MinutesSecondsText(elapsed);
    }

    // Summed after this level's best stars were stored, so a new record is already in the total.
    // The limit keeps the loop within the existing levels when the stored number has moved one
    // past the last.
    const int unlocked = std::min(prefs::UnlockedLevel(), prefs::kLevelCount);
    for (int level = 1; level <= unlocked; ++level) totalStars += prefs::LevelStars(level);
    Preferences::SetInt(AppConstants::TOTAL_STARS, totalStars);

    Preferences::SetInt(AppConstants::SCORES, prefs::SaturatingAdd(Preferences::GetInt(AppConstants::SCORES, 0), kReward));

    // In spite of the key's name, true is stored at the moment the bus becomes available.
    if (n == LevelThatUnlocks(3)) prefs::SetBool(AppConstants::IS_LOCKED_CAR3, true);
    if (n == LevelThatUnlocks(4)) prefs::SetBool(AppConstants::IS_LOCKED_CAR4, true);

    StartRoutine(ShowStars());
}

engine::Routine LevelComplete::ShowStars()
{
    for (int i = 0; i < GameManager::Instance().levelStars && i < static_cast<int>(stars.size()); ++i) {
        if (engine::SceneObject* star = stars[static_cast<size_t>(i)].Get()) {
            star->SetActive(true);
            // The start size takes the star's own z, so the star shrinks in x and y alone.
            const engine::Vector3 own = star->transform.localScale;
            engine::Tween::ScaleFrom(*star, {10.0f, 10.0f, own.z}, kStarSeconds, engine::EaseType::Linear);
        }
        // Waited even for a missing star, so the rhythm stays the same: three stars take 1.5
        // seconds.
        co_await engine::WaitSeconds{kStarSeconds};
    }
}

void LevelComplete::OnNextButton()
{
    GameManager& gm = GameManager::Instance();
    gm.PlayButtonSound();
    // Number and status must be set before the load, because the new scene reads them:
    // MissionBrief picks its level by currentLevel, and Player ignores a pickup point unless the
    // status is GAME_PLAY.
    gm.currentLevel += 1;
    gm.gameStatus = GAME_STATUS::GAME_PLAY;
    engine::Time::scale = 1.0f;
    engine::SceneManager::Load(engine::SceneManager::GetActiveScene().buildIndex);
}

/*
 * Wires the numbered level buttons when the scene starts and turns a click into a background load
 * of the next scene. The save record has to be loaded before the grid is set up, because locking
 * compares each button with the record's Level. A click either loads at once or just stores the
 * level and leaves the load to Next; both ways end in LoadLevel. The load started there stays in a
 * member, from which OnUpdate moves the bar.
 */
#include "save/GMF_LevelSelection.h"

#include <string>

#include "platform/Log.h"
#include "platform/Transform.h"
#include "save/FlowScene.h"
#include "save/GMF_SaveData.h"

void GMF_LevelSelection::OnStart()
{
    InitGame();
    InitLevelSelection();
}

void GMF_LevelSelection::InitGame() { flow::StartUp(); }

void GMF_LevelSelection::InitLevelSelection()
{
    if (engine::SceneObject* next = nextButton.Get()) next->SetActive(useNextButton);
    // LockLevels takes a button's position in this list as its level, so entries left from an
    // earlier pass would shift the numbering.
    levelButtons.clear();
    InitLevelButtons();
    LockLevels();
}

void GMF_LevelSelection::InitLevelButtons()
{
    engine::SceneObject* levels = levelsObject.Get();
    if (!levels) return;
    const int count = levels->transform.childCount();
    for (int i = 0; i < count; ++i) {
        // Looked up by name, not by child order, so the buttons may be arranged freely under the
        // parent as long as their names run from 1 without a gap.
        engine::Transform* child = levels->transform.Find(std::to_string(i + 1));
        engine::Button* button = child ? child->object().GetComponent<engine::Button>() : nullptr;
        if (!button) {
            // A gap in the numbering: the levels after it would get the wrong numbers.
            engine::Log::Error("Level grid: no button \"" + std::to_string(i + 1) + "\" under " + levels->name +
                               "; levels from there on are not wired");
            return;
        }
        levelButtons.push_back(button);
        const int level = i + 1;
        // The listeners hold a handle and test it on each click; a captured this could dangle once
        // the grid is gone.
        engine::Handle<GMF_LevelSelection> self = this;
        button->AddListener([self, level] {
            if (GMF_LevelSelection* grid = self.Get()) grid->PlayLevel(level);
        });
        button->AddListener([self] {
            if (GMF_LevelSelection* grid = self.Get())
                if (engine::AudioSource* click = grid->buttonClick.Get()) click->Play();
        });
    }
}

void GMF_LevelSelection::LockLevels()
{
    const int unlocked = GMF_SaveData::Instance.Level;
    for (size_t i = 0; i < levelButtons.size(); ++i) {
        engine::Button* button = levelButtons[i].Get();
        if (!button) continue;
        const int index = static_cast<int>(i);
        // Indexes count from 0 and Level from 1: with Level 3 and playableLevels 5, a locked grid
        // enables indexes 0 to 2 (levels 1 to 3), an unlocked one 0 to 4.
        button->interactable = locked ? index < unlocked && index < playableLevels : index < playableLevels;
    }
}

void GMF_LevelSelection::PlayLevel(int level)
{
    GameManager::Instance().currentLevel = level;
    if (!useNextButton) {
        LoadLevel();
        return;
    }
    // Here the level is only stored, and the next button follows it: with playableLevels 5, level
    // 5 enables the button and level 6 disables it.
    if (engine::SceneObject* next = nextButton.Get())
        if (auto* button = next->GetComponent<engine::Button>()) button->interactable = playableLevels >= level;
}

void GMF_LevelSelection::Back() { flow::Load(previousScene); }

void GMF_LevelSelection::Next() { LoadLevel(); }

// The gameplay scene starts a mission only in GAME_PLAY, and a fresh start of this flow is still
// in BEGIN: the choice is made a mission here, as the main flow's loading screen does.
void GMF_LevelSelection::LoadLevel()
{
    GameManager& gm = GameManager::Instance();
    gm.gameStatus = GAME_STATUS::GAME_PLAY;
    gm.GameMode = GAME_MODE::LEVELS;
    if (engine::SceneObject* screen = loadingScreen.Get()) screen->SetActive(true);
    StartRoutine(StartLoading());
}

engine::Routine GMF_LevelSelection::StartLoading()
{
    async = flow::LoadInBackground(nextScene);
    if (!async) co_return;
    co_await async;
}

void GMF_LevelSelection::OnUpdate()
{
    if (flow::BackKeyHeld()) flow::Load(previousScene);
    flow::FollowLoad(loadingSlider.Get(), async.get());
}

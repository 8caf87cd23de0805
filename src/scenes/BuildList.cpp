/*
 * Supplies the scene list, whose order must match the index constants in the header, and a shared
 * helper that puts the game-state object into a scene.
 */
#include "scenes/BuildList.h"

#include "core/GameManager.h"
#include "core/InitPreferences.h"
#include "platform/Audio.h"
#include "platform/Scene.h"
#include "scenes/GameSounds.h"

std::vector<engine::SceneEntry> MainBuildList()
{
    DefineGameSounds();
    return {
        {"SplashScreen", BuildSplashScene},
        {"MainMenu", BuildMenuScene},
        {"GamePlay", BuildGameplayScene},
        {kAdTestConsoleSceneName, BuildAdTestConsoleScene},
    };
}

engine::SceneObject& AddGameManager(engine::Scene& scene)
{
    engine::SceneObject& holder = scene.CreateObject("GameManager");
    auto& click = holder.AddComponent<engine::AudioSource>();
    click.clip = "click";
    auto& gm = holder.AddComponent<GameManager>();
    // The manager refers to a source on its own object, so both go together when a later copy
    // removes itself.
    gm.buttonSound = &click;
    // Harmless where the first-run defaults are already written: it checks its marker first.
    holder.AddComponent<InitPreferences>();
    return holder;
}

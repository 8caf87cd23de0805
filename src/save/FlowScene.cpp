/*
 * Scene-flow helpers that reset shared state at start-up, load scenes by their enum's name and
 * feed a load's progress to a slider.
 */
#include "save/FlowScene.h"

#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "save/GMF_LoadSaved.h"
#include "save/GMF_SaveData.h"

namespace flow {

void StartUp()
{
    engine::Time::scale = 1.0f;
    engine::Audio::SetPaused(false);
    // Replaces the whole object before loading, so values held in memory don't linger.
    GMF_SaveData::Instance = GMF_SaveData();
    GMF_LoadSaved::LoadProgress();
}

void Load(Scenes scene) { engine::SceneManager::Load(ToString(scene)); }

std::shared_ptr<engine::LoadOperation> LoadInBackground(Scenes scene)
{
    return engine::SceneManager::LoadInBackground(ToString(scene));
}

// From 0.9 the bar reads full: 0.89 stays 0.89, 0.9 becomes 1.
float LoadingBarValue(float progress) { return progress >= 0.9f ? 1.0f : progress; }

void FollowLoad(engine::Slider* bar, const engine::LoadOperation* load)
{
    // Without a bar or a load, nothing happens.
    if (bar && load) bar->SetValue(LoadingBarValue(load->progress));
}

bool BackKeyHeld()
{
    return engine::Application::platform() == engine::RuntimePlatform::Android && engine::Input::GetKey(engine::kBackKey);
}

}  // namespace flow

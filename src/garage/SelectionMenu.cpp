#include "garage/SelectionMenu.h"

#include "core/AppConstants.h"
#include "garage/CarSelection.h"
#include "platform/AdsSecondary.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"
#include "ui/ShowScreen.h"

// Navigation reaches the first four models only, whatever the scene holds.
constexpr int kLastShowcaseIndex = 3;

bool SelectionMenu::IsVehicleAvailable(int vehicleNumber)
{
    return vehicleNumber == 1 || prefs::GetBool(prefs::Keyed("IS_LOCKED_CAR", vehicleNumber));
}

void SelectionMenu::OnEnable()
{
    UIScreen::OnEnable();
    GameManager::isVideoShown = false;
    HideAllModels();
    // The overlay, the Play button and the arrows all judge the model on display by one rule, so
    // the lock the player sees is the lock Play obeys.
    ShowLock(!IsVehicleAvailable(vehicleIndex + 1));
    if (vehicleIndex >= 0 && vehicleIndex < static_cast<int>(selectionVehicles.size()))
        if (engine::SceneObject* model = selectionVehicles[static_cast<size_t>(vehicleIndex)].Get())
            model->SetActive(true);
    // Once per life of the screen object, which lives as long as its scene.
    if (!adsAsked) {
        adsAsked = true;
        engine::AdsSecondary::CacheInterstitial();
        engine::AdsSecondary::ShowInterstitial();
    }
}

void SelectionMenu::Navigate(int step)
{
    CarSelection::carNumber += step;
    GameManager::Instance().PlayButtonSound();
    const auto at = [this](int i) -> engine::SceneObject* {
        return i >= 0 && i < static_cast<int>(selectionVehicles.size()) ? selectionVehicles[static_cast<size_t>(i)].Get()
                                                                         : nullptr;
    };
    if (engine::SceneObject* model = at(vehicleIndex)) model->SetActive(false);
    vehicleIndex += step;
    if (engine::SceneObject* model = at(vehicleIndex)) model->SetActive(true);
    ShowLock(!IsVehicleAvailable(vehicleIndex + 1));
}

void SelectionMenu::OnNavigateNextButton()
{
    if (vehicleIndex >= kLastShowcaseIndex) return;  // not even the click
    Navigate(+1);
}

void SelectionMenu::OnNavigatePreviousButton()
{
    if (vehicleIndex < 1) return;
    Navigate(-1);
}

void SelectionMenu::OnPlayButton()
{
    GameManager& gm = GameManager::Instance();
    gm.PlayButtonSound();
    if (!IsVehicleAvailable(vehicleIndex + 1)) return;  // refused without a word
    HideAllModels();
    gm.SelectVehicle(vehicleIndex + 1);
    if (gm.GameMode == GAME_MODE::LEVELS) ShowScreen(SCREEN_NAME::LEVEL_SELECTION);
    else ShowScreen(SCREEN_NAME::LOADING);
}

void SelectionMenu::OnBackButton()
{
    HideAllModels();
    engine::Time::scale = 1.0f;
    GameManager::Instance().PlayButtonSound();
    ShowScreen(SCREEN_NAME::MAIN_MENU);
}

void SelectionMenu::OnMenuButton()
{
    engine::Time::scale = 1.0f;
    GameManager::Instance().PlayButtonSound();
    engine::SceneManager::Load(engine::SceneManager::GetActiveScene().buildIndex);
}

void SelectionMenu::ShowLock(bool locked)
{
    if (engine::SceneObject* lock = lockObject.Get()) lock->SetActive(locked);
}

void SelectionMenu::HideAllModels()
{
    for (const auto& model : selectionVehicles)
        if (engine::SceneObject* m = model.Get()) m->SetActive(false);
}

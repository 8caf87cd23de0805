/*
 * Keeps one chosen car number, shared through a static, and redraws the lock, picture and button
 * looks whenever it changes. Locked cars can be chosen and looked at; availability is tested again
 * when the player confirms, and only then is the vehicle handed to the game manager and the next
 * screen shown.
 */
#include "garage/CarSelection.h"

#include "core/AppConstants.h"
#include "platform/AdsSecondary.h"
#include "ui/ShowScreen.h"

namespace {
// Child 0 is a car button's normal look, child 1 its selected look.
void Look(engine::SceneObject& button, bool selected)
{
    if (engine::Transform* normal = button.transform.GetChild(0)) normal->object().SetActive(!selected);
    if (engine::Transform* chosen = button.transform.GetChild(1)) chosen->object().SetActive(selected);
}
}  // namespace

bool CarSelection::IsCarAvailable(int car)
{
    if (car >= 1 && car <= 3) return true;
    // Despite the key's name, a stored true means the car is available.
    if (car >= 4 && car <= 6) return prefs::GetBool(prefs::Keyed("IS_LOCKED_CAR", car));
    return false;
}

void CarSelection::OnEnable()
{
    UIScreen::OnEnable();
    // Each opening starts again at car 1, replacing any earlier choice in carNumber.
    OnCarSelectButton(1);
}

void CarSelection::SetNormal()
{
    for (const auto& handle : buttons)
        if (engine::SceneObject* button = handle.Get()) Look(*button, false);
}

void CarSelection::OnCarSelectButton(int car)
{
    if (engine::SceneObject* lock = lockObject.Get()) lock->SetActive(!IsCarAvailable(car));
    // All buttons are reset first, so only the chosen one ends up with the selected look.
    SetNormal();
    // Car 0 would wrap to a huge index here, which is why both uses below also test car >= 1.
    const size_t entry = static_cast<size_t>(car - 1);
    if (car >= 1 && entry < carInfoSprites.size())
        if (engine::Image* info = carInfo.Get()) info->sprite = carInfoSprites[entry];
    if (car >= 1 && entry < buttons.size())
        if (engine::SceneObject* button = buttons[entry].Get()) Look(*button, true);
    carNumber = car;
}

void CarSelection::OnSelectButton()
{
    if (!IsCarAvailable(carNumber)) return;
    engine::AdsSecondary::ShowInterstitial();
    GameManager& gm = GameManager::Instance();
    gm.PlayButtonSound();
    gm.SelectVehicle(carNumber);
    if (gm.GameMode == GAME_MODE::LEVELS) ShowScreen(SCREEN_NAME::LEVEL_SELECTION);
    else ShowScreen(SCREEN_NAME::LOADING);
}

// Back to the showcase: no click of its own.
void CarSelection::OnCarInfoButton() { ShowScreen(SCREEN_NAME::SELECTION_MENU); }

void CarSelection::OnBackButton()
{
    GameManager::Instance().PlayButtonSound();
    ShowScreen(SCREEN_NAME::MAIN_MENU);
    engine::AdsSecondary::ShowInterstitial();
}

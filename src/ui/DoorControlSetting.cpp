/*
 * Reads and flips one stored preference; the toggle is only written to, never asked, so the stored
 * value decides what it shows.
 */
#include "ui/DoorControlSetting.h"

#include "core/AppConstants.h"
#include "core/GameManager.h"

bool DoorControlSetting::IsOn() { return prefs::GetBool(AppConstants::DOOR_CONTROL); }

void DoorControlSetting::OnEnable()
{
    if (engine::Toggle* t = toggle.Get()) t->SetIsOn(IsOn());
}

void DoorControlSetting::OnSwitch()
{
    GameManager::Instance().PlayButtonSound();
    const bool on = !IsOn();
    prefs::SetBool(AppConstants::DOOR_CONTROL, on);
    if (engine::Toggle* t = toggle.Get()) t->SetIsOn(on);
}

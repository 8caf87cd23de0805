/*
 * Fills the preference store with starting values unless a stored flag shows that this was already
 * done, so later starts leave the player's progress alone.
 */
#include "core/InitPreferences.h"

#include "core/AppConstants.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

using engine::Preferences;

void InitPreferences::OnStart()
{
    // The flag reads the other way round from its name: true means the defaults have been written.
    if (prefs::GetBool(AppConstants::IS_FIRST_TIME)) return;
    prefs::SetBool(AppConstants::IS_FIRST_TIME, true);
    prefs::SetBool(AppConstants::IS_LOCKED_CAR2, true);
    prefs::SetBool(AppConstants::IS_LOCKED_CAR3, false);
    prefs::SetBool(AppConstants::IS_LOCKED_CAR4, false);
    prefs::SetBool(AppConstants::IS_LOCKED_CAR5, false);
    prefs::SetBool(AppConstants::IS_LOCKED_CAR6, false);
    Preferences::SetInt(AppConstants::INTERSTITIAL_AD, 0);
    Preferences::SetInt(AppConstants::LEVEL, 1);
    Preferences::SetInt(AppConstants::SCORES, 0);
    Preferences::SetInt(AppConstants::TOTAL_STARS, 0);
    // Writes "LEVEL_STARS1" to "LEVEL_STARS10" and the matching time keys. The bound equals
    // prefs::kLevelCount, so a change there must be repeated here.
    for (int n = 1; n <= 10; ++n) {
        Preferences::SetInt(prefs::Keyed(AppConstants::LEVEL_STARS, n), 0);
        Preferences::SetInt(prefs::Keyed(AppConstants::LEVEL_REMAINING_TIME, n), 0);
    }
    engine::Log::Info("Init Prefs");
}

#include "garage/LevelCardInfo.h"

#include <algorithm>

#include "core/AppConstants.h"
#include "core/TimeFormat.h"
#include "platform/Preferences.h"

std::string LevelCardInfo::BestTimeText(int level, float levelTime)
{
    // A finished level always has at least one star; its best time left is stored beside them.
    if (prefs::LevelStars(level) <= 0) return "Best --:--";
    const int left = engine::Preferences::GetInt(prefs::Keyed(AppConstants::LEVEL_REMAINING_TIME, level), 0);
    return "Best " + MinutesSecondsText(std::max(0.0f, levelTime - static_cast<float>(left)));
}

void LevelCardInfo::OnEnable()
{
    if (engine::Text* t = bestTime.Get()) t->text = BestTimeText(level, levelTime);
}

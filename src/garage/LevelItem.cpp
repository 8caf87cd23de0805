/*
 * Takes the level number from the button's object name once, at creation, then redraws the lock,
 * the marks and the stars from stored progress on each enable. OnEnable relies on the number
 * OnCreate parsed.
 */
#include "garage/LevelItem.h"

#include <charconv>

#include "core/AppConstants.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace {
void SetChildActive(engine::Transform* parent, int index, bool active)
{
    if (!parent) return;
    if (engine::Transform* child = parent->GetChild(index)) child->object().SetActive(active);
}
}  // namespace

void LevelItem::OnCreate()
{
    const std::string& name = object().name;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), level);
    // The whole name must be a number: "7" gives 7, while "7b" stops short of the end and is
    // rejected, as are an empty name and "0".
    if (ec != std::errc() || end != name.data() + name.size() || level < 1) {
        // A scene error; level 0 is never above "LEVEL", but it never starts anything either.
        engine::Log::Error("Level button '" + object().Path() + "' is not named with a level number");
        level = 0;
    }
}

void LevelItem::OnEnable()
{
    engine::Transform& self = transform();
    engine::Transform* stars = self.Find("Stars");
    // All three go dark first, because the last loop only lights stars: with 2 stored, images 0
    // and 1 come on.
    for (int i = 0; i < 3; ++i) SetChildActive(stars, i, false);

    const int storedStars = prefs::LevelStars(level);
    if (level > prefs::UnlockedLevel()) {
        SetChildActive(&self, 1, false);
        SetChildActive(&self, 0, true);
    } else {
        SetChildActive(&self, 0, false);
        if (engine::Image* image = object().GetComponent<engine::Image>()) image->sprite = normalSprite;
        SetChildActive(&self, 1, storedStars == 3);
    }
    for (int i = 0; i < storedStars; ++i) SetChildActive(stars, i, true);
}

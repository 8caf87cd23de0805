/*
 * Wraps the integer preference store with booleans, numbered keys and range limits, and adds coin
 * arithmetic that stops at the ends of the int range.
 */
#include "core/AppConstants.h"

#include <algorithm>
#include <limits>

#include "platform/Preferences.h"

namespace prefs {
bool GetBool(const std::string& key) { return engine::Preferences::GetInt(key, 0) == 1; }
void SetBool(const std::string& key, bool value) { engine::Preferences::SetInt(key, value ? 1 : 0); }
std::string Keyed(const std::string& prefix, int n) { return prefix + std::to_string(n); }

// With ten levels the range is 0 to 11: a stored 500 reads as 11 and -3 as 0.
int UnlockedLevel() { return std::clamp(engine::Preferences::GetInt(AppConstants::LEVEL, 0), 0, kLevelCount + 1); }

int LevelStars(int level) { return std::clamp(engine::Preferences::GetInt(Keyed(AppConstants::LEVEL_STARS, level), 0), 0, kMaxStars); }

namespace {
int ClampToInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

// The sum is made in long long, since overflowing an int is undefined: 2147483647 + 1 becomes
// 2147483648 there and is clamped back to 2147483647.
int SaturatingAdd(int a, int b) { return ClampToInt(static_cast<long long>(a) + b); }
int SaturatingSub(int a, int b) { return ClampToInt(static_cast<long long>(a) - b); }
}  // namespace prefs

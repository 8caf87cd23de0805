#include "core/AppConstants.h"

#include "platform/Preferences.h"

namespace prefs {
bool GetBool(const std::string& key) { return engine::Preferences::GetInt(key, 0) == 1; }
void SetBool(const std::string& key, bool value) { engine::Preferences::SetInt(key, value ? 1 : 0); }
std::string Keyed(const std::string& prefix, int n) { return prefix + std::to_string(n); }
}  // namespace prefs

/*
 * Turns the game's enums into names and back, and reads the game state's fields by name. Both
 * directions use the same tables, indexed by enum value, so a table's order must match its enum in
 * the header. FieldText goes through these conversions too, so the status it returns can be read
 * back with GameStatusFromName.
 */
#include "core/GameManager.h"

#include <array>
#include <functional>
#include <utility>

namespace {
// The index of the matching name becomes the enum value, which works only because the enums count
// up from 0 without gaps. The match is exact and case-sensitive, and the table decides the
// meaning: "GAME_OVER" is 1 among the statuses but 4 among the screens.
template <class E, size_t N>
std::optional<E> FromName(std::string_view name, const std::array<std::string_view, N>& names)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}
// A new enum value needs its name at the same index here and a larger array size.
constexpr std::array<std::string_view, 5> kStatusNames = {"BEGIN", "GAME_OVER", "SUCCESS", "PAUSE", "GAME_PLAY"};
constexpr std::array<std::string_view, 2> kModeNames = {"FREE_RIDE", "LEVELS"};
constexpr std::array<std::string_view, 12> kScreenNames = {
    "MAIN_MENU", "SELECTION_MENU", "GAME_PLAY", "PAUSE", "GAME_OVER", "LEVEL_COMPLETE",
    "LEVEL_SELECTION", "SETTINGS", "LOADING", "MODE_SELECTION", "CAR_SELECTION", "BUS_STORE"};
constexpr std::array<std::string_view, 5> kSceneNames = {"SplashScreen", "MainMenu", "LevelSelection",
                                                         "PlayerSelection", "GamePlay"};
template <size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& names, int v)
{
    // A number cast to the enum may lie outside the table; it gives "?" instead of a read past the
    // end. "?" is in none of the tables, so it does not convert back.
    return v >= 0 && static_cast<size_t>(v) < N ? names[static_cast<size_t>(v)] : std::string_view("?");
}
}  // namespace

std::string_view ToString(GAME_STATUS v) { return NameAt(kStatusNames, static_cast<int>(v)); }
std::string_view ToString(GAME_MODE v) { return NameAt(kModeNames, static_cast<int>(v)); }
std::string_view ToString(SCREEN_NAME v) { return NameAt(kScreenNames, static_cast<int>(v)); }
std::string_view ToString(Scenes v) { return NameAt(kSceneNames, static_cast<int>(v)); }
std::optional<GAME_STATUS> GameStatusFromName(std::string_view n) { return FromName<GAME_STATUS>(n, kStatusNames); }
std::optional<SCREEN_NAME> ScreenNameFromName(std::string_view n) { return FromName<SCREEN_NAME>(n, kScreenNames); }
std::optional<GAME_MODE> GameModeFromName(std::string_view n) { return FromName<GAME_MODE>(n, kModeNames); }

GameManager::GameManager() = default;

void GameManager::SelectVehicle(int number)
{
    // Choosing a bus also sets the status to GAME_PLAY, whatever it was before.
    selectedVehicle = number;
    gameStatus = GAME_STATUS::GAME_PLAY;
}

void GameManager::PlayButtonSound() const
{
    // Without a sound attached the press is silent. The isSound setting is not looked at here.
    if (engine::AudioSource* sound = buttonSound.Get()) sound->Play();
}

// Unknown names give nullopt, so a caller can tell a misspelt field from one with a value.
// "GameMode" gives the enum's name, while "mode" is a separate number.
std::optional<std::string> GameManager::FieldText(std::string_view fieldName) const
{
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    using Getter = std::function<std::string(const GameManager&)>;
    // The table is built on the first call and then shared, so each getter takes the manager as a
    // parameter and must not capture this. The helper b is captured by copy because it is gone
    // once that first call returns.
    static const std::pair<std::string_view, Getter> fields[] = {
        {"currentLevel", [](const GameManager& g) { return std::to_string(g.currentLevel); }},
        {"interstitialAdCounter", [](const GameManager& g) { return std::to_string(g.interstitialAdCounter); }},
        {"levelRemainingTime", [](const GameManager& g) { return std::to_string(g.levelRemainingTime); }},
        {"isVideoShown", [b](const GameManager&) { return b(GameManager::isVideoShown); }},
        {"isInstructionsShown", [b](const GameManager& g) { return b(g.isInstructionsShown); }},
        {"gameStatus", [](const GameManager& g) { return std::string(ToString(g.gameStatus)); }},
        {"selectedVehicle", [](const GameManager& g) { return std::to_string(g.selectedVehicle); }},
        {"isSound", [b](const GameManager& g) { return b(g.isSound); }},
        {"controlsType", [](const GameManager& g) { return std::to_string(g.controlsType); }},
        {"levelStars", [](const GameManager& g) { return std::to_string(g.levelStars); }},
        {"isReadyToFinish", [b](const GameManager& g) { return b(g.isReadyToFinish); }},
        {"GameMode", [](const GameManager& g) { return std::string(ToString(g.GameMode)); }},
        {"mode", [](const GameManager& g) { return std::to_string(g.mode); }},
    };
    for (const auto& [name, getter] : fields)
        if (name == fieldName) return getter(*this);
    return std::nullopt;
}

// Clears only what is static. Fields of an existing object, such as currentLevel, keep their
// values, and with m_instance empty the next Instance() call searches the scene again.
void GameManager::ResetClassFieldsForTests()
{
    m_instance.Reset();
    UI.Reset();
    player.Reset();
    TIMER.Reset();
    CONTROLLER.Reset();
    isVideoShown = false;
}

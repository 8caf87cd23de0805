#pragma once
// The one game-state object: the player's choices and the current mission's state, carried from
// the menus into the gameplay scene and back. Nothing here is stored on disk.
#include <optional>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "platform/Audio.h"
#include "platform/Handle.h"

enum class GAME_STATUS { BEGIN = 0, GAME_OVER = 1, SUCCESS = 2, PAUSE = 3, GAME_PLAY = 4 };
enum class GAME_MODE { FREE_RIDE = 0, LEVELS = 1 };
enum class SCREEN_NAME {
    MAIN_MENU = 0,
    SELECTION_MENU = 1,
    GAME_PLAY = 2,
    PAUSE = 3,
    GAME_OVER = 4,
    LEVEL_COMPLETE = 5,
    LEVEL_SELECTION = 6,
    SETTINGS = 7,
    LOADING = 8,
    MODE_SELECTION = 9,
    CAR_SELECTION = 10,
    BUS_STORE = 11  // the menu scene's bus store, reached from the showcase
};
// Scenes of the simple menu flow, loaded by these names.
enum class Scenes { SplashScreen = 0, MainMenu = 1, LevelSelection = 2, PlayerSelection = 3, GamePlay = 4 };

std::string_view ToString(GAME_STATUS v);
std::string_view ToString(GAME_MODE v);
std::string_view ToString(SCREEN_NAME v);
std::string_view ToString(Scenes v);
std::optional<GAME_STATUS> GameStatusFromName(std::string_view name);
std::optional<SCREEN_NAME> ScreenNameFromName(std::string_view name);
std::optional<GAME_MODE> GameModeFromName(std::string_view name);

class UIManager;
class Player;
class Timer;
class GameController;

class GameManager : public Singleton<GameManager> {
public:
    GameManager();
    void OnCreate() override { Singleton<GameManager>::OnCreate(); }

    static inline engine::Handle<UIManager> UI;
    static inline engine::Handle<Player> player;
    static inline engine::Handle<Timer> TIMER;
    static inline engine::Handle<GameController> CONTROLLER;
    static inline bool isVideoShown = false;

    int currentLevel = 1;
    int interstitialAdCounter = 0;
    int levelRemainingTime = 0;
    bool isInstructionsShown = false;
    GAME_STATUS gameStatus = GAME_STATUS::BEGIN;
    int selectedVehicle = 1;
    bool isSound = true;
    int controlsType = 1;
    int levelStars = 0;
    bool isReadyToFinish = false;
    GAME_MODE GameMode = GAME_MODE::LEVELS;
    int mode = 1;
    engine::Handle<engine::AudioSource> buttonSound;

    // Every button handler plays the click once per press.
    void PlayButtonSound() const;
    // The player chose the bus to play with (its number, 1 for the first): the next mission uses it.
    void SelectVehicle(int number);
    // A field by its name, as automation scripts read it ("currentLevel", "gameStatus", ...).
    std::optional<std::string> FieldText(std::string_view fieldName) const;
    static void ResetClassFieldsForTests();
};

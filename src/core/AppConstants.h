#pragma once
// Names of the stored preference keys. Readers and writers use these, never retyped strings.
#include <string>

class AppConstants {
public:
    AppConstants() = delete;
    static inline const std::string IS_FIRST_TIME = "IS_FIRST_TIME";
    static inline const std::string INTERSTITIAL_AD = "INTERSTITIAL_AD";
    static inline const std::string LEVEL = "LEVEL";
    static inline const std::string IS_LOCKED_CAR2 = "IS_LOCKED_CAR2";
    static inline const std::string IS_LOCKED_CAR3 = "IS_LOCKED_CAR3";
    static inline const std::string IS_LOCKED_CAR4 = "IS_LOCKED_CAR4";
    static inline const std::string IS_LOCKED_CAR5 = "IS_LOCKED_CAR5";
    static inline const std::string IS_LOCKED_CAR6 = "IS_LOCKED_CAR6";
    static inline const std::string LEVEL_STARS = "LEVEL_STARS";
    static inline const std::string LEVEL_REMAINING_TIME = "LEVEL_REMAINING_TIME";
    static inline const std::string TOTAL_STARS = "TOTAL_STARS";
    static inline const std::string SCORES = "SCORES";
    static inline const std::string CAREER = "CAREER";
    static inline const std::string GDPR = "GDPR";  // 1 once the player accepted personalised ads
    // 1: the bus doors move only by the player's control (O, the HUD's door button), and nobody
    // boards through a closed door. Off, the doors open by themselves for each passenger.
    static inline const std::string DOOR_CONTROL = "DOOR_CONTROL";
};

// Booleans are stored as ints and read as true only when exactly 1.
namespace prefs {
bool GetBool(const std::string& key);
void SetBool(const std::string& key, bool value);
// "LEVEL_STARS" + 3 -> "LEVEL_STARS3"
std::string Keyed(const std::string& prefix, int n);

// The game's own counts. Loops run over these, never up to a stored number: the store is a file
// anyone can edit, and a "LEVEL" of 2147483647 must not become two billion steps.
constexpr int kLevelCount = 10;
constexpr int kVehicleCount = 6;
constexpr int kMaxStars = 3;

// Stored progress read as the game's rules allow, without rewriting the store: "LEVEL" within
// 0..kLevelCount + 1 (one past the last level means all are done), a level's stars within 0..3.
int UnlockedLevel();
int LevelStars(int level);

// Coin arithmetic stays in the int range: a balance at the top stays there instead of wrapping
// into a negative one.
int SaturatingAdd(int a, int b);
int SaturatingSub(int a, int b);
}  // namespace prefs

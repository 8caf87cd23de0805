#pragma once
// The saved progress of the simple menu flow: a plain record, written whole to SavedData.json by
// GMF_LoadSaved.
#include <optional>
#include <string>

class GMF_SaveData {
public:
    GMF_SaveData() = default;
    GMF_SaveData(bool ads, int levels, int coins) : RemoveAds(ads), Level(levels), Coins(coins) {}

    // Written to the file in this order.
    bool RemoveAds = false;
    int Level = 1;
    int Coins = 0;
    std::optional<std::string> hashOfSaveData;  // 64 lower-case hex digits; none until saved

    bool operator==(const GMF_SaveData&) const = default;

    // The process-wide record. Every scene of the simple flow replaces it with a fresh record and
    // loads the file into it; it is a value, so code that runs before any load sees the defaults.
    static GMF_SaveData Instance;
};

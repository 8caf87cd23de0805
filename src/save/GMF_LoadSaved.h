#pragma once
// Loading and saving GMF_SaveData::Instance as SavedData.json in the data folder.
//
// The file is the pretty-printed record with a SHA-256 digest of its three values. The digest is
// computed over the serialization of a digest-less copy, not over the file's own bytes, so a file
// re-indented by hand still loads while any edited value resets the progress (the game's rule
// against tampering).
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "save/GMF_SaveData.h"

class GMF_LoadSaved : public engine::Behaviour {
public:
    static constexpr std::string_view kFileName = "SavedData.json";
    // A damaged file is moved here (the newest replaces an older one) before the progress resets.
    static constexpr std::string_view kBadFileName = "SavedData.json.bad";
    // Far above any real save (about 120 bytes); a larger file is damaged, not read into memory.
    static constexpr size_t kMaxFileBytes = 64 * 1024;

    static GMF_SaveData SaveObjectCreator();
    static std::string SaveObjectJSON();
    static std::string HashGenerator(std::string_view saveContent);
    // False when the file could not be written; the previous file is then unchanged.
    static bool SaveProgress();
    static void LoadProgress();
    static void DeleteProgress();

    // The file's text as the serializer writes it: the same for the digest and for the file.
    static std::string Serialize(const GMF_SaveData& record);
    // Reads a file's text into record: members present overwrite fields, absent ones keep theirs.
    // On any fault (not JSON, not an object, a member of the wrong type, a number outside 32 bits)
    // returns false with the reason in error and leaves record as it was. No I/O.
    static bool ParseSaveText(std::string_view text, GMF_SaveData& record, std::string& error);

private:
    static std::string GetSavePath();
    // Keeps the unusable file beside the save and starts a new game.
    static void SetAsideAndReset(const std::string& why);
    static void ResetProgress();
};

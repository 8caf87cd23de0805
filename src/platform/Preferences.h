#pragma once
// The persistent key/value store: int, float and string values under string keys, on SQLite.
//
// Reads come from an in-memory copy; writes change the copy at once and are committed to disk
// together, in one transaction, at the end of the frame (Engine::Step calls CommitFrame) and on
// Close. A store file that cannot be opened or read is renamed aside, never deleted, an error line
// is logged and a fresh store starts.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Preferences {
public:
    // Opens or creates the store file. False only when not even a fresh store can be made there
    // (an unwritable folder); the store then still works in memory.
    static bool Open(const std::filesystem::path& file);
    static void OpenInMemory();  // for tests and runs without a data folder
    // Commits what is pending; false when that failed, and the changes since the last good commit
    // are lost with the in-memory copy.
    static bool Close();
    static bool IsOpen();

    // A key that is absent, or holds another type, reads as the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes everything changed since the last commit in one transaction. Cheap when nothing changed.
    // A failed commit keeps the changes and is tried again by the next one.
    static bool CommitFrame();
    // The last commit failed and its changes are still waiting (a full disk): what the window shows
    // and the run's end reports. SaveError says why the last failed commit failed (also after a
    // Close that failed), empty once one succeeds.
    static bool SaveFailing();
    static std::string SaveError();
};

}  // namespace engine

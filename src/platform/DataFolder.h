#pragma once
// The folder where the game keeps its files (preference store, save file). Names given to these
// functions are plain relative file names inside it: "..", absolute paths and separators that
// would leave the folder are refused.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class DataFolder {
public:
    // --data-dir, else $XDG_DATA_HOME/busdrive, else ~/.local/share/busdrive.
    static std::filesystem::path DefaultRoot();
    static void SetRoot(const std::filesystem::path& root);
    static const std::filesystem::path& Root();
    // Creates the folder if needed and checks that a file can be written there; on failure fills
    // error with a message that names the folder.
    static bool Prepare(std::string& error);

    static std::optional<std::string> Read(std::string_view name);
    // A read that logs nothing and tells a missing file from one that cannot be read, and stops
    // before loading a file larger than maxBytes into memory.
    struct ReadResult {
        enum class Status { Ok, Missing, TooLarge, Failed } status = Status::Failed;
        std::string bytes;  // Ok only
        std::string error;  // TooLarge and Failed: what went wrong, naming the file
    };
    static ReadResult TryRead(std::string_view name, size_t maxBytes);
    // Whole-file write: a temporary file in the same folder, flushed, then renamed into place, so a
    // crash leaves either the old file or the new one, never half of one.
    static bool Write(std::string_view name, std::string_view bytes);
    static bool Exists(std::string_view name);
    static bool Delete(std::string_view name);
    // Moves a file to another name in the folder, replacing what was there; durable on return.
    static bool Rename(std::string_view from, std::string_view to);
    static std::optional<std::filesystem::path> PathOf(std::string_view name);  // none for a bad name
};

}  // namespace engine

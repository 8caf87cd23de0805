#pragma once
// Information, warning and error lines.
//
// Every line goes to the run's log file (busdrive.log in the data folder once OpenFile was called;
// the files of the last few runs are kept beside it) and to every live Capture and Watch. The
// terminal gets the warnings only, the lines a person at it must know about (a store that could
// not be read, progress that could not be saved); the game's own diagnostics (trigger tags, screen
// names) would drown them. --verbose echoes everything, --quiet nothing.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Which lines reach stderr. ErrorsOnly: warnings and errors (benchmarks that must stay terse).
    enum class Echo { All, Warnings, ErrorsOnly, None };
    static void SetEcho(Echo echo);

    // Starts this run's log file in folder, shifting the files of earlier runs one place
    // (busdrive.log -> busdrive.1.log ... up to kKeptRuns); lines written before it opened are put
    // in first. False (and the log carries on without a file) when the folder is not writable.
    static bool OpenFile(const std::filesystem::path& folder);
    static void CloseFile();
    static std::filesystem::path FilePath();  // empty without a file
    static constexpr int kKeptRuns = 5;
    // A run that logs without end (a trigger tag every frame for hours) stops writing at this size
    // with one line saying so, rather than filling the player's disk.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    // Collects every line written while it lives, for tests. Captures nest; each sees all lines.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        const std::vector<LogLine>& Lines() const { return lines; }
        bool Contains(std::string_view text) const;  // any line containing text
        int Count(std::string_view exactLine) const;
        void Clear() { lines.clear(); }

    private:
        friend class Log;
        std::vector<LogLine> lines;
    };

    // Answers "did any line since the start contain this text?" for the texts it is told to track,
    // in memory that does not grow with the run. Until StopHolding, it also holds the lines written
    // so far (at most kHeldLines), so a text tracked late (a script read after start-up logged)
    // still sees them.
    class Watch {
    public:
        Watch();
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        void Track(const std::string& text);
        void StopHolding();
        bool Seen(std::string_view text) const;  // false for a text that is not tracked
        static constexpr std::size_t kHeldLines = 4096;

    private:
        friend class Log;
        void See(std::string_view line);
        bool holding = true;
        std::vector<std::string> held;
        std::vector<std::pair<std::string, bool>> texts;
    };
};

}  // namespace engine

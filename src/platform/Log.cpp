/*
 * Write hands each line to up to four places: stderr if the echo setting lets it through, the open
 * log file or else a short backlog, every Capture and every Watch. OpenFile shifts the older
 * files, opens a new one and puts the backlog in first. Captures and watches register themselves
 * in the shared Sinks on construction and leave it on destruction, so they see only lines written
 * during their lifetime.
 */
#include "platform/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {

// Once the backlog is full, later lines are left out of it, so the first 256 are the ones kept.
constexpr std::size_t kEarlyLines = 256;  // kept for the next file while none is open

struct Sinks {
    Log::Echo echo = Log::Echo::Warnings;
    std::vector<Log::Capture*> captures;
    std::vector<Log::Watch*> watches;
    std::FILE* file = nullptr;
    std::filesystem::path path;
    std::size_t fileBytes = 0;
    bool fileFull = false;
    std::vector<std::string> early;  // formatted lines written while no file was open, for the next one
};

Sinks& S()
{
    static Sinks sinks;
    return sinks;
}

const char* LevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

bool Echoed(Log::Echo echo, LogLevel level)
{
    switch (echo) {
    case Log::Echo::All: return true;
    // This setting means that one level: an Error line is not echoed here, though ErrorsOnly lets
    // both through.
    case Log::Echo::Warnings: return level == LogLevel::Warning;
    case Log::Echo::ErrorsOnly: return level != LogLevel::Info;
    case Log::Echo::None: return false;
    }
    return false;
}

std::string FileLine(LogLevel level, std::string_view text)
{
    // Seconds and milliseconds are taken from the same instant so that they belong together. A
    // line looks like "09:05:07.042 [warning] text", in local time and without the date.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    std::string line = std::string(stamp) + " [" + LevelName(level) + "] ";
    line.append(text);
    line += '\n';
    return line;
}

void ToFile(Sinks& s, const std::string& line, bool flush)
{
    if (s.fileFull) return;
    // Needs an open file. The size is checked before writing, so a line is written whole or not at
    // all. The closing notice goes in past the limit, and fileFull then stops all writing until
    // OpenFile resets it.
    if (s.fileBytes + line.size() > Log::kMaxFileBytes) {
        const std::string last = FileLine(LogLevel::Warning, "log file full; the rest of this run is not written");
        std::fwrite(last.data(), 1, last.size(), s.file);
        std::fflush(s.file);
        s.fileFull = true;
        return;
    }
    std::fwrite(line.data(), 1, line.size(), s.file);
    s.fileBytes += line.size();
    if (flush) std::fflush(s.file);
}

std::filesystem::path RunFile(const std::filesystem::path& folder, int age)
{
    return folder / (age == 0 ? std::string("busdrive.log") : "busdrive." + std::to_string(age) + ".log");
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text)
{
    Sinks& s = S();
    // The text need not end in a zero byte, so its length is passed to the format.
    if (Echoed(s.echo, level))
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    if (s.file) {
        // Warnings and errors reach the disk at once: they are what a crash report needs.
        ToFile(s, FileLine(level, text), level != LogLevel::Info);
    } else if (s.early.size() < kEarlyLines) {
        s.early.push_back(FileLine(level, text));
    }
    for (Capture* capture : s.captures) capture->lines.push_back({level, std::string(text)});
    for (Watch* watch : s.watches) watch->See(text);
}

void Log::SetEcho(Echo echo) { S().echo = echo; }

bool Log::OpenFile(const std::filesystem::path& folder)
{
    // This run's own file may be the one about to be renamed, so it is closed first.
    CloseFile();
    Sinks& s = S();
    std::error_code ec;
    // With kKeptRuns at 5 the ages are 0 to 4. Age 4 is deleted, then 3 becomes 4, 2 becomes 3, 1
    // becomes 2 and 0 becomes 1; going from old to new keeps each move from overwriting a file not
    // yet moved. Errors in ec are ignored, since a run without some old log can still go on.
    std::filesystem::remove(RunFile(folder, kKeptRuns - 1), ec);
    for (int age = kKeptRuns - 2; age >= 0; --age)
        if (std::filesystem::exists(RunFile(folder, age), ec)) std::filesystem::rename(RunFile(folder, age), RunFile(folder, age + 1), ec);
    s.file = std::fopen(RunFile(folder, 0).c_str(), "w");
    // The backlog is kept on failure, so a later OpenFile can still write it.
    if (!s.file) return false;
    s.path = RunFile(folder, 0);
    s.fileBytes = 0;
    s.fileFull = false;
    // These lines were formatted when logged and keep their original times. They are flushed
    // together below.
    for (const std::string& line : s.early) ToFile(s, line, false);
    s.early.clear();
    s.early.shrink_to_fit();
    std::fflush(s.file);
    return true;
}

void Log::CloseFile()
{
    Sinks& s = S();
    if (!s.file) return;
    std::fclose(s.file);
    // A null file sends later lines to the backlog again, ready for the next OpenFile.
    s.file = nullptr;
    s.path.clear();
}

std::filesystem::path Log::FilePath() { return S().path; }

// --- Capture ---

Log::Capture::Capture() { S().captures.push_back(this); }
Log::Capture::~Capture()
{
    auto& all = S().captures;
    // Erasing by address lets captures end in any order.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool Log::Capture::Contains(std::string_view text) const
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LogLine& line) { return line.text.find(text) != std::string::npos; });
}

int Log::Capture::Count(std::string_view exactLine) const
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const LogLine& line) { return line.text == exactLine; }));
}

// --- Watch ---

Log::Watch::Watch() { S().watches.push_back(this); }
Log::Watch::~Watch()
{
    auto& all = S().watches;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Log::Watch::Track(const std::string& text)
{
    // Tracking a text twice must not add a second entry or lose an answer already found.
    if (std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.first == text; })) return;
    // Searches the held lines for an earlier match; after StopHolding there are none, so a new
    // text starts as not seen.
    const bool seen = std::any_of(held.begin(), held.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    texts.emplace_back(text, seen);
}

void Log::Watch::StopHolding()
{
    holding = false;
    held.clear();
    held.shrink_to_fit();
}

void Log::Watch::See(std::string_view line)
{
    // Past kHeldLines new lines are not stored, but the tracked texts are still checked against
    // them.
    if (holding && held.size() < kHeldLines) held.emplace_back(line);
    for (auto& [text, seen] : texts) seen = seen || line.find(text) != std::string_view::npos;
}

bool Log::Watch::Seen(std::string_view text) const
{
    // The query must equal a tracked text exactly; a part of one does not match.
    const auto it = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == text; });
    return it != texts.end() && it->second;
}

}  // namespace engine

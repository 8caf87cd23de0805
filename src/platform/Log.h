#pragma once
// Information and error lines. Everything goes to stderr (unless echo is off) and to every live
// Capture, which is how tests and the automation scripts read what the game logged.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Which lines reach stderr: both levels by default; errors only, or nothing, for quiet runs.
    enum class Echo { All, ErrorsOnly, None };
    static void SetEcho(Echo echo);

    // Collects every line written while it lives. Captures nest; each sees all lines.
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
};

}  // namespace engine

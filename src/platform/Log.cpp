#include "platform/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
Log::Echo echoMode = Log::Echo::All;
std::vector<Log::Capture*>& Captures()
{
    static std::vector<Log::Capture*> captures;
    return captures;
}
}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text)
{
    const bool echo = echoMode == Echo::All || (echoMode == Echo::ErrorsOnly && level == LogLevel::Error);
    if (echo) {
        std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]",
                     static_cast<int>(text.size()), text.data());
    }
    for (Capture* capture : Captures()) capture->lines.push_back({level, std::string(text)});
}

void Log::SetEcho(Echo echo) { echoMode = echo; }

Log::Capture::Capture() { Captures().push_back(this); }
Log::Capture::~Capture()
{
    auto& all = Captures();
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

}  // namespace engine

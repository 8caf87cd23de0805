/*
 * Formats a time span as full clock text, then cuts the minutes and seconds out of it.
 */
#include "core/TimeFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string MinutesSecondsText(double seconds)
{
    // Rounding comes first, so every part is taken from the same whole number: 59.9996 s becomes
    // 60000 ms and shows "01:00", never "00:60".
    const long long totalMs = std::llround(seconds * 1000.0);
    const long long absMs = std::llabs(totalMs);
    const long long days = absMs / 86'400'000;
    const long long hours = (absMs / 3'600'000) % 24;
    const long long minutes = (absMs / 60'000) % 60;
    const long long secs = (absMs / 1000) % 60;
    const long long ms = absMs % 1000;
    char buffer[64];
    int len = 0;
    if (days > 0)
        len = std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld:%02lld:%02lld", totalMs < 0 ? "-" : "", days, hours,
                            minutes, secs);
    else
        len = std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld", totalMs < 0 ? "-" : "", hours, minutes, secs);
    std::string text(buffer, static_cast<size_t>(len));
    if (ms != 0) {
        std::snprintf(buffer, sizeof buffer, ".%07lld", ms * 10'000);
        text += buffer;
    }
    // For 125 s the text is "00:02:05", and five characters from index 3 give "02:05".
    return text.size() >= 8 ? text.substr(3, 5) : text;
}

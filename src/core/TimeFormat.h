#pragma once
#include <string>

// The clock text the game shows: a time span of `seconds` (rounded to the millisecond) in the
// form [-]hh:mm:ss[.fffffff], of which the five characters from the fourth on: "02:05" for 125 s.
// Hours are dropped, so 3605 s shows "00:05".
std::string MinutesSecondsText(double seconds);

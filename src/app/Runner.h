#pragma once
#include "app/Options.h"

// Runs the program with parsed options; returns the exit code (0 ok, 1 failed mission or
// expectation, 2 bad input).
int RunGame(const Options& options);

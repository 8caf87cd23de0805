#pragma once
#include "app/Options.h"

// The run ended with progress the preference store could not commit (a full disk).
constexpr int kExitProgressNotSaved = 4;

// Runs the program with parsed options; returns the exit code (0 ok, 1 failed mission or
// expectation, 2 bad input).
int RunGame(const Options& options);

#pragma once
// Runs the real program in a shell and collects what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// command is a shell command line; "2>&1" in it folds stderr into the output.
inline ProgramRun RunCommand(const std::string& command)
{
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Exit in a scripted run ends the program, windowed as headless: the lines after it never run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

TEST(ScriptQuitTest, ClickingExitEndsTheRunWithTheScriptsCodeSoFar)
{
    struct Case {
        const char* name;
        const char* front;
    };
    const Case cases[] = {
        {"headless", "--headless"},
        {"window", ""},
    };
    for (const Case& c : cases) {
        std::string pattern = (fs::temp_directory_path() / "busdrive-script-quit-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const fs::path data = pattern;
        // The last line fails if it runs: an exit code of 0 says the run ended at Exit.
        std::ofstream(data / "exit.txt") << "until scene == MainMenu timeout 10\n"
                                            "frames 1\n"
                                            "click Canvas/ConsentPanel/NotNowButton\n"
                                            "click Canvas/MainMenu/ExitButton\n"
                                            "expect scene == NoSuchScene\n";
        const ProgramRun run =
            RunCommand("env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(BUSDRIVE_BINARY) + "' " +
                       c.front + " --quiet --data-dir '" + data.string() + "' --script '" + (data / "exit.txt").string() +
                       "' 2>&1");
        std::error_code ignored;
        fs::remove_all(data, ignored);
        if (run.exitCode == 3 && std::string(c.name) == "window") GTEST_SKIP() << "no GL window here: " << run.output;
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.output;
        EXPECT_EQ(run.output.find("NoSuchScene"), std::string::npos) << c.name << ": " << run.output;
    }
}

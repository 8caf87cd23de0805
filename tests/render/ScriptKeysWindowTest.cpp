// A scripted run's keys drive and pause in the window as they do headless: the window passes on
// only what its own devices change, so a key the script holds stays held.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

TEST(ScriptKeysWindowTest, KeyUpDrivesAndEscapePausesAndResumes)
{
    // Under xvfb-run the window is a real X window; without a display, SDL's offscreen driver.
    const std::string video = std::getenv("DISPLAY") ? "" : "SDL_VIDEODRIVER=offscreen ";
    for (const char* front : {"--headless", ""}) {
        std::string pattern = (fs::temp_directory_path() / "busdrive-script-keys-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const fs::path data = pattern;
        std::ofstream(data / "keys.txt") << "frames 2\n"
                                            "click Canvas/GamePlay/Instructions/OkButton\n"
                                            "key Up down\n"
                                            "wait 2\n"
                                            "expect speed Vehicles/Bus1 > 10\n"
                                            "key Up up\n"
                                            "key Escape\n"
                                            "expect status == PAUSE\n"
                                            "expect timescale == 0\n"
                                            "key Escape\n"
                                            "expect status == GAME_PLAY\n"
                                            "expect timescale == 1\n"
                                            "expect inactive Canvas/Pause\n";
        const ProgramRun run = RunCommand("env " + video + "SDL_AUDIODRIVER=dummy '" + std::string(BUSDRIVE_BINARY) +
                                          "' " + front + " --quiet --level 1 --vehicle 1 --data-dir '" + data.string() +
                                          "' --script '" + (data / "keys.txt").string() + "' 2>&1");
        std::error_code ignored;
        fs::remove_all(data, ignored);
        const std::string name = *front ? front : "window";
        if (run.exitCode == 3 && name == "window") GTEST_SKIP() << "no GL window here: " << run.output;
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.output;
    }
}

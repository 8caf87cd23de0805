// A player's run (no --headless, no SDL_VIDEODRIVER) on a machine with no display must say so and
// exit 3, so scripts/run falls back to the headless game instead of running one nobody can see.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/ProgramRun.h"

TEST(NoDisplayTest, AWindowedRunWithNoDisplayExitsThree)
{
    const std::string data = ::testing::TempDir() + "busdrive-no-display-" + std::to_string(::getpid());
    const ProgramRun run = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy '" +
                                      std::string(BUSDRIVE_BINARY) + "' --frames 5 --data-dir '" + data + "' 2>&1");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
}

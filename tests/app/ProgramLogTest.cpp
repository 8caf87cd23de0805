// What the program tells the terminal and what it keeps in the data folder's log file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a directory of its own, handed to the program as --data-dir, so log files
// left by one test cannot satisfy the searches of another.
class ProgramLogTest : public ::testing::Test {
protected:
    fs::path data;
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable
        // string and names the real directory after the call.
        std::string pattern = (fs::temp_directory_path() / "busdrive-program-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        data = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the teardown.
        fs::remove_all(data, ec);
    }
    // Level 1 with the autopilot until it has passed the pickup trigger, whose tag the game logs.
    ProgramRun Run(const std::string& flags, const std::string& script = "until log contains \"PickupPoint\" timeout 60\n")
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the script before the program starts reading it.
        std::ofstream(data / "script.txt") << script;
        return RunCommand(std::string(BUSDRIVE_BINARY) + " --headless --level 1 --autopilot --data-dir '" + data.string() +
                          "' --script '" + (data / "script.txt").string() + "' " + flags + " 2>&1");
    }
    std::string LogFile() const
    {
        std::ifstream in(data / "busdrive.log");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace

TEST_F(ProgramLogTest, TriggerTagsGoToTheLogFileNotTheTerminalUnlessVerbose)
{
    // The runs share one data directory, so the log has to be read right after each run, before
    // the next one starts.
    for (const char* flags : {"", "--quiet"}) {
        const ProgramRun run = Run(flags);
        EXPECT_EQ(run.exitCode, 0) << flags << ": " << run.output;
        EXPECT_EQ(run.output.find("PickupPoint"), std::string::npos) << flags << ": " << run.output;
        EXPECT_EQ(run.output.find("GAME_PLAY"), std::string::npos) << flags << ": " << run.output;
        const std::string log = LogFile();
        EXPECT_NE(log.find("[error] PickupPoint"), std::string::npos) << log;
        EXPECT_NE(log.find("[info] GAME_PLAY"), std::string::npos) << log;
    }
    // Third run in the same directory, which is why a busdrive.2.log can be expected below.
    const ProgramRun verbose = Run("--verbose");
    EXPECT_EQ(verbose.exitCode, 0) << verbose.output;
    EXPECT_NE(verbose.output.find("[error] PickupPoint"), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find("[info] GAME_PLAY"), std::string::npos) << verbose.output;
    EXPECT_TRUE(fs::exists(data / "busdrive.2.log")) << "the earlier runs' files are kept";
}

TEST_F(ProgramLogTest, LogContainsSeesLinesFromBeforeTheScriptsFirstFrame)
{
    // "Mission 1 with vehicle 1" is logged while the first scene starts, before any script line runs.
    const ProgramRun run = Run("--quiet", "expect log contains \"Mission 1 with vehicle 1\"\nexpect log contains \"not a line of this run\"\n");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.find("script.txt:1:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("script.txt:2:"), std::string::npos) << run.output;
}

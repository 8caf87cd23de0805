// The log: a file per run in the data folder with the last runs kept, warnings alone on the
// terminal, and the script watch that stays exact without keeping the run's lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a fresh folder of its own, so the file counts and names start from nothing.
class LogFileTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and dir
        // can take its value only after the call.
        std::string pattern = (fs::temp_directory_path() / "busdrive-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // The log outlives each test, so the file is closed before its folder is deleted and the
        // echo goes back to its default. The error_code overload keeps a failed delete from
        // throwing out of the teardown.
        Log::CloseFile();
        Log::SetEcho(Log::Echo::Warnings);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

TEST_F(LogFileTest, EachRunWritesItsOwnFileAndTheLastRunsAreKept)
{
    Log::Info("before the file opened");
    // Two runs more than are kept, so the oldest files must drop out. The literals below rely on
    // kKeptRuns being 5: the loop then ends at run 7, and runs 3 to 7 remain.
    for (int run = 1; run <= Log::kKeptRuns + 2; ++run) {
        ASSERT_TRUE(Log::OpenFile(dir));
        Log::Info("run " + std::to_string(run));
        Log::Error("trigger tag of run " + std::to_string(run));
        Log::CloseFile();
    }
    int files = 0;
    // The comparison adds 1 for a log file and 0 for anything else.
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".log";
    EXPECT_EQ(files, Log::kKeptRuns);

    const std::string newest = ReadAll(dir / "busdrive.log");
    EXPECT_NE(newest.find("[info] run 7\n"), std::string::npos) << newest;
    EXPECT_NE(newest.find("[error] trigger tag of run 7\n"), std::string::npos) << newest;
    EXPECT_EQ(newest.find("run 6"), std::string::npos) << "one run per file";
    EXPECT_NE(ReadAll(dir / "busdrive.1.log").find("run 6"), std::string::npos);
    // The number in a file name is how many runs ago it was written: 7 - 1 = 6 is in file 1 and 7
    // - 4 = 3 is in file 4, the last one allowed. File 5 would hold run 2 and must not exist.
    EXPECT_NE(ReadAll(dir / ("busdrive." + std::to_string(Log::kKeptRuns - 1) + ".log")).find("run 3"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / ("busdrive." + std::to_string(Log::kKeptRuns) + ".log")));
}

TEST_F(LogFileTest, LinesBeforeTheFileOpensAreWrittenFirst)
{
    Log::Warning("said while the data folder was being set up");
    ASSERT_TRUE(Log::OpenFile(dir));
    Log::Info("later");
    Log::CloseFile();
    const std::string text = ReadAll(dir / "busdrive.log");
    const auto early = text.find("[warning] said while the data folder was being set up");
    // An ASSERT, because npos is the largest position and would make the order check below
    // meaningless.
    ASSERT_NE(early, std::string::npos) << text;
    EXPECT_LT(early, text.find("later"));
}

TEST_F(LogFileTest, AnUnwritableFolderLeavesTheLogWorkingWithoutAFile)
{
    // The parent folder does not exist either, so opening fails. That is reported by the return
    // value and an empty FilePath, and logging goes on in memory.
    EXPECT_FALSE(Log::OpenFile(dir / "missing" / "folder"));
    EXPECT_TRUE(Log::FilePath().empty());
    Log::Capture capture;
    Log::Info("still captured");
    EXPECT_TRUE(capture.Contains("still captured"));
}

TEST(LogEcho, TheTerminalGetsWarningsByDefaultEverythingWhenVerboseNothingWhenQuiet)
{
    struct Case {
        Log::Echo echo;
        bool info, warning, error;
    };
    for (const Case& c : {Case{Log::Echo::Warnings, false, true, false}, Case{Log::Echo::All, true, true, true},
                          Case{Log::Echo::None, false, false, false}, Case{Log::Echo::ErrorsOnly, false, true, true}}) {
        // The echo mode is process-wide, so each case sets it before its capture starts, and the
        // default is restored after the loop for later tests.
        Log::SetEcho(c.echo);
        testing::internal::CaptureStderr();
        Log::Info("an info line");
        Log::Warning("a warning line");
        Log::Error("an error line");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("an info line") != std::string::npos, c.info) << err;
        EXPECT_EQ(err.find("a warning line") != std::string::npos, c.warning) << err;
        EXPECT_EQ(err.find("an error line") != std::string::npos, c.error) << err;
    }
    Log::SetEcho(Log::Echo::Warnings);
}

// A watch holds lines until StopHolding, so a text tracked before then is also matched against
// what was already logged. Afterwards it can only be matched by new lines.
TEST(LogWatch, SeesTrackedTextsFromTheStartWithoutKeepingTheRunsLines)
{
    Log::Watch watch;
    Log::Info("PickupPoint reached early");
    watch.Track("PickupPoint");          // tracked after the line: the held lines still count
    watch.StopHolding();
    watch.Track("tracked too late");     // nothing held any more: a later line is needed
    EXPECT_TRUE(watch.Seen("PickupPoint"));
    EXPECT_FALSE(watch.Seen("tracked too late"));
    EXPECT_FALSE(watch.Seen("never tracked"));

    watch.Track("Destination");
    for (int i = 0; i < 100000; ++i) Log::Info("MAIN_MENU");  // a long run of lines nobody asks about
    EXPECT_FALSE(watch.Seen("Destination"));
    // The tracked text sits in the middle of this line, so a match is by substring, not by whole
    // line.
    Log::Error("the Destination trigger");
    EXPECT_TRUE(watch.Seen("Destination"));
    EXPECT_FALSE(watch.Seen("MAIN_MENU")) << "untracked texts are not remembered";
}

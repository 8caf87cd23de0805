// The data folder: only plain names inside it, whole-file writes that never leave half a file even
// when the writer is killed, and a clear message when the folder cannot be used.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "support/DataFolderFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Makes NUL characters visible, so that a trace shows the whole name and does not stop at the
// first one.
std::string Shown(const std::string& name)
{
    std::string out;
    for (char c : name) out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return "\"" + out + "\"";
}

TEST_F(DataFolderFixture, NamesThatCouldLeaveTheFolderAreRefused)
{
    // Covers empty and dot names, both kinds of slash, and absolute paths. The explicit length 10
    // keeps the NUL inside "save\0.json"; without it the string would end at "save". The last name
    // has the form of the folder's own temporary files, which callers may not use.
    const std::vector<std::string> refused = {
        "", ".", "..", "../escape", "sub/file", "file/", "/tmp/busdrive-abs", "..\\escape", "a\\b",
        std::string("save\0.json", 10), "save.json.busdrive-tmp-1-2",
    };
    for (const std::string& name : refused) {
        SCOPED_TRACE(Shown(name));
        Log::Capture log;
        EXPECT_FALSE(DataFolder::PathOf(name));
        EXPECT_FALSE(DataFolder::Write(name, "x"));
        EXPECT_FALSE(DataFolder::Read(name));
        EXPECT_FALSE(DataFolder::Exists(name));
        // False here means refused. For a plain name that does not exist, Delete returns true.
        EXPECT_FALSE(DataFolder::Delete(name));
        EXPECT_TRUE(log.Contains("refused")) << "a refused name is said, not silently dropped";
    }
    EXPECT_TRUE(Listing(root).empty());
    // The names with ".." would land beside the data folder, so its parent is checked too.
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"data"}) << "something was written outside the data folder";
    EXPECT_FALSE(fs::exists("/tmp/busdrive-abs"));
}

TEST_F(DataFolderFixture, PlainNamesReadWriteAndDelete)
{
    // Leading or trailing dots, spaces and non-ASCII letters are fine as long as the name stays a
    // single path component.
    const std::vector<std::string> accepted = {"save.json", ".hidden", "..double", "trailing.", "with space", "ünï.json"};
    for (const std::string& name : accepted) {
        SCOPED_TRACE(Shown(name));
        ASSERT_EQ(DataFolder::PathOf(name), root / name);
        EXPECT_FALSE(DataFolder::Exists(name));
        EXPECT_FALSE(DataFolder::Read(name)) << "a missing file reads as nothing";
        // Content is bytes, not text. The length 14 takes in the NUL in the middle, the byte 0xff
        // and the literal's own terminator, so a write that stopped at a NUL would be noticed.
        const std::string bytes = std::string("{\"level\":3}\0\xff", 14) + name;
        ASSERT_TRUE(DataFolder::Write(name, bytes));
        EXPECT_TRUE(DataFolder::Exists(name));
        EXPECT_EQ(DataFolder::Read(name), bytes);
        ASSERT_TRUE(DataFolder::Write(name, "short"));  // a shorter file leaves no tail of the longer one
        EXPECT_EQ(DataFolder::Read(name), "short");
        ASSERT_TRUE(DataFolder::Write(name, ""));
        // An empty file reads as an empty string, which differs from the missing result a file
        // that does not exist gives.
        EXPECT_EQ(DataFolder::Read(name), "");
        EXPECT_TRUE(DataFolder::Delete(name));
        EXPECT_FALSE(DataFolder::Exists(name));
        EXPECT_TRUE(DataFolder::Delete(name)) << "deleting what is not there leaves what the caller wanted";
    }
    EXPECT_TRUE(Listing(root).empty()) << "a temporary file was left behind";
}

// --- Whole-file writes under a killed writer ---

struct KillCase {
    const char* name;
    int writesBeforeKill;  // -1: at once
    // Rounds of a busy loop between the last reported write and the kill, which move the kill to
    // some point in a later write.
    int spinAfter;
};

class KilledFileWriter : public DataFolderFixture, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledFileWriter, TheFileIsAlwaysTheOldOrTheNewContent)
{
    const KillCase& c = GetParam();
    const std::string old = "old save";
    // The contents differ in letter and in length, 300000 against 200003 bytes, so a cut-off file,
    // a mixture or a leftover tail matches none of the three.
    const std::string a(300000, 'a');
    const std::string b = std::string(200000, 'b') + "end";
    ASSERT_TRUE(DataFolder::Write("save.json", old));
    auto whole = [&](const std::optional<std::string>& got) { return got && (*got == old || *got == a || *got == b); };

    // The child sends a number through the pipe after each finished write, which lets the parent
    // choose the moment of the kill.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // The child must not return into the test framework, so it loops until it is killed or
        // leaves through _exit. Even numbers write a, odd ones write b.
        for (int n = 0;; ++n) {
            if (!DataFolder::Write("save.json", n % 2 ? b : a)) ::_exit(3);
            if (::write(pipeFds[1], &n, sizeof n) != sizeof n) ::_exit(4);
        }
    }
    ::close(pipeFds[1]);
    // With -1 the loop is skipped and the kill may come before the first write has finished.
    for (int i = 0; i < c.writesBeforeKill; ++i) {
        int n = 0;
        // The parent has closed its own write end, so if the child exits early this read returns 0
        // and does not wait for ever.
        ASSERT_EQ(::read(pipeFds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n)) << "the writer stopped early";
        // Read while the writer keeps going: a reader never sees a mixture either.
        const auto got = DataFolder::Read("save.json");
        ASSERT_TRUE(whole(got)) << "read " << (got ? got->size() : 0) << " bytes of something else";
    }
    // volatile keeps the compiler from removing a loop that has no other effect.
    volatile unsigned spin = 0;
    for (int i = 0; i < c.spinAfter; ++i) spin = spin + 1u;
    // SIGKILL cannot be caught, so the writer gets no chance to clean up. The wait that follows
    // makes sure it is gone before the file is checked.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);

    EXPECT_TRUE(whole(DataFolder::Read("save.json")));
    // The next start clears the dead writer's temporary file, if it left one.
    std::string error;
    ASSERT_TRUE(DataFolder::Prepare(error)) << error;
    // An exact listing, so a temporary file that Prepare left behind fails the test as surely as a
    // lost save.
    EXPECT_EQ(Listing(root), std::vector<std::string>{"save.json"});
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledFileWriter,
                         ::testing::Values(KillCase{"AtOnce", -1, 0}, KillCase{"AfterFirst", 1, 0},
                                           KillCase{"MidWrite", 3, 40000}, KillCase{"AfterSeveral", 8, 0},
                                           KillCase{"LaterMidWrite", 6, 300000}),
                         [](const auto& nameInfo) { return std::string(nameInfo.param.name); });

// --- Folders that cannot be used ---

TEST_F(DataFolderFixture, AnUnusableFolderIsNamedInTheError)
{
    {
        // The inner block closes the stream, so the file is on disk before the paths below use it.
        std::ofstream(dir / "afile") << "a regular file";
    }
    // Tests run as root, where permissions stop nothing; a path through a regular file does.
    for (const fs::path& bad : {dir / "afile" / "sub", dir / "afile"}) {
        SCOPED_TRACE(bad.string());
        // Setting the root reports nothing here; the problem comes out of Prepare and of each
        // later write.
        DataFolder::SetRoot(bad);
        std::string error;
        EXPECT_FALSE(DataFolder::Prepare(error));
        EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
        Log::Capture log;
        EXPECT_FALSE(DataFolder::Write("save.json", "x"));
        // The log must give the full path of the file, not just the name the caller passed.
        EXPECT_TRUE(log.Contains((bad / "save.json").string()));
        EXPECT_FALSE(DataFolder::Read("save.json"));
    }

    // Neither level exists yet, so Prepare has to create the parents too.
    DataFolder::SetRoot(dir / "new" / "nested");
    std::string error;
    EXPECT_TRUE(DataFolder::Prepare(error)) << error;
    EXPECT_TRUE(fs::is_directory(dir / "new" / "nested"));
    EXPECT_TRUE(Listing(dir / "new" / "nested").empty()) << "the write test left its file";
}

// --- Where the folder is by default ---

struct RootCase {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
};

TEST(DataFolderDefault, FollowsXdgThenHome)
{
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied before the variables change, because the pointers getenv returned need not stay valid
    // after setenv. An optional keeps "unset" apart from "empty", so each can be put back as it
    // was.
    const std::optional<std::string> xdgBefore = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
    const std::optional<std::string> homeBefore = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;

    // An unset, empty or relative XDG_DATA_HOME falls back to .local/share under HOME.
    const RootCase cases[] = {
        {"/srv/data", "/home/u", "/srv/data/busdrive"},
        {nullptr, "/home/u", "/home/u/.local/share/busdrive"},
        {"", "/home/u", "/home/u/.local/share/busdrive"},
        {"relative/data", "/home/u", "/home/u/.local/share/busdrive"},  // XDG paths must be absolute
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(DataFolder::DefaultRoot(), fs::path(c.expected));
    }

    if (xdgBefore) ::setenv("XDG_DATA_HOME", xdgBefore->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    if (homeBefore) ::setenv("HOME", homeBefore->c_str(), 1);
    else ::unsetenv("HOME");
}

}  // namespace

namespace {

// A relative --data-dir must still give logged paths that name the file from anywhere.
TEST(DataFolderRootTest, ARelativeRootIsKeptAbsolute)
{
    const fs::path before = DataFolder::Root();
    DataFolder::SetRoot("relative/data/../dir");
    EXPECT_TRUE(DataFolder::Root().is_absolute());
    // The root is joined to the current folder and then cleaned up, so "data/.." disappears and
    // "relative/dir" is left.
    EXPECT_EQ(DataFolder::Root(), (fs::current_path() / "relative/dir").lexically_normal());
    // The root is shared by the whole process, so the old one is put back for later tests.
    DataFolder::SetRoot(before);
}

}  // namespace

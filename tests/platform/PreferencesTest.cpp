// The preference store: values across a restart, typed reads, one transaction per frame, a store
// that survives being killed at any moment, and bad store files moved aside rather than lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "support/FullDisk.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Binary mode and a plain byte copy keep NULs and line ends intact, so results can be compared
// with ==. A file that can't be opened gives an empty string, not an error.
std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation drops whatever the file held before, and the stream closes on return, so a following
// Open or ReadBytes sees the full contents.
void WriteBytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The standard fixes the output of std::mt19937 for a given seed, so the same count and seed give
// the same bytes on every run and a failing case can be repeated.
std::string RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// A fresh folder per test; the store is closed before the folder goes.
class PrefsFixture : public ::testing::Test {
protected:
    fs::path dir;
    fs::path file;

    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's in place. The string must therefore be
        // modifiable, and afterwards it holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "busdrive-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "prefs.sqlite";
        Log::SetEcho(Log::Echo::None);
    }
    void TearDown() override
    {
        // Preferences is used through static calls, so its values would leak into the next test.
        // Closing without a store keeps the values in memory, so DeleteAll is what clears them
        // here.
        Preferences::Close();
        Preferences::DeleteAll();
        Log::SetEcho(Log::Echo::All);
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Stands in for a new run of the program within one process. A failed ASSERT here leaves only
    // this helper, and the calling test continues after it.
    void Restart()
    {
        Preferences::Close();
        ASSERT_TRUE(Preferences::Open(file));
    }
    // Directory iteration has no defined order, hence the sort. The prefix match also accepts
    // names with a further ending such as "-wal".
    std::vector<fs::path> AsideFiles() const
    {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().starts_with("prefs.sqlite.corrupt-")) found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    }
};

// --- Values across a restart ---

using Stored = std::variant<int, float, std::string>;
// The alternative held in value decides both which setter stores the case and which getter reads
// it back.
struct RoundTrip {
    std::string key;
    Stored value;
};

// With ==, -0.0f equals 0.0f and a lost sign would go unnoticed. As bits they are 0x80000000 and
// 0x00000000, which differ.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

TEST_F(PrefsFixture, EveryKindOfValueSurvivesARestart)
{
    // Far longer than one 4096-byte database page, so this value has to be spread over many pages
    // and put together again when read.
    const std::string big(200000, 'x');
    const std::vector<RoundTrip> cases = {
        {"LEVEL", 7},
        {"min", std::numeric_limits<int>::min()},
        {"max", std::numeric_limits<int>::max()},
        {"zero", 0},
        {"half", 0.5f},
        {"negZero", -0.0f},
        {"inf", std::numeric_limits<float>::infinity()},
        {"nan", std::nanf("")},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"huge", std::numeric_limits<float>::max()},
        {"name", std::string("Kärtchen ✓")},
        {"empty", std::string()},
        {"withNul", std::string("a\0b", 3)},
        {"big", big},
        // Keys and values from scripts go through bound parameters: none of this is SQL.
        {"'); DROP TABLE prefs; --", std::string("x'); DELETE FROM prefs; --")},
        {"", 42},
        {std::string("k\0ey", 4), 43},
        {"ключ", std::string("значение")},
    };
    ASSERT_TRUE(Preferences::Open(file));
    for (const auto& c : cases) {
        // decltype(v) is a const reference here. Without decay_t neither is_same test would match,
        // and the int and float cases would fall through to SetString.
        std::visit([&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int>) Preferences::SetInt(c.key, v);
            else if constexpr (std::is_same_v<T, float>) Preferences::SetFloat(c.key, v);
            else Preferences::SetString(c.key, v);
        }, c.value);
    }
    // Puts all cases in the file, LEVEL as 7. The 8 set next is then the only change left for
    // Close to save.
    ASSERT_TRUE(Preferences::CommitFrame());
    Preferences::SetInt("LEVEL", 8);  // pending at Close: Close commits it

    Restart();
    Restart();  // a second restart reads what the first one read, not a stale copy
    for (const auto& c : cases) {
        SCOPED_TRACE("key \"" + c.key + "\"");
        // Checked before the value, so that a missing key is told apart from one stored with the
        // wrong type, which would also read as the default.
        ASSERT_TRUE(Preferences::HasKey(c.key));
        if (const int* i = std::get_if<int>(&c.value)) {
            // LEVEL was listed as 7 but overwritten with 8 after the commit, so reading 7 here
            // would mean that Close dropped the pending change.
            EXPECT_EQ(Preferences::GetInt(c.key, -5), c.key == "LEVEL" ? 8 : *i);
        } else if (const float* f = std::get_if<float>(&c.value)) {
            const float got = Preferences::GetFloat(c.key, 99.0f);
            // NaN is accepted by kind, not by bits, so its payload may change on the way through
            // the store. The other floats must come back bit for bit.
            EXPECT_TRUE(SameBits(got, *f) || (std::isnan(got) && std::isnan(*f))) << got << " vs " << *f;
        } else {
            EXPECT_EQ(Preferences::GetString(c.key, "default"), std::get<std::string>(c.value));
        }
    }

    // Open while open re-reads: what is on disk, including this run's pending writes.
    Preferences::SetInt("late", 1);
    ASSERT_TRUE(Preferences::Open(file));
    EXPECT_EQ(Preferences::GetInt("late"), 1);
}

// One row gives the change to make to key "k" and what every typed getter must then answer. The
// getters are called for all three types whatever the key holds, so a conversion such as "12" to
// 12 would show up.
struct TypedCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table can't capture anything. It runs after
    // k = 1 and other = 5 have been committed.
    void (*set)();  // what the key holds
    int asInt;
    float asFloat;
    const char* asString;
    bool present;
    // False just for the rows that call DeleteAll, which must clear keys the row itself never
    // names.
    bool otherKept;  // the unrelated key "other" is still there
};

// Defaults: int 11, float 2.5, string "dflt". A key of another type reads as the default.
const TypedCase kTypedCases[] = {
    {"int", [] { Preferences::SetInt("k", 7); }, 7, 2.5f, "dflt", true, true},
    {"float", [] { Preferences::SetFloat("k", 0.25f); }, 11, 0.25f, "dflt", true, true},
    {"string of digits", [] { Preferences::SetString("k", "12"); }, 11, 2.5f, "12", true, true},
    {"int, then string", [] { Preferences::SetInt("k", 3); Preferences::SetString("k", "s"); }, 11, 2.5f, "s", true, true},
    {"string, then float", [] { Preferences::SetString("k", "s"); Preferences::SetFloat("k", 1.5f); }, 11, 1.5f, "dflt", true,
     true},
    {"absent", [] { Preferences::DeleteKey("k"); }, 11, 2.5f, "dflt", false, true},
    {"deleted after a change", [] { Preferences::SetInt("k", 3); Preferences::DeleteKey("k"); }, 11, 2.5f, "dflt", false, true},
    {"all deleted", [] { Preferences::SetInt("k", 3); Preferences::DeleteAll(); }, 11, 2.5f, "dflt", false, false},
    {"set again after delete all", [] { Preferences::SetInt("k", 3); Preferences::DeleteAll(); Preferences::SetInt("k", 4); },
     4, 2.5f, "dflt", true, false},
};

class TypedReads : public PrefsFixture, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedReads, ReadAsStoredOrDefaultBeforeAndAfterRestart)
{
    const TypedCase& c = GetParam();
    ASSERT_TRUE(Preferences::Open(file));
    // Something committed earlier, so deletes really have a row to remove.
    Preferences::SetInt("k", 1);
    Preferences::SetInt("other", 5);
    ASSERT_TRUE(Preferences::CommitFrame());
    c.set();
    // The first pass reads the change while it is still uncommitted. The commit and restart at the
    // end of that pass make the second pass read the same answers from the file.
    for (const char* when : {"in memory", "after restart"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Preferences::HasKey("k"), c.present);
        EXPECT_EQ(Preferences::GetInt("k", 11), c.asInt);
        // Exact comparison is fine because 0.25, 1.5 and 2.5 have exact binary forms.
        EXPECT_EQ(Preferences::GetFloat("k", 2.5f), c.asFloat);
        EXPECT_EQ(Preferences::GetString("k", "dflt"), c.asString);
        EXPECT_EQ(Preferences::GetInt("other", -1), c.otherKept ? 5 : -1);
        ASSERT_TRUE(Preferences::CommitFrame());
        Restart();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TypedReads, ::testing::ValuesIn(kTypedCases),
                         [](const auto& nameInfo) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "int, then string" becomes "intthenstring". Descriptions
                             // must stay distinct after this stripping, as duplicate names are
                             // rejected.
                             std::string name;
                             for (const char* p = nameInfo.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// --- One transaction per frame ---

// A second connection, as another process would see the file.
class Observer {
public:
    // Without the CREATE flag a missing file is an error, so the store must be opened first. Write
    // access is needed for the checkpoints below.
    explicit Observer(const fs::path& file)
    {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~Observer() { sqlite3_close(db); }
    // Returns the first column of the first row, or -1 if there is no row. Finalizing ends the
    // read: a statement left open would pin an old snapshot and hold up a truncating checkpoint.
    int64_t Int(const char* sql) const
    {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        int64_t v = -1;
        if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return v;
    }
    int64_t Rows() const { return Int("SELECT count(*) FROM prefs"); }
    // Changes whenever another connection has committed since the last call.
    int64_t DataVersion() const { return Int("PRAGMA data_version"); }
    // Frames now in the WAL; a commit appends at least one.
    int64_t WalFrames() const
    {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(PASSIVE)", -1, &s, nullptr), SQLITE_OK);
        int64_t frames = -1;
        if (sqlite3_step(s) == SQLITE_ROW) frames = sqlite3_column_int64(s, 1);
        sqlite3_finalize(s);
        return frames;
    }
    // Cuts the WAL to zero length, so that a later WalFrames counts only what was committed after
    // this call.
    void EmptyWal() const { EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK); }

private:
    sqlite3* db = nullptr;
};

TEST_F(PrefsFixture, AFrameIsOneTransactionAndAnIdleFrameWritesNothing)
{
    ASSERT_TRUE(Preferences::Open(file));
    // Must come after Open, which creates the file and, as the row count of 0 shows, the prefs
    // table as well.
    Observer other(file);
    ASSERT_EQ(other.Rows(), 0);
    // Creating the table may itself leave frames in the WAL, and they would spoil the exact count
    // of 1 expected below.
    other.EmptyWal();

    for (int i = 0; i < 8; ++i) Preferences::SetInt("key" + std::to_string(i), i);
    Preferences::SetString("name", "bus");
    EXPECT_EQ(other.Rows(), 0) << "nothing reaches the file before the end of the frame";
    // data_version values can be compared only within one connection, so both readings come from
    // the same observer.
    const int64_t before = other.DataVersion();
    ASSERT_TRUE(Preferences::CommitFrame());
    EXPECT_EQ(other.Rows(), 9);
    EXPECT_NE(other.DataVersion(), before);
    // Nine small rows fit one page: one transaction writes it once, nine would append nine frames.
    EXPECT_EQ(other.WalFrames(), 1);

    struct Idle {
        const char* what;
        void (*act)();
    };
    const Idle idle[] = {
        {"no call at all", [] {}},
        {"same int again", [] { Preferences::SetInt("key3", 3); }},
        {"same string again", [] { Preferences::SetString("name", "bus"); }},
        {"delete of an absent key", [] { Preferences::DeleteKey("nope"); }},
    };
    for (const auto& frame : idle) {
        SCOPED_TRACE(frame.what);
        // Read afresh for every idle frame, so a stray commit is blamed on the action that caused
        // it and not on the later ones.
        const int64_t version = other.DataVersion();
        frame.act();
        ASSERT_TRUE(Preferences::CommitFrame());
        EXPECT_EQ(other.DataVersion(), version) << "an idle frame committed something";
    }

    // A value changed and changed back within one frame still commits; the file ends as memory says.
    Preferences::SetInt("key3", 30);
    Preferences::DeleteKey("key4");
    ASSERT_TRUE(Preferences::CommitFrame());
    EXPECT_EQ(other.Int("SELECT value FROM prefs WHERE key = 'key3'"), 30);
    // Nine rows less the deleted key4. Setting key3 replaces its row and adds none.
    EXPECT_EQ(other.Rows(), 8);
}

// --- Killed at any moment ---

struct KillCase {
    const char* name;
    // With -1, as with 0, the waiting loop doesn't run at all, so the kill may land before the
    // child has even opened the store.
    int reportsBeforeKill;  // -1: kill right after fork, without waiting for anything
    int spinAfter;          // busy iterations after the last awaited report, to land mid-commit
};

class KilledWriter : public PrefsFixture, public ::testing::WithParamInterface<KillCase> {};

// Runs in the forked child and never returns. Frame n sets "frame" to n and adds key "k<n>", so a
// store with frame = 2 must hold k0, k1 and k2. The number is reported only after CommitFrame
// succeeds, which makes every report a promise the parent can check. _exit skips the exit handlers
// copied from the test process, and codes 3, 4 and 5 tell which step failed.
[[noreturn]] void WriterLoop(const fs::path& file, int reportFd)
{
    if (!Preferences::Open(file)) ::_exit(3);
    for (int n = 0;; ++n) {
        Preferences::SetInt("frame", n);
        Preferences::SetInt("k" + std::to_string(n), n);
        if (!Preferences::CommitFrame()) ::_exit(4);
        // A write this small to a pipe is atomic, so a kill can't leave half a number for the
        // reader.
        if (::write(reportFd, &n, sizeof n) != sizeof n) ::_exit(5);
    }
}

TEST_P(KilledWriter, EveryReportedFrameIsThereAfterSigkill)
{
    const KillCase& c = GetParam();
    // An SQLite connection must not be carried across a fork, so nothing may be open at this
    // point.
    Preferences::Close();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        WriterLoop(file, pipeFds[1]);
    }
    ::close(pipeFds[1]);

    int lastReported = -1;
    // Takes one report and checks that none was skipped. It returns false at end of file, which
    // comes only when no write end is left open. That is why the parent closes its own copy first:
    // otherwise the draining loop after the kill would block forever.
    auto readReport = [&]() {
        int n = 0;
        if (::read(pipeFds[0], &n, sizeof n) != sizeof n) return false;
        EXPECT_EQ(n, lastReported + 1);
        lastReported = n;
        return true;
    };
    for (int i = 0; i < c.reportsBeforeKill; ++i) ASSERT_TRUE(readReport()) << "the writer stopped early";
    // volatile keeps the compiler from removing a loop whose result is never used.
    volatile uint64_t spin = 0;
    for (int i = 0; i < c.spinAfter; ++i) spin = spin + static_cast<uint64_t>(i);
    // This succeeds even if the child has already ended, because it hasn't been waited for yet.
    // The wait status below is what proves that the signal ended it.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    while (readReport()) {
    }  // commits reported before the kill landed
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself, exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    Log::Capture log;
    ASSERT_TRUE(Preferences::Open(file));
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    EXPECT_TRUE(AsideFiles().empty()) << "a killed writer's store was moved aside";
    const int frame = Preferences::GetInt("frame", -1);
    // Not an equality: the kill can land after a commit but before its report, leaving frame one
    // ahead of lastReported. If nothing was committed both are -1, the loop below checks nothing,
    // and the last check requires k0 to be absent.
    EXPECT_GE(frame, lastReported);
    for (int n = 0; n <= frame; ++n) ASSERT_EQ(Preferences::GetInt("k" + std::to_string(n), -1), n) << "frame " << n;
    EXPECT_FALSE(Preferences::HasKey("k" + std::to_string(frame + 1))) << "half of a frame was committed";

    // And the store goes on working after the recovery.
    Preferences::SetInt("after", 1);
    Restart();
    EXPECT_EQ(Preferences::GetInt("after"), 1);
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledWriter,
                         ::testing::Values(KillCase{"AtOnce", -1, 0}, KillCase{"AfterFirst", 1, 0},
                                           KillCase{"AfterFew", 7, 0}, KillCase{"MidCommit", 30, 20000},
                                           KillCase{"AfterMany", 400, 0}, KillCase{"LaterMidCommit", 250, 150000}),
                         [](const auto& nameInfo) { return std::string(nameInfo.param.name); });

// --- Bad store files ---

struct BadFile {
    const char* name;
    std::string (*make)(const fs::path& file);  // returns the bytes now in file
};

// The connection is closed before the file is read back, so the returned bytes are those of a
// finished database that nobody holds open.
std::string MakeSqlite(const fs::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return ReadBytes(file);
}

// A real store of several pages with one page in the middle overwritten.
std::string MakeDamagedStore(const fs::path& file)
{
    EXPECT_TRUE(Preferences::Open(file));
    for (int i = 0; i < 300; ++i) Preferences::SetString("key" + std::to_string(i), std::string(100, 'a' + i % 26));
    EXPECT_TRUE(Preferences::CommitFrame());
    // Closing the last connection moves the WAL's contents into the store file. Read earlier, the
    // file could lack most of the rows.
    Preferences::Close();
    std::string bytes = ReadBytes(file);
    EXPECT_GT(bytes.size(), 8u * 4096u);
    const std::string noise = RandomBytes(4096, 7);
    // Overwrites bytes 16384 to 20479, the fifth page, and leaves the size unchanged. The header
    // on the first page stays valid, so the file still passes for an SQLite database at first
    // sight.
    bytes.replace(4 * 4096, 4096, noise);
    WriteBytes(file, bytes);
    return bytes;
}

// The header row passes the length 16 explicitly, because the zero byte that ends SQLite's magic
// string would be lost if the literal were converted as a C string.
const BadFile kBadFiles[] = {
    {"RandomBytes", [](const fs::path& f) { const auto b = RandomBytes(5000, 1); WriteBytes(f, b); return b; }},
    {"Text", [](const fs::path& f) { const std::string b = "LEVEL=3\nSCORES=120\n"; WriteBytes(f, b); return b; }},
    {"SqliteHeaderThenNoise",
     [](const fs::path& f) { const auto b = std::string("SQLite format 3\0", 16) + RandomBytes(8000, 2); WriteBytes(f, b); return b; }},
    {"OtherSqliteFile", [](const fs::path& f) { return MakeSqlite(f, "CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores VALUES('a', 1);"); }},
    {"PrefsTableOfAnotherShape", [](const fs::path& f) { return MakeSqlite(f, "CREATE TABLE prefs(k TEXT, v TEXT); PRAGMA application_id=1651864400; PRAGMA user_version=1;"); }},
    {"DamagedPage", MakeDamagedStore},
};

class BadStore : public PrefsFixture, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadStore, IsMovedAsideWithItsBytesAndAFreshStoreStarts)
{
    const std::string original = GetParam().make(file);
    // An empty original would also match an aside file that couldn't be read, since ReadBytes
    // returns an empty string for that.
    ASSERT_FALSE(original.empty());

    Log::Capture log;
    ASSERT_TRUE(Preferences::Open(file));
    EXPECT_TRUE(Preferences::IsOpen());
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), original) << "the bad file must be kept as it was";
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning) << "the player is told at the terminal";
    EXPECT_TRUE(log.Contains(file.string())) << log.Lines()[0].text;
    EXPECT_TRUE(log.Contains(aside[0].string())) << log.Lines()[0].text;

    // The damaged store did hold key1, so this shows that the new store starts empty, with nothing
    // salvaged from the file or left over in memory.
    EXPECT_FALSE(Preferences::HasKey("key1"));
    Preferences::SetInt("LEVEL", 2);
    // Drops the warning about the bad file, so that the later check covers only the reopening.
    log.Clear();
    Restart();
    EXPECT_EQ(Preferences::GetInt("LEVEL"), 2);
    EXPECT_TRUE(log.Lines().empty()) << "the fresh store must open cleanly";
    EXPECT_EQ(AsideFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, BadStore, ::testing::ValuesIn(kBadFiles),
                         [](const auto& nameInfo) { return std::string(nameInfo.param.name); });

TEST_F(PrefsFixture, ALaterBadFileNeverOverwritesAnEarlierOne)
{
    std::vector<std::string> originals;
    for (unsigned round = 0; round < 3; ++round) {  // same second, so the same time stamp
        // Sizes 3000, 3001 and 3002 with different seeds make the three files distinct, so an
        // overwritten one can't be hidden by an equal copy.
        originals.push_back(RandomBytes(3000 + round, 10 + round));
        Preferences::Close();
        WriteBytes(file, originals.back());
        ASSERT_TRUE(Preferences::Open(file));
    }
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> kept;
    for (const auto& p : aside) kept.push_back(ReadBytes(p));
    // The order of the aside names need not be the order of the rounds, so both lists are sorted
    // and compared as sets of contents.
    std::sort(kept.begin(), kept.end());
    std::sort(originals.begin(), originals.end());
    EXPECT_EQ(kept, originals);
}

// A WAL left without its store (the store file deleted by hand) must not be replayed into the new one.
TEST_F(PrefsFixture, AnOrphanedWalIsMovedAsideNotReplayed)
{
    Preferences::Close();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        WriterLoop(file, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    int n = 0;
    // After twenty reports at least frames 0 to 19 are committed, so the WAL has real content that
    // could be replayed by mistake.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(::read(pipeFds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    fs::path wal = file;
    wal += "-wal";
    ASSERT_TRUE(fs::exists(wal)) << "a killed writer leaves its WAL";
    // Read before Open, which moves the WAL away from this path.
    const std::string walBytes = ReadBytes(wal);
    fs::remove(file);

    Log::Capture log;
    ASSERT_TRUE(Preferences::Open(file));
    // A replayed WAL would bring back "frame" with a value of 19 or more.
    EXPECT_FALSE(Preferences::HasKey("frame"));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(wal.string()));
    bool kept = false;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("prefs.sqlite.corrupt-") && name.ends_with("-wal")) kept = ReadBytes(e.path()) == walBytes;
    }
    EXPECT_TRUE(kept) << "the orphaned WAL was not kept";
    Preferences::SetInt("x", 1);
    Restart();
    EXPECT_EQ(Preferences::GetInt("x"), 1);
}

// --- Without a store ---

TEST_F(PrefsFixture, AnUnwritableFolderKeepsPreferencesInMemory)
{
    // A regular file in the middle of the path makes creating the folder fail even for root, whom
    // permission bits would not stop.
    WriteBytes(dir / "afile", "not a folder");
    const fs::path unusable = dir / "afile" / "sub" / "prefs.sqlite";

    Log::Capture log;
    EXPECT_FALSE(Preferences::Open(unusable));
    EXPECT_FALSE(Preferences::IsOpen());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(unusable.string())) << log.Lines()[0].text;

    Preferences::SetInt("LEVEL", 4);
    Preferences::SetString("name", "bus");
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(Preferences::CommitFrame()) << "no store: a no-op";
    EXPECT_EQ(Preferences::GetInt("LEVEL"), 4);
    EXPECT_EQ(Preferences::GetString("name"), "bus");
    Preferences::Close();
    EXPECT_EQ(Preferences::GetInt("LEVEL"), 4) << "closing nothing keeps the values";

    // In memory: the same commit path on SQLite's :memory: database, emptied by each OpenInMemory.
    Preferences::OpenInMemory();
    EXPECT_TRUE(Preferences::IsOpen());
    // The values 4 and "bus" were kept while there was no store. Opening in memory must drop them,
    // not carry them over.
    EXPECT_FALSE(Preferences::HasKey("LEVEL"));
    Preferences::SetInt("LEVEL", 5);
    EXPECT_TRUE(Preferences::CommitFrame());
    EXPECT_EQ(Preferences::GetInt("LEVEL"), 5);
    // LEVEL = 5 was committed this time, so its absence below shows that the second call starts a
    // new database.
    Preferences::OpenInMemory();
    EXPECT_FALSE(Preferences::HasKey("LEVEL"));
    EXPECT_EQ(log.Lines().size(), 1u) << "only the failed Open logged";
}

}  // namespace

// A disk that fills during a run: the failed commit is said once, kept and retried every frame,
// reported while it lasts, and a Close that still cannot commit says so instead of passing.
TEST_F(PrefsFixture, AFullDiskIsRetriedReportedAndNeverPassedOffAsSaved)
{
    FullDisk disk;
    ASSERT_TRUE(Preferences::Open(file));
    Preferences::SetInt("LEVEL", 10);
    ASSERT_TRUE(Preferences::CommitFrame());

    Log::Capture log;
    FullDisk::full = true;
    Preferences::SetInt("LEVEL", 11);
    EXPECT_FALSE(Preferences::CommitFrame());
    EXPECT_TRUE(Preferences::SaveFailing());
    EXPECT_NE(Preferences::SaveError().find(file.string()), std::string::npos) << Preferences::SaveError();
    // Nothing is set in these frames. They fail only because the change to 11 is still pending, so
    // a true here would mean it had been dropped.
    for (int frame = 0; frame < 10; ++frame) EXPECT_FALSE(Preferences::CommitFrame());
    ASSERT_EQ(log.Lines().size(), 1u) << "one line per run of failures";
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(Preferences::GetInt("LEVEL"), 11) << "the game plays on with its values";

    FullDisk::full = false;  // space again: the next frame's retry saves what waited
    // No setter runs before this commit, so the 11 found after the restart can only be the value
    // held since the first failure.
    EXPECT_TRUE(Preferences::CommitFrame());
    EXPECT_FALSE(Preferences::SaveFailing());
    EXPECT_TRUE(Preferences::SaveError().empty());
    Restart();
    EXPECT_EQ(Preferences::GetInt("LEVEL"), 11);

    FullDisk::full = true;
    Preferences::SetInt("LEVEL", 12);
    // The disk is still full, so the 12 can't be written, and Close must return false and leave
    // the error text readable afterwards.
    EXPECT_FALSE(Preferences::Close()) << "progress lost at the end of the run must not read as saved";
    EXPECT_FALSE(Preferences::SaveError().empty());
    FullDisk::full = false;
    ASSERT_TRUE(Preferences::Open(file));
    // Reading 12 here would mean that Open kept the unsaved value from memory and did not go by
    // the file.
    EXPECT_EQ(Preferences::GetInt("LEVEL"), 11) << "the store holds the last committed value";
    EXPECT_TRUE(Preferences::Close());
}

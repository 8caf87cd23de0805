// The saved progress file: its exact bytes, the digest rule, what a damaged or unreadable file
// does (never lose the player's file without a copy), failed writes, and writers killed mid-save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "save/GMF_LoadSaved.h"
#include "save/GMF_SaveData.h"
#include "support/DataFolderFixture.h"

using engine::DataFolder;
using engine::Log;
using engine::LogLevel;
namespace fs = std::filesystem;

void PrintTo(const GMF_SaveData& r, std::ostream* os)
{
    *os << "{RemoveAds " << r.RemoveAds << ", Level " << r.Level << ", Coins " << r.Coins << ", hash "
        << r.hashOfSaveData.value_or("none") << "}";
}

namespace {

constexpr const char* kResetLine = "Save file modification detected, Resetting your progress !";

// A new game's file, byte for byte. The digest is `sha256sum` of the digest-less copy, computed
// outside the game:
//   printf '{\n    "RemoveAds": false,\n    "Level": 1,\n    "Coins": 0,\n    "hashOfSaveData": null\n}'
const std::string kFreshFile =
    "{\n"
    "    \"RemoveAds\": false,\n"
    "    \"Level\": 1,\n"
    "    \"Coins\": 0,\n"
    "    \"hashOfSaveData\": \"a2108b3889043aec7aedbc9133a949b594160a559028ce382718f3d675c26099\"\n"
    "}";

class SaveFileFixture : public DataFolderFixture {
protected:
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        GMF_SaveData::Instance = GMF_SaveData();
    }

    // What every scene of the simple flow does when it starts.
    static void StartScene()
    {
        GMF_SaveData::Instance = GMF_SaveData();
        GMF_LoadSaved::LoadProgress();
    }
    static std::string SaveFile() { return DataFolder::Read(GMF_LoadSaved::kFileName).value_or("<no file>"); }
    static void WriteSaveFile(const std::string& text) { ASSERT_TRUE(DataFolder::Write(GMF_LoadSaved::kFileName, text)); }
    static std::string Saved(const GMF_SaveData& values)
    {
        GMF_SaveData::Instance = values;
        EXPECT_TRUE(GMF_LoadSaved::SaveProgress());
        return SaveFile();
    }
    static int Errors(const Log::Capture& log)
    {
        return static_cast<int>(std::count_if(log.Lines().begin(), log.Lines().end(),
                                               [](const auto& l) { return l.level != LogLevel::Info; }));
    }
};

GMF_SaveData Values(bool ads, int level, int coins) { return GMF_SaveData(ads, level, coins); }

TEST_F(SaveFileFixture, FirstStartWritesANewGameByteForByte)
{
    Log::Capture log;
    StartScene();
    EXPECT_EQ(SaveFile(), kFreshFile);
    EXPECT_EQ(log.Count("New Game Creation Successful --> " + (root / "SavedData.json").string()), 1);
    EXPECT_EQ(Errors(log), 0);
    GMF_SaveData fresh;
    fresh.hashOfSaveData = "a2108b3889043aec7aedbc9133a949b594160a559028ce382718f3d675c26099";
    EXPECT_EQ(GMF_SaveData::Instance, fresh);
    // The digest the game computes for its own digest-less copy is the one computed above.
    EXPECT_EQ(GMF_LoadSaved::HashGenerator(GMF_LoadSaved::SaveObjectJSON()),
              "a2108b3889043aec7aedbc9133a949b594160a559028ce382718f3d675c26099");
    EXPECT_EQ(Listing(), std::vector<std::string>{"SavedData.json"});
}

// --- Loading file texts ---

enum class Outcome {
    Loaded,    // the values stand, the file is not touched
    Reset,     // the game's tamper rule: a new game, the old file replaced
    SetAside,  // damaged: kept as SavedData.json.bad, then a new game
};

struct FileCase {
    const char* name;
    GMF_SaveData saved;                                    // what SaveProgress wrote first
    std::function<std::string(const std::string&)> edit;  // then the file was changed like this
    Outcome outcome;
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string Rewritten(const std::string& text, const std::function<void(nlohmann::ordered_json&)>& change, int indent = 4)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(text);
    change(j);
    return j.dump(indent);
}

std::string Digest(const std::string& text) { return nlohmann::json::parse(text)["hashOfSaveData"].get<std::string>(); }

const GMF_SaveData kPlayed = Values(true, 5, 1234);

const FileCase kFileCases[] = {
    {"AsSaved", kPlayed, [](const std::string& t) { return t; }, Outcome::Loaded},
    {"ExtremeValues", Values(false, INT_MIN, INT_MAX), [](const std::string& t) { return t; }, Outcome::Loaded},
    {"ReIndented", kPlayed, [](const std::string& t) { return Rewritten(t, [](auto&) {}, 1); }, Outcome::Loaded},
    {"OnOneLine", kPlayed, [](const std::string& t) { return Rewritten(t, [](auto&) {}, -1); }, Outcome::Loaded},
    {"WindowsLineBreaks", kPlayed,
     [](std::string t) {
         std::string out;
         for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return out + "\r\n";
     },
     Outcome::Loaded},
    {"MembersReordered", kPlayed,
     [](const std::string& t) {
         return "{\"hashOfSaveData\": \"" + Digest(t) + "\", \"Coins\": 1234, \"Level\": 5, \"RemoveAds\": true}";
     },
     Outcome::Loaded},
    {"UnknownMemberIgnored", kPlayed, [](const std::string& t) { return Rewritten(t, [](auto& j) { j["Extra"] = 7; }); },
     Outcome::Loaded},
    // Absent members keep the new game's values; the digest of those values matches.
    {"OnlyTheDigestOfANewGame", GMF_SaveData(),
     [](const std::string& t) { return "{\"hashOfSaveData\": \"" + Digest(t) + "\"}"; }, Outcome::Loaded},

    {"LevelEdited", kPlayed, [](const std::string& t) { return Replace(t, "\"Level\": 5", "\"Level\": 6"); }, Outcome::Reset},
    {"CoinsEdited", kPlayed, [](const std::string& t) { return Replace(t, "1234", "999999"); }, Outcome::Reset},
    {"RemoveAdsEdited", kPlayed, [](const std::string& t) { return Replace(t, "true", "false"); }, Outcome::Reset},
    {"CoinsRemoved", kPlayed, [](const std::string& t) { return Rewritten(t, [](auto& j) { j.erase("Coins"); }); },
     Outcome::Reset},
    {"DigestUpperCase", kPlayed,
     [](const std::string& t) {
         std::string upper = Digest(t);
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return Replace(t, Digest(t), upper);
     },
     Outcome::Reset},
    {"DigestRemoved", kPlayed, [](const std::string& t) { return Rewritten(t, [](auto& j) { j.erase("hashOfSaveData"); }); },
     Outcome::Reset},
    {"DigestNull", kPlayed, [](const std::string& t) { return Rewritten(t, [](auto& j) { j["hashOfSaveData"] = nullptr; }); },
     Outcome::Reset},
    {"DigestOfTheFileText", kPlayed,
     [](const std::string& t) { return Replace(t, Digest(t), GMF_LoadSaved::HashGenerator(t)); }, Outcome::Reset},

    {"Truncated", kPlayed, [](const std::string& t) { return t.substr(0, t.size() / 2); }, Outcome::SetAside},
    {"Empty", kPlayed, [](const std::string&) { return std::string(); }, Outcome::SetAside},
    {"Garbage", kPlayed, [](const std::string&) { return std::string("\x00\xff\xfe save me", 11); }, Outcome::SetAside},
    {"NotAnObject", kPlayed, [](const std::string&) { return std::string("[true, 5, 1234]"); }, Outcome::SetAside},
    {"LevelAsText", kPlayed, [](const std::string& t) { return Replace(t, "\"Level\": 5", "\"Level\": \"5\""); },
     Outcome::SetAside},
    {"RemoveAdsAsNumber", kPlayed, [](const std::string& t) { return Replace(t, "true", "1"); }, Outcome::SetAside},
    {"DigestAsNumber", kPlayed, [](const std::string& t) { return Rewritten(t, [](auto& j) { j["hashOfSaveData"] = 5; }); },
     Outcome::SetAside},
    {"CoinsAboveInt", kPlayed, [](const std::string& t) { return Replace(t, "1234", "2147483648"); }, Outcome::SetAside},
    {"LevelBelowInt", kPlayed, [](const std::string& t) { return Replace(t, "\"Level\": 5", "\"Level\": -2147483649"); },
     Outcome::SetAside},
    {"CoinsHuge", kPlayed, [](const std::string& t) { return Replace(t, "1234", "1e400"); }, Outcome::SetAside},
    {"CoinsFraction", kPlayed, [](const std::string& t) { return Replace(t, "1234", "1234.5"); }, Outcome::SetAside},
    {"HugeFile", kPlayed, [](const std::string& t) { return t + std::string(GMF_LoadSaved::kMaxFileBytes, ' '); },
     Outcome::SetAside},
};

class SaveFileText : public SaveFileFixture, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SaveFileText, LoadsResetsOrSetsAside)
{
    const FileCase& c = GetParam();
    const std::string saved = Saved(c.saved);
    const GMF_SaveData savedRecord = GMF_SaveData::Instance;
    const std::string text = c.edit(saved);
    WriteSaveFile(text);

    Log::Capture log;
    StartScene();
    GMF_SaveData fresh;
    fresh.hashOfSaveData = GMF_LoadSaved::HashGenerator(GMF_LoadSaved::Serialize(GMF_SaveData()));
    switch (c.outcome) {
    case Outcome::Loaded:
        EXPECT_EQ(GMF_SaveData::Instance, savedRecord);
        EXPECT_EQ(SaveFile(), text) << "a good file is not rewritten";
        EXPECT_EQ(Errors(log), 0);
        StartScene();  // and loads the same however often
        EXPECT_EQ(GMF_SaveData::Instance, savedRecord);
        EXPECT_EQ(Listing(), std::vector<std::string>{"SavedData.json"});
        break;
    case Outcome::Reset:
        EXPECT_EQ(GMF_SaveData::Instance, fresh);
        EXPECT_EQ(SaveFile(), kFreshFile);
        EXPECT_EQ(log.Count(kResetLine), 1);
        EXPECT_EQ(Errors(log), 1);
        EXPECT_EQ(Listing(), std::vector<std::string>{"SavedData.json"});
        break;
    case Outcome::SetAside: {
        EXPECT_EQ(GMF_SaveData::Instance, fresh);
        EXPECT_EQ(SaveFile(), kFreshFile);
        EXPECT_EQ(DataFolder::Read(GMF_LoadSaved::kBadFileName), text) << "the damaged file is kept as it was";
        const std::string badPath = (root / "SavedData.json.bad").string();
        const auto names = std::find_if(log.Lines().begin(), log.Lines().end(), [&](const auto& l) {
            return l.level == LogLevel::Error && l.text.find(badPath) != std::string::npos;
        });
        EXPECT_NE(names, log.Lines().end()) << "no error line names " << badPath;
        EXPECT_EQ(log.Count(kResetLine), 1);
        EXPECT_EQ(Listing(), (std::vector<std::string>{"SavedData.json", "SavedData.json.bad"}));
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, SaveFileText, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFileFixture, TheNewestDamagedFileReplacesAnOlderCopy)
{
    WriteSaveFile("first damage {");
    StartScene();
    WriteSaveFile("second damage [");
    StartScene();
    EXPECT_EQ(DataFolder::Read(GMF_LoadSaved::kBadFileName), "second damage [");
    EXPECT_EQ(SaveFile(), kFreshFile);
}

TEST(SaveFileParse, AFaultLeavesTheRecordAsItWas)
{
    GMF_SaveData record(true, 7, 70);
    const GMF_SaveData before = record;
    std::string error;
    EXPECT_FALSE(GMF_LoadSaved::ParseSaveText(R"({"RemoveAds": false, "Level": 2, "Coins": "many"})", record, error));
    EXPECT_EQ(record, before) << "half of a bad file was applied";
    EXPECT_NE(error.find("Coins"), std::string::npos) << error;
}

// --- Files that cannot be read or written ---

TEST_F(SaveFileFixture, AnUnreadableFileIsLeftAloneAndTheRunStartsFromDefaults)
{
    // A folder in the file's place fails the read as an I/O error would, also for root.
    fs::create_directory(root / "SavedData.json");
    Log::Capture log;
    GMF_SaveData::Instance = Values(true, 9, 9);  // whatever a caller left there
    GMF_LoadSaved::LoadProgress();
    EXPECT_EQ(GMF_SaveData::Instance, GMF_SaveData());
    EXPECT_TRUE(fs::is_directory(root / "SavedData.json"));
    EXPECT_FALSE(fs::exists(root / "SavedData.json.bad"));
    ASSERT_EQ(Errors(log), 1);
    EXPECT_NE(log.Lines().back().text.find((root / "SavedData.json").string()), std::string::npos);

}

TEST_F(SaveFileFixture, AFileWithoutReadPermissionIsLeftAlone)
{
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not stop root";
    const std::string played = Saved(kPlayed);
    fs::permissions(root / "SavedData.json", fs::perms::none);
    Log::Capture log;
    StartScene();
    EXPECT_EQ(GMF_SaveData::Instance, GMF_SaveData());
    EXPECT_EQ(Errors(log), 1);
    EXPECT_TRUE(log.Contains("Permission denied"));
    fs::permissions(root / "SavedData.json", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(SaveFile(), played) << "the unreadable file was changed";
}

// A file size limit makes every write fail, even for root; the signal it raises is ignored so the
// write returns an error instead.
class WriteLimit {
public:
    explicit WriteLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous);
        oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~WriteLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        ::signal(SIGXFSZ, oldHandler);
    }

private:
    rlimit previous{};
    void (*oldHandler)(int) = nullptr;
};

TEST_F(SaveFileFixture, AFailedWriteKeepsTheOldFileAndSaysSoOnce)
{
    const std::string played = Saved(kPlayed);
    GMF_SaveData::Instance = Values(false, 6, 2000);
    Log::Capture log;
    bool written = true;
    {
        WriteLimit limit(16);
        written = GMF_LoadSaved::SaveProgress();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(SaveFile(), played);
    EXPECT_EQ(Errors(log), 1);
    EXPECT_EQ(Listing(), std::vector<std::string>{"SavedData.json"}) << "a temporary file was left behind";

    // A first start whose new game cannot be written still starts, on the defaults.
    fs::remove(root / "SavedData.json");
    log.Clear();
    {
        WriteLimit limit(16);
        StartScene();
    }
    EXPECT_EQ(GMF_SaveData::Instance.Level, 1);
    EXPECT_EQ(Errors(log), 1);
    EXPECT_FALSE(DataFolder::Exists(GMF_LoadSaved::kFileName));
}

// --- A writer killed mid-save ---

// The child saves in a loop, each save a different record whose values tie together, and reports
// each finished save through a pipe. Killed at many moments, it must leave a file that loads
// without a reset: the old record or the new one, whole.
TEST_F(SaveFileFixture, AKilledWriterNeverLeavesATornFile)
{
    StartScene();
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            for (int n = 1;; ++n) {
                GMF_SaveData::Instance = Values(n % 2 == 0, n, n * 7);
                if (!GMF_LoadSaved::SaveProgress()) ::_exit(3);
                if (::write(pipeFds[1], &n, sizeof n) != sizeof n) ::_exit(4);
            }
        }
        ::close(pipeFds[1]);
        for (int i = 0; i < round % 5; ++i) {
            int n = 0;
            ASSERT_EQ(::read(pipeFds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n)) << "the writer stopped early";
        }
        // A varying spin moves the kill across the phases of one save.
        volatile unsigned spin = 0;
        for (int i = 0; i < (round * 7919) % 60000; ++i) spin = spin + 1u;
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        ::waitpid(child, nullptr, 0);
        ::close(pipeFds[0]);

        Log::Capture log;
        StartScene();
        ASSERT_EQ(Errors(log), 0) << "torn file: " << SaveFile();
        const GMF_SaveData& loaded = GMF_SaveData::Instance;
        if (loaded.Coins != 0) {  // else still the new game of the first round
            EXPECT_EQ(loaded.Coins, loaded.Level * 7);
            EXPECT_EQ(loaded.RemoveAds, loaded.Level % 2 == 0);
        }
        std::string error;
        ASSERT_TRUE(DataFolder::Prepare(error)) << error;  // clears what the dead writer left
        ASSERT_EQ(Listing(), std::vector<std::string>{"SavedData.json"});
    }
}

}  // namespace

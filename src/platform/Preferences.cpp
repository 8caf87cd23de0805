// Preferences on SQLite. Index:
//   --- Durability ---       why WAL with synchronous=NORMAL
//   --- The in-memory copy --- what every read is served from
//   --- SQLite helpers ---    statements, schema, loading and checking a store file
//   --- Moving a bad store aside ---
//   --- Public API ---
#include "platform/Preferences.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "platform/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// --- Durability ---
// WAL with synchronous=NORMAL. A commit has reached the WAL file (in the OS's page cache) when
// CommitFrame returns, so a crash or kill of the game loses nothing it committed: the kernel still
// writes those pages out. Only a power cut or a kernel crash can lose the last commits made since
// the previous checkpoint, and even then the store stays consistent: WAL frames carry checksums
// and a torn tail is ignored on recovery. FULL would add an fsync of the WAL to every frame that
// changed anything: about 30 us against 10 us on a desktop disk, but several milliseconds on phone
// flash, inside the frame. For progress counters a lost second on power loss is the better trade
// than a hitch on every coin picked up. Close() checkpoints, which does sync, so a normal quit is
// fully durable.
constexpr const char* kSynchronous = "PRAGMA synchronous=NORMAL";

constexpr int kApplicationId = 0x62757350;  // "busP": tells our store from any other SQLite file
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 250;  // another process holding the write lock: wait a little, then retry next frame

// --- The in-memory copy ---
// Reads never allocate: lookups go through string_view with a transparent hash.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
using Value = std::variant<int, float, std::string>;
using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

constexpr const char* kTypeNames[] = {"int", "float", "string"};  // index = variant index

struct Statements {
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* clear = nullptr;

    void Finalize()
    {
        for (sqlite3_stmt** s : {&begin, &commit, &rollback, &upsert, &remove, &clear}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
    }
};

struct Store {
    sqlite3* db = nullptr;
    fs::path file;  // empty for an in-memory store
    Statements st;
    ValueMap values;
    KeySet dirty;         // keys set or deleted since the last commit
    bool cleared = false; // DeleteAll since the last commit
    bool failing = false; // the last commit failed and said so; stay quiet until one succeeds
    std::string failure;  // why, for the end of the run
};
Store store;

// --- SQLite helpers ---
std::string Message(sqlite3* db, int rc)
{
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const std::string detail = sqlite3_errmsg(db);
        if (detail != text && detail != "not an error") text = detail;
    }
    return text;
}

bool Exec(sqlite3* db, const char* sql, std::string& error)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return false;
}

// The result of a one-row query, as an int (pragmas such as application_id).
std::optional<int64_t> QueryInt(sqlite3* db, const char* sql, int& rc)
{
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::optional<int64_t> result;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            result = sqlite3_column_int64(s, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(s);
    return result;
}

bool PrepareStatements(sqlite3* db, Statements& st, std::string& error)
{
    struct Item {
        sqlite3_stmt** slot;
        const char* sql;
    };
    const Item items[] = {
        {&st.begin, "BEGIN IMMEDIATE"},
        {&st.commit, "COMMIT"},
        {&st.rollback, "ROLLBACK"},
        {&st.upsert, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&st.remove, "DELETE FROM prefs WHERE key = ?1"},
        {&st.clear, "DELETE FROM prefs"},
    };
    for (const Item& item : items) {
        if (sqlite3_prepare_v3(db, item.sql, -1, SQLITE_PREPARE_PERSISTENT, item.slot, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            st.Finalize();
            return false;
        }
    }
    return true;
}

bool UseWal(sqlite3* db, std::string& error)
{
    sqlite3_stmt* s = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s, nullptr) == SQLITE_OK &&
              sqlite3_step(s) == SQLITE_ROW;
    if (ok) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        ok = mode && std::string_view(mode) == "wal";
        if (!ok) error = std::string("journal mode stays ") + (mode ? mode : "unknown");
    } else {
        error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    return ok && Exec(db, kSynchronous, error);
}

// Creates the table in an empty database. One transaction, so a kill half-way leaves an empty
// database, which the next start treats as new again.
bool InitSchema(sqlite3* db, std::string& error)
{
    const std::string sql = "BEGIN IMMEDIATE;"
                            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID;"
                            "PRAGMA application_id=" + std::to_string(kApplicationId) + ";"
                            "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";"
                            "COMMIT;";
    if (Exec(db, sql.c_str(), error)) return true;
    std::string ignored;
    Exec(db, "ROLLBACK", ignored);
    return false;
}

enum class OpenResult { Ok, ReadOnly, Bad, Unavailable };

// Errors that say nothing about the file's contents: the file is fine but we cannot use it now.
bool IsUnavailable(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_AUTH:
        return true;
    default:
        return false;
    }
}

struct Checked {
    OpenResult result;
    std::string reason;
};

Checked Fail(sqlite3* db, int rc, std::string what)
{
    return {IsUnavailable(rc) ? OpenResult::Unavailable : OpenResult::Bad, what + ": " + Message(db, rc)};
}

// Reads every row into values. Rows of an unknown type or with a value that does not fit it
// (only a hand-edited file has them) are skipped and reported in one line.
Checked LoadRows(sqlite3* db, ValueMap& values, const fs::path& file)
{
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &s, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, "cannot read the entries");
    int skipped = 0;
    std::string firstSkipped;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* k = static_cast<const char*>(sqlite3_column_blob(s, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const std::string_view type = t ? t : "";
        const int kind = sqlite3_column_type(s, 2);
        std::optional<Value> value;
        if (type == "int" && kind == SQLITE_INTEGER) {
            const int64_t v = sqlite3_column_int64(s, 2);
            if (v >= INT_MIN && v <= INT_MAX) value = static_cast<int>(v);
        } else if (type == "float" && (kind == SQLITE_FLOAT || kind == SQLITE_INTEGER)) {
            value = static_cast<float>(sqlite3_column_double(s, 2));
        } else if (type == "float" && kind == SQLITE_NULL) {
            value = std::nanf("");  // SQLite stores a bound NaN as NULL
        } else if (type == "string" && kind == SQLITE_TEXT) {
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            value = std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(s, 2)));
        }
        if (value) {
            values.insert_or_assign(std::move(key), std::move(*value));
        } else if (skipped++ == 0) {
            firstSkipped = std::move(key);
        }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        values.clear();
        return Fail(db, rc, "cannot read the entries");
    }
    if (skipped > 0) {
        Log::Warning("Preferences: " + file.string() + ": skipped " + std::to_string(skipped) +
                   " entries of unknown type or value (first: \"" + firstSkipped + "\"); they read as absent");
    }
    return {OpenResult::Ok, {}};
}

// Opens an existing file and checks that it is one of our stores, whole, before trusting it.
Checked OpenExisting(const fs::path& file, sqlite3*& db, ValueMap& values)
{
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, "cannot open it");
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // The first read is where a file that is not a database shows itself.
    const auto objects = QueryInt(db, "SELECT count(*) FROM sqlite_schema", rc);
    if (!objects) return Fail(db, rc, "cannot read it");
    const auto appId = QueryInt(db, "PRAGMA application_id", rc);
    if (!appId) return Fail(db, rc, "cannot read it");
    const bool readOnly = sqlite3_db_readonly(db, "main") == 1;

    std::string error;
    if (*objects == 0 && *appId == 0) {
        // An empty database (a zero-length file, or a first start killed before its schema was
        // committed): start it as new.
        if (readOnly) return {OpenResult::ReadOnly, "the file is read-only"};
        if (!UseWal(db, error) || !InitSchema(db, error)) {
            return {OpenResult::Unavailable, "cannot set up the new store: " + error};
        }
        return {OpenResult::Ok, {}};
    }
    if (*appId != kApplicationId) return {OpenResult::Bad, "not a preference store (another kind of SQLite file)"};
    const auto version = QueryInt(db, "PRAGMA user_version", rc);
    if (!version) return Fail(db, rc, "cannot read it");
    if (*version != kSchemaVersion) {
        return {OpenResult::Bad, "unknown store version " + std::to_string(*version)};
    }

    // The table must be exactly ours: key primary key, type, value.
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid", -1, &s, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, "cannot read its schema");
    std::string columns;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        columns += std::string(name ? name : "?") + (sqlite3_column_int(s, 1) ? "*" : "") + ",";
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return Fail(db, rc, "cannot read its schema");
    if (columns != "key*,type,value,") {
        return {OpenResult::Bad, columns.empty() ? "no prefs table" : "the prefs table has columns " + columns};
    }

    // quick_check reads every page: a store is a few pages, and this is what catches a file
    // damaged in the middle that would otherwise hand out wrong values.
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, "cannot check it");
    rc = sqlite3_step(s);
    std::string verdict;
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        verdict = text ? text : "";
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) return Fail(db, rc, "cannot check it");
    if (verdict != "ok") return {OpenResult::Bad, "damaged: " + verdict};

    const Checked loaded = LoadRows(db, values, file);
    if (loaded.result != OpenResult::Ok) return loaded;
    if (readOnly) return {OpenResult::ReadOnly, "the file is read-only"};
    if (!UseWal(db, error)) return {OpenResult::Unavailable, "cannot switch it to WAL: " + error};
    return {OpenResult::Ok, {}};
}

void CloseDb(sqlite3*& db)
{
    if (db) sqlite3_close_v2(db);
    db = nullptr;
}

// --- Moving a bad store aside ---
bool RenameNoReplace(const fs::path& from, const fs::path& to, int& error)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: link() refuses an existing target just the same.
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

std::string UtcStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

fs::path WithSuffix(const fs::path& p, const char* suffix)
{
    fs::path out = p;
    out += suffix;
    return out;
}

// Renames the store and its -wal/-shm companions to <file>.corrupt-<UTC time>[-n]: kept for
// whoever wants to recover it, never overwriting an earlier one. The WAL must go with the file:
// left behind, SQLite would replay it into the fresh store.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& error)
{
    const std::string base = file.string() + ".corrupt-" + UtcStamp();
    for (int n = 1; n <= 1000; ++n) {
        const fs::path aside = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        std::error_code ec;
        if (fs::exists(aside, ec) || fs::exists(WithSuffix(aside, "-wal"), ec) ||
            fs::exists(WithSuffix(aside, "-shm"), ec)) {
            continue;
        }
        int failure = 0;
        const bool hasMain = fs::exists(file, ec);
        if (hasMain && !RenameNoReplace(file, aside, failure)) {
            if (failure == EEXIST) continue;
            error = std::generic_category().message(failure);
            return std::nullopt;
        }
        for (const char* companion : {"-wal", "-shm"}) {
            const fs::path from = WithSuffix(file, companion);
            if (!fs::exists(from, ec)) continue;
            if (!RenameNoReplace(from, WithSuffix(aside, companion), failure)) {
                error = "moved the file but not its " + std::string(companion) + " file: " +
                        std::generic_category().message(failure);
                return std::nullopt;
            }
        }
        const int fd = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return aside;
    }
    error = "too many earlier copies moved aside";
    return std::nullopt;
}

bool Attach(sqlite3* db, const fs::path& file, std::string& error)
{
    if (!PrepareStatements(db, store.st, error)) return false;
    store.db = db;
    store.file = file;
    return true;
}

bool CreateFresh(const fs::path& file, std::string& error)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE,
                                   nullptr);
    if (rc != SQLITE_OK) {
        error = Message(db, rc);
        CloseDb(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (!UseWal(db, error) || !InitSchema(db, error) || !Attach(db, file, error)) {
        CloseDb(db);
        return false;
    }
    return true;
}

bool BindValue(sqlite3_stmt* s, const Value& value)
{
    switch (value.index()) {
    case 0:
        return sqlite3_bind_int(s, 3, std::get<0>(value)) == SQLITE_OK;
    case 1:
        return sqlite3_bind_double(s, 3, std::get<1>(value)) == SQLITE_OK;
    default: {
        const std::string& text = std::get<2>(value);
        return sqlite3_bind_text64(s, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
    }
    }
}

bool Run(sqlite3_stmt* s)
{
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

bool WriteDirty()
{
    Statements& st = store.st;
    if (!Run(st.begin)) return false;
    if (store.cleared && !Run(st.clear)) return false;
    for (const std::string& key : store.dirty) {
        const auto it = store.values.find(key);
        sqlite3_stmt* s = it == store.values.end() ? st.remove : st.upsert;
        bool ok = sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
        if (ok && it != store.values.end()) {
            ok = sqlite3_bind_text(s, 2, kTypeNames[it->second.index()], -1, SQLITE_STATIC) == SQLITE_OK &&
                 BindValue(s, it->second);
        }
        ok = ok && Run(s);
        sqlite3_clear_bindings(s);
        if (!ok) return false;
    }
    return Run(st.commit);
}

void MarkDirty(std::string_view key)
{
    if (!store.db) return;  // nothing to commit to; Open re-reads the file anyway
    if (store.dirty.find(key) == store.dirty.end()) store.dirty.emplace(key);
}

template <typename T>
void Put(std::string_view key, T value)
{
    const auto it = store.values.find(key);
    if (it == store.values.end()) {
        store.values.emplace(std::string(key), Value(std::in_place_type<T>, std::move(value)));
    } else if (T* held = std::get_if<T>(&it->second)) {
        if constexpr (std::is_same_v<T, float>) {
            if (std::bit_cast<uint32_t>(*held) == std::bit_cast<uint32_t>(value)) return;  // NaN-safe
        } else {
            if (*held == value) return;
        }
        *held = std::move(value);
    } else {
        it->second.template emplace<T>(std::move(value));
    }
    MarkDirty(key);
}

template <typename T>
const T* Find(std::string_view key)
{
    const auto it = store.values.find(key);
    return it == store.values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

// --- Public API ---
bool Preferences::Open(const fs::path& file)
{
    Close();
    store.values.clear();

    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    std::string reason;
    if (exists) {
        sqlite3* db = nullptr;
        ValueMap loaded;
        Checked checked = OpenExisting(file, db, loaded);
        if (checked.result == OpenResult::Ok && !Attach(db, file, reason)) {
            checked = {OpenResult::Bad, "cannot prepare its statements: " + reason};
        }
        if (checked.result == OpenResult::Ok) {
            store.values = std::move(loaded);
            return true;
        }
        CloseDb(db);
        if (checked.result == OpenResult::ReadOnly) {
            store.values = std::move(loaded);
            Log::Warning("Preferences: " + file.string() + " is read-only; changes made in this run are kept in memory only");
            return false;
        }
        if (checked.result == OpenResult::Unavailable) {
            Log::Warning("Preferences: cannot use " + file.string() + " (" + checked.reason +
                       "); preferences are kept in memory only");
            return false;
        }
        std::string error;
        const auto aside = MoveAside(file, error);
        if (!aside) {
            Log::Warning("Preferences: cannot read " + file.string() + " (" + checked.reason + ") and cannot move it aside (" +
                       error + "); preferences are kept in memory only");
            return false;
        }
        reason = "cannot read " + file.string() + " (" + checked.reason + "); moved it to " + aside->string();
    } else if (fs::exists(WithSuffix(file, "-wal"), ec)) {
        // A WAL whose store is gone would be replayed into the new store.
        std::string error;
        const auto aside = MoveAside(file, error);
        if (!aside) {
            Log::Warning("Preferences: found " + WithSuffix(file, "-wal").string() + " without its store and cannot move it aside (" +
                       error + "); preferences are kept in memory only");
            return false;
        }
        reason = "found " + WithSuffix(file, "-wal").string() + " without its store; moved it to " +
                 WithSuffix(*aside, "-wal").string();
    }

    std::string error;
    if (!CreateFresh(file, error)) {
        Log::Warning("Preferences: cannot create " + file.string() + " (" + error + "); preferences are kept in memory only" +
                   (reason.empty() ? "" : "; " + reason));
        return false;
    }
    if (!reason.empty()) Log::Warning("Preferences: " + reason + "; started a fresh store");
    return true;
}

void Preferences::OpenInMemory()
{
    Close();
    store.values.clear();
    sqlite3* db = nullptr;
    std::string error;
    // The same SQL path as a file store, so tests exercise the commit code, minus the disk.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        !InitSchema(db, error) || !Attach(db, {}, error)) {
        Log::Warning("Preferences: cannot open an in-memory store (" + (error.empty() ? Message(db, SQLITE_ERROR) : error) +
                   "); values are kept without one");
        CloseDb(db);
    }
}

bool Preferences::Close()
{
    if (!store.db) return true;
    const bool saved = CommitFrame();
    store.st.Finalize();
    CloseDb(store.db);  // the last connection checkpoints the WAL into the store and syncs it
    store.file.clear();
    store.dirty.clear();
    store.cleared = false;
    store.failing = false;
    return saved;
}

bool Preferences::IsOpen() { return store.db != nullptr; }

int Preferences::GetInt(std::string_view key, int defaultValue)
{
    const int* v = Find<int>(key);
    return v ? *v : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue)
{
    const float* v = Find<float>(key);
    return v ? *v : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue)
{
    const std::string* v = Find<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

void Preferences::SetInt(std::string_view key, int value) { Put<int>(key, value); }
void Preferences::SetFloat(std::string_view key, float value) { Put<float>(key, value); }

void Preferences::SetString(std::string_view key, std::string_view value)
{
    const auto it = store.values.find(key);
    if (it != store.values.end()) {
        if (std::string* held = std::get_if<std::string>(&it->second)) {
            if (*held == value) return;
            held->assign(value);  // reuses the buffer
            MarkDirty(key);
            return;
        }
    }
    Put<std::string>(key, std::string(value));
}

bool Preferences::HasKey(std::string_view key) { return store.values.find(key) != store.values.end(); }

void Preferences::DeleteKey(std::string_view key)
{
    const auto it = store.values.find(key);
    if (it == store.values.end()) return;
    MarkDirty(key);
    store.values.erase(it);
}

void Preferences::DeleteAll()
{
    if (store.values.empty() && !store.cleared) return;
    store.values.clear();
    store.dirty.clear();
    if (store.db) store.cleared = true;
}

bool Preferences::CommitFrame()
{
    if (!store.db || (store.dirty.empty() && !store.cleared)) return true;
    if (!WriteDirty()) {
        const std::string error = sqlite3_errmsg(store.db);
        if (!sqlite3_get_autocommit(store.db)) Run(store.st.rollback);
        // Keep the dirty set: the next frame tries again. One line per run of failures, not 60 a second.
        if (!store.failing) {
            store.failure = "cannot save to " + (store.file.empty() ? std::string("the in-memory store") : store.file.string()) +
                            " (" + error + ")";
            Log::Warning("Preferences: " + store.failure + "; will retry every frame");
            store.failing = true;
        }
        return false;
    }
    store.dirty.clear();
    store.cleared = false;
    if (store.failing) {
        Log::Warning("Preferences: saving to " + store.file.string() + " works again");
        store.failing = false;
    }
    store.failure.clear();
    return true;
}

bool Preferences::SaveFailing() { return store.failing && (!store.dirty.empty() || store.cleared); }
std::string Preferences::SaveError() { return store.failure; }

}  // namespace engine

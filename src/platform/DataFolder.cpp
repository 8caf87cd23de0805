#include "platform/DataFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& RootSlot()
{
    static std::optional<fs::path> root;
    return root;
}

std::string Errno(int error) { return std::generic_category().message(error); }

// Temporary files of whole-file writes are "<name>.busdrive-tmp-<pid>-<n>"; names with this mark
// are refused so that cleaning up after a killed writer can never remove a real file.
constexpr std::string_view kTempMark = ".busdrive-tmp-";

// Names come from the game, from automation scripts and from the command line. Refusing anything
// but a plain file name keeps every operation inside the folder, whatever the caller passes.
bool IsPlainName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find(kTempMark) == std::string_view::npos;
}

std::optional<fs::path> Resolve(std::string_view name, const char* operation)
{
    if (!IsPlainName(name)) {
        std::string shown;
        for (char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        Log::Warning(std::string("Data folder: refused to ") + operation + " '" + shown +
                   "': only plain file names inside " + DataFolder::Root().string() + " are allowed");
        return std::nullopt;
    }
    return DataFolder::Root() / fs::path(std::string(name));
}

// Makes a rename or an unlink in the folder itself durable; without it a power cut right after
// the rename can bring the old directory entry back.
void SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A writer killed between creating its temporary file and the rename leaves one behind. Those of processes that are gone are removed; a live writer's file is left alone.
void RemoveStaleTemporaries(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const size_t mark = name.rfind(kTempMark);
        if (mark == std::string::npos) continue;
        const char* p = name.c_str() + mark + kTempMark.size();
        char* end = nullptr;
        const long pid = std::strtol(p, &end, 10);
        if (end == p || *end != '-' || pid <= 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

}  // namespace

fs::path DataFolder::DefaultRoot()
{
    // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return fs::path(xdg) / "busdrive";
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0]) home = pw->pw_dir;
    }
    if (home && home[0]) return fs::path(home) / ".local" / "share" / "busdrive";
    return fs::path("busdrive-data");  // no home at all (a bare container): the working folder
}

// Kept absolute: the paths the game logs and shows must name the file whatever the working folder.
void DataFolder::SetRoot(const fs::path& root)
{
    std::error_code error;
    fs::path absolute = fs::absolute(root, error);
    RootSlot() = (error ? root : absolute).lexically_normal();
}

const fs::path& DataFolder::Root()
{
    auto& root = RootSlot();
    if (!root) root = DefaultRoot();
    return *root;
}

bool DataFolder::Prepare(std::string& error)
{
    const fs::path& root = Root();
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec || !fs::is_directory(root, ec)) {
        error = "cannot use the data folder " + root.string() + ": " +
                (ec ? ec.message() : std::string("it exists but is not a folder")) +
                " (choose another with --data-dir)";
        return false;
    }
    const fs::path probe = root / (".write-test-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    int failure = ok ? 0 : errno;
    if (ok) {
        if (!WriteAll(fd, "ok") || ::fsync(fd) != 0) {
            ok = false;
            failure = errno;
        }
        ::close(fd);
        ::unlink(probe.c_str());
    }
    if (!ok) {
        error = "cannot write files in the data folder " + root.string() + ": " + Errno(failure) +
                " (choose another with --data-dir)";
        return false;
    }
    RemoveStaleTemporaries(root);
    return true;
}

std::optional<std::string> DataFolder::Read(std::string_view name)
{
    if (!IsPlainName(name)) {
        Resolve(name, "read");  // says why
        return std::nullopt;
    }
    ReadResult result = TryRead(name, SIZE_MAX);
    // A missing file is the normal first run; anything else is worth a line.
    if (result.status == ReadResult::Status::Ok) return std::move(result.bytes);
    if (result.status != ReadResult::Status::Missing) Log::Warning(result.error);
    return std::nullopt;
}

DataFolder::ReadResult DataFolder::TryRead(std::string_view name, size_t maxBytes)
{
    using Status = ReadResult::Status;
    ReadResult result;
    const auto path = PathOf(name);
    if (!path) {
        result.error = "Cannot read '" + std::string(name) + "': not a plain file name inside " + Root().string();
        return result;
    }
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            result.status = Status::Missing;
        } else {
            result.error = "Cannot read " + path->string() + ": " + Errno(errno);
        }
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        result.status = Status::TooLarge;
        result.error = path->string() + " is " + std::to_string(info.st_size) + " bytes, more than the " +
                       std::to_string(maxBytes) + " such a file can hold";
        return result;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = "Cannot read " + path->string() + ": " + Errno(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        // The size can grow under us (or not be known, for a pipe); the limit holds all the same.
        if (result.bytes.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            result.bytes.clear();
            result.status = Status::TooLarge;
            result.error = path->string() + " is larger than the " + std::to_string(maxBytes) + " bytes such a file can hold";
            return result;
        }
        result.bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    result.status = Status::Ok;
    return result;
}

bool DataFolder::Write(std::string_view name, std::string_view bytes)
{
    const auto path = Resolve(name, "write");
    if (!path) return false;

    // The temporary file lives in the same folder so that the rename is atomic (same file system).
    // O_EXCL and a per-process counter keep two writers from sharing one temporary file.
    static std::atomic<unsigned> counter{0};
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = *path;
        temp += std::string(kTempMark) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Log::Warning("Cannot write " + path->string() + ": cannot create a temporary file in " +
                   Root().string() + ": " + Errno(errno));
        return false;
    }
    // fsync before the rename: otherwise the rename can reach the disk before the data does and a
    // power cut leaves an empty file under the real name.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        const int failure = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        Log::Warning("Cannot write " + path->string() + ": " + Errno(failure) + "; the previous file is unchanged");
        return false;
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), path->c_str()) != 0) {
        const int failure = errno;
        ::unlink(temp.c_str());
        Log::Warning("Cannot write " + path->string() + ": " + Errno(failure) + "; the previous file is unchanged");
        return false;
    }
    SyncFolder(Root());
    return true;
}

bool DataFolder::Exists(std::string_view name)
{
    if (!IsPlainName(name)) return false;
    std::error_code ec;
    return fs::is_regular_file(Root() / fs::path(std::string(name)), ec);
}

bool DataFolder::Delete(std::string_view name)
{
    const auto path = Resolve(name, "delete");
    if (!path) return false;
    if (::unlink(path->c_str()) != 0) {
        if (errno == ENOENT) return true;  // already gone is what the caller wanted
        Log::Warning("Cannot delete " + path->string() + ": " + Errno(errno));
        return false;
    }
    SyncFolder(Root());
    return true;
}

bool DataFolder::Rename(std::string_view from, std::string_view to)
{
    const auto source = Resolve(from, "rename");
    const auto target = source ? Resolve(to, "rename to") : std::nullopt;
    if (!source || !target) return false;
    if (::rename(source->c_str(), target->c_str()) != 0) {
        Log::Warning("Cannot rename " + source->string() + " to " + target->string() + ": " + Errno(errno));
        return false;
    }
    SyncFolder(Root());
    return true;
}

std::optional<fs::path> DataFolder::PathOf(std::string_view name)
{
    if (!IsPlainName(name)) return std::nullopt;
    return Root() / fs::path(std::string(name));
}

}  // namespace engine

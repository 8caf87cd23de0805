/*
 * Copies SQLite's default file system, replaces only its open call and registers the copy as the
 * new default. Each file opened through it is a small wrapper with the real file behind it, and a
 * shared method table passes calls from one to the other. Writes alone consult the static flag, so
 * a test can fill or free the disk while a database is open. Connections must be closed before the
 * object goes, because SQLite keeps using the file system structure held inside it.
 */
#pragma once
// A disk that fills up, for the preference store: an SQLite file system layered on the default one
// whose writes fail with SQLITE_FULL while `full` is set. Registered as the default while it lives,
// so the store under test opens through it without knowing.
#include <sqlite3.h>

#include <cassert>

class FullDisk {
public:
    static inline bool full = false;

    FullDisk()
    {
        real = sqlite3_vfs_find(nullptr);
        assert(real && "no default SQLite file system");
        vfs = *real;
        vfs.zName = "busdrive-full-disk";
        // SQLite allocates this many bytes for each file it opens, so the size must cover both
        // parts: with a 16-byte File and a real file of 120 bytes, it is 136.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        // pAppData stays the real one's: its own functions, which we pass through, read it.
        instance = this;
        vfs.xOpen = &Open;
        sqlite3_vfs_register(&vfs, 1);
        full = false;
    }
    ~FullDisk()
    {
        sqlite3_vfs_unregister(&vfs);
        // Registering the real one again with 1 makes it the default, whatever else is registered.
        sqlite3_vfs_register(real, 1);
        full = false;
    }
    // SQLite holds the address of the vfs member, so the object must stay where it was built.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    struct File {
        // Must stay first: SQLite passes a sqlite3_file pointer, which is cast back to File.
        sqlite3_file base;
        sqlite3_file* inner;  // the real file, in the memory right after this one
    };
    static inline FullDisk* instance = nullptr;
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    static inline sqlite3_io_methods methods{};

    static sqlite3_file* In(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        FullDisk* disk = instance;
        File* f = reinterpret_cast<File*>(file);
        f->inner = reinterpret_cast<sqlite3_file*>(f + 1);
        // SQLite calls xClose after a failed open only if pMethods is set, so it stays null until
        // the real open succeeds.
        f->base.pMethods = nullptr;
        const int rc = disk->real->xOpen(disk->real, name, f->inner, flags, outFlags);
        if (rc != SQLITE_OK || !f->inner->pMethods) return rc;
        // Version 0 means the table is still empty; the first successful open fills it for all
        // later files.
        if (methods.iVersion == 0) Forward(f->inner->pMethods->iVersion);
        f->base.pMethods = &methods;
        return rc;
    }

    // Each call goes to the real file's own methods.
    static void Forward(int version)
    {
        // SQLite reads the version to decide which later methods, such as xShmMap and xFetch, it
        // may call, so the wrapper claims no more than the real file offers.
        methods.iVersion = version;
        methods.xClose = [](sqlite3_file* f) { return In(f)->pMethods->xClose(In(f)); };
        methods.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return In(f)->pMethods->xRead(In(f), p, n, at); };
        methods.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
            // The flag is read on each write, so files already open are affected too; a refused
            // write leaves the real file untouched.
            return full ? SQLITE_FULL : In(f)->pMethods->xWrite(In(f), p, n, at);
        };
        methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return In(f)->pMethods->xTruncate(In(f), size); };
        methods.xSync = [](sqlite3_file* f, int flags) { return In(f)->pMethods->xSync(In(f), flags); };
        methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return In(f)->pMethods->xFileSize(In(f), size); };
        methods.xLock = [](sqlite3_file* f, int level) { return In(f)->pMethods->xLock(In(f), level); };
        methods.xUnlock = [](sqlite3_file* f, int level) { return In(f)->pMethods->xUnlock(In(f), level); };
        methods.xCheckReservedLock = [](sqlite3_file* f, int* out) { return In(f)->pMethods->xCheckReservedLock(In(f), out); };
        methods.xFileControl = [](sqlite3_file* f, int op, void* arg) { return In(f)->pMethods->xFileControl(In(f), op, arg); };
        methods.xSectorSize = [](sqlite3_file* f) { return In(f)->pMethods->xSectorSize(In(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* f) { return In(f)->pMethods->xDeviceCharacteristics(In(f)); };
        methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return In(f)->pMethods->xShmMap(In(f), region, size, extend, out);
        };
        methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) { return In(f)->pMethods->xShmLock(In(f), offset, n, flags); };
        methods.xShmBarrier = [](sqlite3_file* f) { In(f)->pMethods->xShmBarrier(In(f)); };
        methods.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return In(f)->pMethods->xShmUnmap(In(f), deleteFlag); };
        methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return In(f)->pMethods->xFetch(In(f), at, n, out); };
        methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) { return In(f)->pMethods->xUnfetch(In(f), at, p); };
    }
};

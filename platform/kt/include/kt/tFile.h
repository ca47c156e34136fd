#pragma once
// Files of the base library.  Whole files the system writes go through
// writeFileAtomic: a temporary file in the same directory, flushed, renamed,
// the directory synced.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "kt/tString.h"

class tFile {
public:
    enum Mode : int {
        READ = 0x11,            // read only
        CREATE = 0x31,          // create or replace
        APPEND = 0x32,          // append, create when missing
        APPEND_EXISTING = 0x22  // append (also created when missing)
    };
    tFile() = default;
    tFile(int mode, const char* path) { open(mode, path); }
    ~tFile() { close(); }
    tFile(const tFile&) = delete;
    tFile& operator=(const tFile&) = delete;

    bool open(int mode, const char* path);
    bool isOpen() const { return f_ != nullptr; }
    bool add(const void* data, size_t length);
    bool add(const tString& text) { return add(text.data(), text.size()); }
    // Bytes read, 0 at the end, -1 on failure.
    long read(void* buffer, size_t size);
    bool sync();
    bool close();

    static bool renameFile(const char* from, const char* to);
    static bool removeFile(const char* path);
    // Writes the whole file through a temporary file in its directory; the
    // file gets the permission bits mode (0600 for files holding secrets).
    // The temporary is synced, renamed over path and the directory synced,
    // so a save reported done survives a power cut; on any failure the old
    // file stays whole, the temporary is removed and the reason logged.
    static bool writeFileAtomic(const char* path, const void* data, size_t length, unsigned mode = 0644);
    // The last steps of such a save for a temporary file written and synced
    // by its caller: renames tmpPath over path and syncs the directory.
    // When the rename fails the temporary is removed.  False (logged) on
    // any failure.
    static bool moveIntoPlace(const char* tmpPath, const char* path);
    // Syncs the content of the closed file at path (one another library
    // wrote) to the device, the step before moveIntoPlace.  False (logged)
    // when it cannot be opened or synced.
    static bool syncFile(const char* path);
    // Syncs the directory holding path, so that names created, renamed or
    // removed in it last a power cut.
    static bool syncDirectoryOf(const char* path);
    // Creates the temporary file beside path that an atomic write of path
    // fills before renaming it (mode 0600, close-on-exec); its name goes to
    // tmpPath.  The descriptor, or -1 with errno set.
    static int createAtomicTemporary(const char* path, std::string& tmpPath);
    // Deletes the temporary files that writes of path cut short by a crash
    // or power cut left beside it; call it before the file's first write.
    static void removeAtomicLeftovers(const char* path);
    // Deletes the regular files directly in directory whose names isLeftover
    // accepts (temporaries of writes a crash or power cut cut short) and
    // syncs the directory when one went.  The paths removed are returned;
    // those that could not be removed go to failed.
    static tStringList removeLeftovers(const char* directory, const std::function<bool(const tString&)>& isLeftover,
                                       tStringList* failed = nullptr);

private:
    FILE* f_ = nullptr;
    bool failed_ = false;
};

class tFileInfo {
public:
    static bool exists(const char* path);
    static bool isDirectory(const char* path);
    static int64_t size(const char* path);          // -1 when missing
    static tString sha1(const char* path);          // lower-case hex, empty when unreadable
    static int64_t changeTime(const char* path);    // seconds since 1970, -1 when missing
    // Regular files directly in directory whose names end with ending
    // (case-sensitive; empty takes all), sorted by name.
    static tStringList getFileList(const char* directory, bool withPath, const char* ending = "");
    // Every entry name of a directory but "." and "..", sorted; false when
    // the directory cannot be read.
    static bool directoryEntries(const char* directory, tStringList& names);
    static bool makeDirectories(const char* path);
};

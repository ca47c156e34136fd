#pragma once
// Records the write, fsync and rename calls by which the base library saves
// files (kt::FileCalls) while it lives, and makes chosen ones fail: the
// fault injection of tests on durable saves.  Each call is kept as a text,
// "write <path>", "fsync <path>", "fsync-directory <path>" or
// "rename <from> <to>", with the paths the kernel resolved.  One recorder at
// a time; calls may come from any thread.
#include <string>
#include <vector>

namespace testsupport {

class FileCallRecorder {
public:
    FileCallRecorder();
    ~FileCallRecorder();
    FileCallRecorder(const FileCallRecorder&) = delete;
    FileCallRecorder& operator=(const FileCallRecorder&) = delete;

    // The next call of kind ("write", "fsync", "fsync-directory", "rename")
    // whose text contains part fails with error, doing nothing.
    void failNext(const std::string& kind, const std::string& part, int error);
    // The recorded calls whose text contains part, in order.
    std::vector<std::string> calls(const std::string& part = std::string()) const;
};

} // namespace testsupport

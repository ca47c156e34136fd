#pragma once
// A temporary directory of its own for one test, under $TMPDIR (or /tmp),
// removed with everything in it when the object goes, also when an
// assertion ended the test early.  Two runs on one machine never share it.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "ovra-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of an entry in the directory, not created.
    std::string name(const std::string& entry) const { return path_ + "/" + entry; }
    // Creates a sub-directory (and its parents); its path.
    std::string dir(const std::string& entry) const;
    // Writes a file of the given bytes or text; its path.
    std::string file(const std::string& entry, const std::vector<uint8_t>& bytes) const;
    std::string file(const std::string& entry, const std::string& text) const;

private:
    std::string path_;
};

} // namespace testsupport

/*
 * Creates a unique directory with mkdtemp under TMPDIR or /tmp and removes it recursively in the
 * destructor; the helpers build paths beneath it and create directories or files there.
 */
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace testsupport {

TempDir::TempDir(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset: prefix "ovra-test" then gives /tmp/ovra-test-XXXXXX, whose
    // six X's mkdtemp replaces in place.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp writes into its argument, so the pattern is copied to a mutable, zero-terminated
    // buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::dir(const std::string& entry) const {
    const std::string p = name(entry);
    std::filesystem::create_directories(p);
    return p;
}

std::string TempDir::file(const std::string& entry, const std::vector<uint8_t>& bytes) const {
    const std::string p = name(entry);
    // Parent directories are not created here: writing into a missing one leaves no file, yet the
    // path is still returned.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

std::string TempDir::file(const std::string& entry, const std::string& text) const {
    return file(entry, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace testsupport

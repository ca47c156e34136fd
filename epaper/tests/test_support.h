#pragma once
// Helpers shared by the e-paper test programs: the captured library log,
// the error list, pattern bytes and a temporary directory.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "epdc_common.h"

namespace inkpanel_test {

inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void collectLog(const char* line) { logLines().emplace_back(line); }

inline size_t countLines(const std::string& part) {
    size_t n = 0;
    for (const std::string& l : logLines())
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

inline bool logged(const std::string& part) { return countLines(part) > 0; }

// Index of the first line containing part at or after from; -1 when none.
inline int lineIndex(const std::string& part, int from = 0) {
    for (size_t i = size_t(from); i < logLines().size(); ++i)
        if (logLines()[i].find(part) != std::string::npos) return int(i);
    return -1;
}

inline std::vector<unsigned short> errorList() {
    std::vector<unsigned short> codes;
    unsigned short code = 0;
    for (unsigned i = 0; epdc_err_getError(i, &code); ++i) codes.push_back(code);
    return codes;
}

inline std::vector<uint8_t> patternBytes(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = uint8_t(x >> 16);
    }
    return v;
}

// A temporary directory removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/inkpanel-XXXXXX";
        const char* d = mkdtemp(pattern);
        path_ = d ? d : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file of the given bytes; its path.
    std::string file(const std::string& fileName, const std::vector<uint8_t>& bytes) {
        const std::string p = name(fileName);
        FILE* f = fopen(p.c_str(), "wb");
        if (f) {
            if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return p;
    }
    // The path of a file in the directory, not created.
    std::string name(const std::string& n) const { return path_ + "/" + n; }
    std::string dir(const std::string& n) {
        const std::string p = name(n);
        mkdir(p.c_str(), 0755);
        return p;
    }

private:
    std::string path_;
};

} // namespace inkpanel_test

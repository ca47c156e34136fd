#pragma once
// Helpers shared by the e-paper test programs: the captured library log,
// the error list, pattern bytes and a temporary directory.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "epdc_common.h"
#include "testsupport/temp_dir.h"

namespace inkpanel_test {

inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Lines may come from several threads; they are read once those have ended.
inline void collectLog(const char* line) {
    static std::mutex m;
    std::lock_guard<std::mutex> l(m);
    logLines().emplace_back(line);
}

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

// Each test's own temporary directory, removed even when an assertion
// ended the test early.
using testsupport::TempDir;

} // namespace inkpanel_test

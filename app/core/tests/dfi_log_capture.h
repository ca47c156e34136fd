#pragma once
// The lines written through dfi_ovra_log while one capture lives.
#include <string>
#include <vector>

class DfiLogCapture {
public:
    DfiLogCapture();
    ~DfiLogCapture();
    DfiLogCapture(const DfiLogCapture&) = delete;
    DfiLogCapture& operator=(const DfiLogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& part) const;
    // Index of the first line equal to line, -1 when none.
    int indexOf(const std::string& line) const;
    void clear();
};

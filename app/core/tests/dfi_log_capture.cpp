/*
 * Collects the formatted text of every dfi_ovra_log call while a DfiLogCapture lives. The lines go
 * into one process-wide list that a mutex guards. The constructor clears the list and installs the
 * hook, and the destructor removes it, so two live captures would share the list.
 */
#include "dfi_log_capture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/dfi_ovra_log.h"

namespace {

std::mutex m;
std::vector<std::string> captured;

void hook(const char* format, va_list args) {
    // vsnprintf cuts a longer message to 8191 characters plus the terminator.
    char text[8192];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> l(m);
    captured.push_back(text);
}

} // namespace

DfiLogCapture::DfiLogCapture() {
    clear();
    dfi_ovra_log_init(&hook);
}

DfiLogCapture::~DfiLogCapture() { dfi_ovra_log_init(nullptr); }

std::vector<std::string> DfiLogCapture::lines() const {
    std::lock_guard<std::mutex> l(m);
    return captured;
}

bool DfiLogCapture::contains(const std::string& part) const {
    for (const std::string& line : lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

int DfiLogCapture::indexOf(const std::string& line) const {
    const std::vector<std::string> all = lines();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == line) return int(i);
    return -1;
}

void DfiLogCapture::clear() {
    std::lock_guard<std::mutex> l(m);
    captured.clear();
}

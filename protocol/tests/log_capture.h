#pragma once
// Collects the protocol library's log lines for one test.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/pk_message.h"

class ProtocolLogCapture {
public:
    ProtocolLogCapture() {
        lines().clear();
        pk_message::setLogHook(&hook);
    }
    ~ProtocolLogCapture() { pk_message::setLogHook(nullptr); }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> g(mutex());
        return lines();
    }
    bool contains(const std::string& part) {
        for (const std::string& l : taken())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

private:
    static void hook(const char* fmt, va_list args) {
        char line[1024];
        std::vsnprintf(line, sizeof line, fmt, args);
        std::lock_guard<std::mutex> g(mutex());
        lines().push_back(line);
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};

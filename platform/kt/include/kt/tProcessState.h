#pragma once
// Figures of one process and its threads for the status pages and the
// memory guard: resident memory and, per thread, name, state, CPU load,
// loop passes and loop times (counted through the thread callbacks) and
// the memory the thread reports for itself.
//
// Read from /proc; tests give a directory of their own that looks like it.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kt/tString.h"

// One thread's figures, as the status pages show them.
struct tThreadStat {
    int threadId = -1;
    tString name;
    int state = 'U';                 // the kernel's state letter
    float load = 0;                  // share of one CPU since the previous refresh
    float avgLoad = 0;               // share of one CPU over the thread's life
    uint64_t loopCount = 0;
    uint64_t minLoopTimeMs = INT64_MAX;  // INT64_MAX: no loop timed yet
    uint32_t maxLoopTimeMs = 0;
    uint32_t memoryBytes = 0;
    bool memoryReported = false;     // the thread told its memory consumption
};

class tProcessState {
public:
    // pid 0: this process.
    explicit tProcessState(int pid = 0, std::string procRoot = "/proc");

    // Reads the figures anew; false when the process could not be read.
    bool refresh();
    // Resident memory in bytes, -1 when not available.
    int64_t rss() const;
    int threadCount() const;
    bool getThreadState(unsigned index, tThreadStat& out) const;
    // Empty when the thread is unknown.
    tString getThreadNameById(int threadId) const;

    // One loop pass of a thread; the time between two passes is its loop time.
    void incrementLoopCountOfThread(int threadId);
    void notifyMemoryConsumption(int threadId, unsigned bytes);

private:
    struct Loops {
        uint64_t count = 0;
        int64_t lastMs = -1;
        uint64_t minMs = INT64_MAX;
        uint32_t maxMs = 0;
    };
    struct CpuSample {
        uint64_t ticks = 0;
        double uptime = 0;
    };

    int pid_;
    std::string root_;
    mutable std::mutex m_;
    int64_t rssBytes_ = -1;
    std::vector<tThreadStat> threads_;
    std::map<int, Loops> loops_;
    std::map<int, uint32_t> memory_;
    std::map<int, CpuSample> lastCpu_;
};

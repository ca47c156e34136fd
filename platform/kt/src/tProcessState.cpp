/*
 * Samples a process's resident memory and each thread's CPU figures from a proc-style directory
 * tree, and merges them with loop timings and memory amounts that threads report for themselves.
 * refresh() reads every file before taking m_. Under the lock it builds a new thread list, works
 * out each thread's load over its lifetime and since the previous refresh, and drops loop and
 * memory entries for threads that are gone. Readers copy from threads_ under the same mutex, so
 * each read sees one whole snapshot.
 */
#include "kt/tProcessState.h"

#include "kt/clock.h"
#include "kt/tFile.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <unistd.h>

namespace {
// At most 4095 bytes are read; the rest of a longer file is dropped. An empty but readable file
// still returns true, with out empty.
bool readSmallFile(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char buf[4096];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    out.assign(buf, n);
    return true;
}

struct TaskStat {
    tString name;
    int state = 'U';
    // Both counts are in clock ticks, converted to seconds with _SC_CLK_TCK in refresh().
    uint64_t ticks = 0;       // user and system time
    uint64_t startTicks = 0;  // since boot
};

// One line of <task>/stat.  The name sits in parentheses and may itself
// hold blanks and parentheses, so the fields are counted from the last ')'.
bool parseTaskStat(const std::string& text, TaskStat& out) {
    // The first '(' and the last ')' bound the name, so "12 (a (b)) S ..." gives the name "a (b)".
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    out.name = text.substr(open + 1, close - open - 1);
    char state = 0;
    unsigned long long ut = 0, st = 0, start = 0;
    // After the ')', the format reads the state (field 3), skips fields 4 to 13, reads utime and
    // stime (14 and 15), skips 16 to 21 and reads starttime (22). A line with fewer fields fails
    // the count of 4.
    const int got = std::sscanf(text.c_str() + close + 1,
                                " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %*d %*d %*d %*d %*d %*d %llu",
                                &state, &ut, &st, &start);
    if (got != 4) return false;
    out.state = state;
    out.ticks = ut + st;
    out.startTicks = start;
    return true;
}
} // namespace

// A pid of zero or less means the calling process.
tProcessState::tProcessState(int pid, std::string procRoot)
    : pid_(pid > 0 ? pid : static_cast<int>(::getpid())), root_(std::move(procRoot)) {}

bool tProcessState::refresh() {
    const std::string base = root_ + "/" + std::to_string(pid_);
    std::string text;
    int64_t rss = -1;
    if (readSmallFile(base + "/status", text)) {
        // VmRSS is in kB, and strtoll skips the spaces after the label. For example, "VmRSS:
        // 2048 kB" gives 2097152 bytes. rss stays -1 when the line is missing or has no number.
        const size_t p = text.find("VmRSS:");
        if (p != std::string::npos) {
            char* end = nullptr;
            const long long kb = std::strtoll(text.c_str() + p + 6, &end, 10);
            if (end != text.c_str() + p + 6 && kb >= 0) rss = static_cast<int64_t>(kb) * 1024;
        }
    }
    double uptime = 0;
    // The first number in the uptime file is seconds since boot. It stays 0 when the file cannot
    // be read, which later makes every lifetime non-positive.
    if (readSmallFile(root_ + "/uptime", text)) uptime = std::strtod(text.c_str(), nullptr);
    // Falls back to 100 ticks per second when sysconf gives no positive value.
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100);

    std::vector<std::pair<int, TaskStat>> tasks;
    tStringList taskNames;
    // Each numeric entry under task is one thread id. Other names are skipped, and so is a thread
    // whose stat file vanished or did not parse.
    tFileInfo::directoryEntries((base + "/task").c_str(), taskNames);
    for (const tString& name : taskNames) {
        char* end = nullptr;
        const long id = std::strtol(name.c_str(), &end, 10);
        if (end == name.c_str() || *end != '\0' || id <= 0) continue;
        TaskStat ts;
        if (readSmallFile(base + "/task/" + name + "/stat", text) && parseTaskStat(text, ts))
            tasks.emplace_back(static_cast<int>(id), ts);
    }

    // The lock is taken only after all file reading, so readers are not held up by the disk.
    std::lock_guard<std::mutex> l(m_);
    rssBytes_ = rss;
    std::vector<tThreadStat> threads;
    std::map<int, CpuSample> cpu;
    std::set<int> alive;
    for (const auto& [id, ts] : tasks) {
        tThreadStat t;
        t.threadId = id;
        t.name = ts.name;
        t.state = ts.state;
        // Load is CPU seconds over seconds alive. For example, with hz 100, startTicks 1000 (10 s)
        // and uptime 110, life is 100 s; 2500 ticks (25 s) then give 0.25.
        const double life = uptime - static_cast<double>(ts.startTicks) / hz;
        if (life > 0) t.avgLoad = static_cast<float>(static_cast<double>(ts.ticks) / hz / life);
        t.load = t.avgLoad;
        auto prev = lastCpu_.find(id);
        // A previous sample for the same id, a later uptime and ticks that have not gone backwards
        // give the load since the last refresh. For example, 2500 ticks at 110 s and then 2600
        // ticks at 112 s give 1 s / 2 s = 0.5. Otherwise the lifetime figure stays.
        if (prev != lastCpu_.end() && uptime > prev->second.uptime && ts.ticks >= prev->second.ticks)
            t.load = static_cast<float>(static_cast<double>(ts.ticks - prev->second.ticks) / hz /
                                        (uptime - prev->second.uptime));
        // cpu holds only the threads seen now. Swapping it into lastCpu_ also discards the samples
        // of threads that have ended.
        cpu[id] = {ts.ticks, uptime};
        auto lp = loops_.find(id);
        if (lp != loops_.end()) {
            t.loopCount = lp->second.count;
            t.minLoopTimeMs = lp->second.minMs;
            t.maxLoopTimeMs = lp->second.maxMs;
        }
        auto mem = memory_.find(id);
        if (mem != memory_.end()) {
            t.memoryBytes = mem->second;
            t.memoryReported = true;
        }
        alive.insert(id);
        threads.push_back(t);
    }
    // Threads come and go (one per socket connection): forget the ended ones.
    for (auto it = loops_.begin(); it != loops_.end();) it = alive.count(it->first) ? std::next(it) : loops_.erase(it);
    for (auto it = memory_.begin(); it != memory_.end();) it = alive.count(it->first) ? std::next(it) : memory_.erase(it);
    lastCpu_.swap(cpu);
    threads_.swap(threads);
    // True when either the memory figure or at least one thread could be read.
    return rss >= 0 || !threads_.empty();
}

int64_t tProcessState::rss() const {
    std::lock_guard<std::mutex> l(m_);
    return rssBytes_;
}

int tProcessState::threadCount() const {
    std::lock_guard<std::mutex> l(m_);
    return static_cast<int>(threads_.size());
}

// Indexes follow the order of the task directory listing and hold only until the next refresh().
bool tProcessState::getThreadState(unsigned index, tThreadStat& out) const {
    std::lock_guard<std::mutex> l(m_);
    if (index >= threads_.size()) return false;
    out = threads_[index];
    return true;
}

tString tProcessState::getThreadNameById(int threadId) const {
    std::lock_guard<std::mutex> l(m_);
    for (const auto& t : threads_)
        if (t.threadId == threadId) return t.name;
    return tString();
}

// The time is read before locking, so waiting for m_ does not count toward the interval. Minimum
// and maximum are taken over gaps between consecutive calls for the same id, but only once a
// previous call has left lastMs at zero or above. A clock that went backwards is skipped.
void tProcessState::incrementLoopCountOfThread(int threadId) {
    const int64_t now = kt::clock().monotonicMs();
    std::lock_guard<std::mutex> l(m_);
    Loops& lp = loops_[threadId];
    ++lp.count;
    if (lp.lastMs >= 0 && now >= lp.lastMs) {
        const int64_t took = now - lp.lastMs;
        if (static_cast<uint64_t>(took) < lp.minMs) lp.minMs = static_cast<uint64_t>(took);
        // The maximum is clamped to UINT32_MAX before narrowing.
        if (took > static_cast<int64_t>(lp.maxMs)) lp.maxMs = took > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(took);
    }
    lp.lastMs = now;
}

// The latest report replaces the previous one. It is dropped by the next refresh() after the
// thread is gone.
void tProcessState::notifyMemoryConsumption(int threadId, unsigned bytes) {
    std::lock_guard<std::mutex> l(m_);
    memory_[threadId] = bytes;
}

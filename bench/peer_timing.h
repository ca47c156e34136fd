#pragma once
// Side-by-side timing of our code and a peer doing the same work: the two
// run in alternation, round after round, so that the load of a shared
// machine falls on both alike, and each side reports the median of its
// rounds with the spread between its quartiles.  No differences of runs are
// taken.  Time is CPU time (user and system), which waiting for a busy
// machine's cores does not inflate: the calling thread's for work done in
// this process, that of the finished child processes for whole programs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace bench {

struct Spread {
    double median = 0, low = 0, high = 0;  // milliseconds; low/high: first and third quartile
};

inline Spread spreadOf(std::vector<double> ms) {
    Spread s;
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[size_t(q * double(ms.size() - 1) + 0.5)]; };
    s.median = at(0.5);
    s.low = at(0.25);
    s.high = at(0.75);
    return s;
}

// ThisProcess: every thread of this process, for a peer that works on
// threads of its own.
enum class Measure { ThisThread, ThisProcess, ChildProcesses };

inline double cpuMs(Measure m) {
    if (m != Measure::ChildProcesses) {
        timespec t{};
        clock_gettime(m == Measure::ThisThread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

inline double timeMs(const std::function<bool()>& work, Measure m, bool* ok) {
    const double t0 = cpuMs(m);
    if (!work()) *ok = false;
    return cpuMs(m) - t0;
}

struct Comparison {
    std::string work, peer, note;
    Spread ours, theirs;
    bool ok = true;
    double oursFirst = 0, theirsFirst = 0;  // the first (cold) call of each side
};

// One first (cold) round each, then rounds alternating ours and the peer's.
inline Comparison compare(const std::string& work, const std::string& peer, int rounds,
                          const std::function<bool()>& ours, const std::function<bool()>& theirs,
                          const std::string& note = std::string(), Measure m = Measure::ThisThread) {
    Comparison c{work, peer, note, {}, {}, true};
    c.oursFirst = timeMs(ours, m, &c.ok);
    c.theirsFirst = timeMs(theirs, m, &c.ok);
    std::vector<double> a, b;
    for (int i = 0; i < rounds && c.ok; ++i) {
        a.push_back(timeMs(ours, m, &c.ok));
        b.push_back(timeMs(theirs, m, &c.ok));
    }
    c.ours = spreadOf(a);
    c.theirs = spreadOf(b);
    return c;
}

// The Markdown table of the comparisons: ratio = our median over the peer's.
inline void printTable(std::FILE* out, const std::vector<Comparison>& rows) {
    std::fprintf(out, "| work | peer | ours, CPU ms (median, quartiles) | peer, CPU ms (median, quartiles) | ours / peer "
                      "| first call, CPU ms: ours / peer | note |\n");
    std::fprintf(out, "|---|---|---|---|---|---|---|\n");
    for (const Comparison& c : rows) {
        if (!c.ok) {
            std::fprintf(out, "| %s | %s | failed | failed | - | - | %s |\n", c.work.c_str(), c.peer.c_str(),
                         c.note.c_str());
            continue;
        }
        std::fprintf(out, "| %s | %s | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | %.2f | %.2f / %.2f | %s |\n",
                     c.work.c_str(), c.peer.c_str(), c.ours.median, c.ours.low, c.ours.high, c.theirs.median,
                     c.theirs.low, c.theirs.high, c.theirs.median > 0 ? c.ours.median / c.theirs.median : 0.0,
                     c.oursFirst, c.theirsFirst, c.note.c_str());
    }
}

} // namespace bench

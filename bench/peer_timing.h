#pragma once
// Side-by-side timing of our code and a peer doing the same work: the two
// run in alternation, round after round, so that the load of a shared
// machine falls on both alike, and each side reports the median of its
// rounds with the spread between its quartiles.  The ratio is taken round
// by round (ours over the peer's of the same round) and reported as the
// median and quartiles of those ratios.  Time is CPU time (user and
// system), which waiting for a busy machine's cores does not inflate: the
// calling thread's for work done in this process, that of the finished
// child processes for whole programs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace bench {

struct Spread {
    double median = 0, low = 0, high = 0;  // low/high: first and third quartile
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
    Spread ours, theirs, ratio;
    bool ok = true;
    double oursFirst = 0, theirsFirst = 0;  // the first (cold) call of each side; ours runs first
    double oursRssMb = -1, theirsRssMb = -1;  // peak resident set of one run of each side, when measured
};

// One first (cold) round each, ours first, then rounds alternating ours and
// the peer's.
inline Comparison compare(const std::string& work, const std::string& peer, int rounds,
                          const std::function<bool()>& ours, const std::function<bool()>& theirs,
                          const std::string& note = std::string(), Measure m = Measure::ThisThread) {
    Comparison c;
    c.work = work;
    c.peer = peer;
    c.note = note;
    c.oursFirst = timeMs(ours, m, &c.ok);
    c.theirsFirst = timeMs(theirs, m, &c.ok);
    std::vector<double> a, b, r;
    for (int i = 0; i < rounds && c.ok; ++i) {
        a.push_back(timeMs(ours, m, &c.ok));
        b.push_back(timeMs(theirs, m, &c.ok));
        if (b.back() > 0) r.push_back(a.back() / b.back());
    }
    c.ours = spreadOf(a);
    c.theirs = spreadOf(b);
    c.ratio = spreadOf(r);
    return c;
}

// The median ratios of an earlier table of this form, by "work | peer".
inline std::map<std::string, double> ratiosOfTable(const std::string& path) {
    std::map<std::string, double> ratios;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream s(line.substr(1));
        std::string cell;
        while (std::getline(s, cell, '|')) cells.push_back(cell);
        // work, peer, ours, peer's, ratio, ...
        if (cells.size() < 5) continue;
        char* end = nullptr;
        const double ratio = std::strtod(cells[4].c_str(), &end);
        if (end != cells[4].c_str() && ratio > 0) ratios[cells[0] + "|" + cells[1]] = ratio;
    }
    return ratios;
}

// The Markdown table of the comparisons: ratio = ours over the peer's, the
// median of the rounds' ratios with their quartiles.  With the ratios of an
// earlier run (OVRA_BENCH_PREVIOUS names its table), each row shows that
// run's ratio and says when the two differ by more than 15%.
inline void printTable(std::FILE* out, const std::vector<Comparison>& rows) {
    const char* previousPath = std::getenv("OVRA_BENCH_PREVIOUS");
    const std::map<std::string, double> previous =
        previousPath ? ratiosOfTable(previousPath) : std::map<std::string, double>();
    std::fprintf(out, "| work | peer | ours, CPU ms (median, quartiles) | peer, CPU ms (median, quartiles) "
                      "| ours / peer (median, quartiles of the rounds' ratios) | earlier run's ratio "
                      "| first (cold) call, CPU ms: ours / peer (ours ran first) | note |\n");
    std::fprintf(out, "|---|---|---|---|---|---|---|---|\n");
    for (const Comparison& c : rows) {
        std::string note = c.note;
        if (c.oursRssMb > 0 && c.theirsRssMb > 0) {
            char rss[96];
            std::snprintf(rss, sizeof rss, "peak RSS: ours %.1f MiB, peer %.1f MiB", c.oursRssMb, c.theirsRssMb);
            note = note.empty() ? rss : note + "; " + rss;
        }
        if (!c.ok) {
            std::fprintf(out, "| %s | %s | failed | failed | - | - | - | %s |\n", c.work.c_str(), c.peer.c_str(),
                         note.c_str());
            continue;
        }
        char earlier[96] = "no earlier run";
        const auto it = previous.find(" " + c.work + " | " + c.peer + " ");
        if (it != previous.end()) {
            const double moved = c.ratio.median / it->second - 1;
            std::snprintf(earlier, sizeof earlier, "%.2f (%+.0f%%)%s", it->second, 100 * moved,
                          std::fabs(moved) > 0.15 ? " **moved more than 15%**" : "");
        }
        std::fprintf(out, "| %s | %s | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | %s | %.2f / %.2f | %s |\n",
                     c.work.c_str(), c.peer.c_str(), c.ours.median, c.ours.low, c.ours.high, c.theirs.median,
                     c.theirs.low, c.theirs.high, c.ratio.median, c.ratio.low, c.ratio.high, earlier, c.oursFirst,
                     c.theirsFirst, note.c_str());
    }
}

} // namespace bench

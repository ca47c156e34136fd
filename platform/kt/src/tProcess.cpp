/*
 * Runs external programs through a replaceable CommandRunner held in an atomic pointer. RealRunner
 * spawns real processes; RecordingRunner only records each argv and hands back canned results;
 * setCommandRunner switches between them. run() starts a program with its stdout and stderr on one
 * pipe, reads until end of file or a deadline, then reaps it and folds its wait status into one
 * number. start() launches a program through a double fork and does not wait for it. runShellLine
 * and the tProcess wrappers send shell lines to whichever runner is current, and tLog passes
 * formatted text to a registered function.
 */
#include "kt/tProcess.h"

#include "kt/clock.h"
#include "kt/log.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>

extern char** environ;

namespace kt {
namespace {

// Monotonic milliseconds taken straight from steady_clock, so the run() deadline follows real
// elapsed time.
int64_t realMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The pointers borrow the strings' buffers, so argv must outlive the returned vector and stay
// unmodified; the trailing nullptr ends the list as exec and posix_spawn require.
std::vector<char*> toArgv(const std::vector<std::string>& argv) {
    std::vector<char*> v;
    for (const auto& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

// stat follows symbolic links, so a link to an executable regular file passes; directories fail
// the S_ISREG test even when they carry the execute bit.
bool isExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Whether the program can be started: a name with a slash as given, a bare
// name along PATH (as posix_spawnp and execvp search it).  Checked before
// starting, so a missing program is reported the same way however the C
// library starts processes: where the start is a plain fork (vfork emulated
// by a fork, as under qemu-user), a failed exec shows only as exit status 127.
bool canStart(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return isExecutableFile(program);
    const char* path = std::getenv("PATH");
    // An unset or empty PATH falls back to searching /bin, then /usr/bin.
    std::string dirs = path && *path ? path : "/bin:/usr/bin";
    size_t from = 0;
    // The <= lets a trailing colon yield one last empty entry. Empty entries stand for the current
    // directory, so "/bin:" tests "/bin/prog" and then "./prog".
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        std::string dir = dirs.substr(from, to - from);
        if (isExecutableFile((dir.empty() ? std::string(".") : dir) + "/" + program)) return true;
        from = to + 1;
    }
    return false;
}

class RealRunner : public CommandRunner {
public:
    // On any failure to start, the default-constructed CommandResult is returned unchanged.
    CommandResult run(const std::vector<std::string>& argv, int timeoutMs) override {
        CommandResult r;
        if (argv.empty()) return r;
        if (!canStart(argv[0])) {
            logf("process: cannot start %s: not found or not executable", argv[0].c_str());
            return r;
        }
        // Both ends carry O_CLOEXEC, and the dup2 copies on descriptors 1 and 2 do not, so the
        // child keeps only those copies. End of file then arrives once the child and anything it
        // started have closed their output.
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return r;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
        // Stdin is /dev/null, so the child cannot wait on the caller's input.
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_t at;
        posix_spawnattr_init(&at);
        // A process group of 0 makes the child the leader of a new group whose id is its pid, so a
        // timeout can kill the shell and everything it started with kill(-pid).
        posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&at, 0);
        auto args = toArgv(argv);
        pid_t pid = -1;
        int err = posix_spawnp(&pid, args[0], &fa, &at, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&at);
        ::close(fds[1]);
        if (err != 0) {
            ::close(fds[0]);
            logf("process: cannot start %s: %s", argv[0].c_str(), std::strerror(err));
            return r;
        }
        // A negative timeout means no deadline, and poll then gets -1.
        int64_t deadline = timeoutMs < 0 ? -1 : realMs() + timeoutMs;
        bool timedOut = false;
        char buf[4096];
        while (true) {
            int wait = -1;
            if (deadline >= 0) {
                int64_t left = deadline - realMs();
                // The time left is recomputed on each pass, so many small reads cannot stretch the
                // total past timeoutMs.
                if (left <= 0) { timedOut = true; break; }
                wait = static_cast<int>(left);
            }
            pollfd p{fds[0], POLLIN, 0};
            int n = ::poll(&p, 1, wait);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) { timedOut = true; break; }
            ssize_t got = ::read(fds[0], buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            // A result of 0 is end of file. Any read error other than EINTR also ends the loop.
            if (got <= 0) break;
            // Output is capped near 16 MiB (16 << 20 bytes). The last chunk can pass the cap by up
            // to 4096 bytes. Beyond the cap the pipe is still drained, so the child never blocks
            // on a full pipe.
            if (r.output.size() < (16u << 20)) r.output.append(buf, static_cast<size_t>(got));
        }
        ::close(fds[0]);
        if (timedOut) ::kill(-pid, SIGKILL);
        int st = 0;
        // Retrying on EINTR makes sure the child is reaped.
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
        // A timeout gives -2, a normal exit gives its exit code, and a signal gives 128 plus the
        // signal number. For example, a child killed by SIGTERM (15) gives 143.
        if (timedOut) r.status = -2;
        else if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
        else r.status = 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
        return r;
    }

    bool start(const std::vector<std::string>& argv) override { return start(argv, std::string()); }

    bool start(const std::vector<std::string>& argv, const std::string& outputPath) override {
        if (argv.empty()) return false;
        if (!canStart(argv[0])) {
            logf("process: cannot start %s: not found or not executable", argv[0].c_str());
            return false;
        }
        // A double fork keeps no zombie behind without a reaper.
        pid_t pid = ::fork();
        if (pid < 0) return false;
        // Intermediate child: setsid leaves the caller's session, and the process exits right
        // after the inner fork. That orphans the grandchild, so it is reparented and reaped
        // elsewhere.
        if (pid == 0) {
            ::setsid();
            pid_t inner = ::fork();
            if (inner == 0) {
                // All three standard descriptors go to /dev/null first. When outputPath is given,
                // descriptors 1 and 2 are then pointed at that file, opened for append and created
                // with mode 0600 if missing.
                int null = ::open("/dev/null", O_RDWR);
                if (null >= 0) { ::dup2(null, 0); ::dup2(null, 1); ::dup2(null, 2); }
                if (!outputPath.empty()) {
                    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
                    // start() waits only for the intermediate process, so this exit 126, or 127
                    // after a failed exec, never reaches its result.
                    if (out < 0) ::_exit(126);
                    ::dup2(out, 1);
                    ::dup2(out, 2);
                }
                auto args = toArgv(argv);
                ::execvp(args[0], args.data());
                ::_exit(127);
            }
            ::_exit(inner < 0 ? 1 : 0);
        }
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
        // True when the intermediate process exited 0, which means the inner fork succeeded.
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }
};

RealRunner realRunner;
std::atomic<CommandRunner*> currentRunner{&realRunner};

} // namespace

CommandRunner& commandRunner() { return *currentRunner.load(); }
// A null pointer restores the real runner. The pointer is stored without ownership, so an
// installed runner must stay alive until it is replaced.
void setCommandRunner(CommandRunner* r) { currentRunner.store(r ? r : &realRunner); }

CommandResult runShellLine(const std::string& line, int timeoutMs) {
    return commandRunner().run({"/bin/sh", "-c", line}, timeoutMs);
}

// Each call is recorded, even an empty argv. The answer is looked up by exact argv[0], and the
// timeout is ignored. A program with no answer gets status 0 and default output.
CommandResult RecordingRunner::run(const std::vector<std::string>& argv, int) {
    std::lock_guard<std::mutex> l(m_);
    calls_.push_back(argv);
    if (!argv.empty()) {
        auto it = answers_.find(argv[0]);
        if (it != answers_.end()) return it->second;
    }
    CommandResult ok;
    ok.status = 0;
    return ok;
}

bool RecordingRunner::start(const std::vector<std::string>& argv) {
    std::lock_guard<std::mutex> l(m_);
    calls_.push_back(argv);
    return true;
}

// The output path is recorded as two extra arguments, ">>" and the path, so a check can see where
// output would have gone. Locking happens in the overload called here.
bool RecordingRunner::start(const std::vector<std::string>& argv, const std::string& outputPath) {
    std::vector<std::string> call = argv;
    call.push_back(">>");
    call.push_back(outputPath);
    return start(call);
}

// A later answer for the same program replaces the earlier one.
void RecordingRunner::answer(const std::string& program, CommandResult result) {
    std::lock_guard<std::mutex> l(m_);
    answers_[program] = std::move(result);
}

// Returns a copy, so the caller can inspect it without holding m_.
std::vector<std::vector<std::string>> RecordingRunner::calls() const {
    std::lock_guard<std::mutex> l(m_);
    return calls_;
}

void RecordingRunner::clearCalls() {
    std::lock_guard<std::mutex> l(m_);
    calls_.clear();
}

} // namespace kt

// The trailing int argument is unused. The status comes from runShellLine, so -2 means the timeout
// expired.
tString tProcess::command_(const char* command, int timeoutMs, int& status, int) {
    kt::CommandResult r = kt::runShellLine(command, timeoutMs);
    status = r.status;
    return r.output;
}

bool tProcess::commandWithoutResponse(const char* command) {
    return kt::commandRunner().start({"/bin/sh", "-c", command});
}

// Messages longer than 1023 characters are truncated by vsnprintf. Without a registered function,
// nothing happens.
void tLog::log(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (fn_) fn_(parent_, buf);
}

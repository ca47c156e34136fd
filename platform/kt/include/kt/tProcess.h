#pragma once
// Outside programs.  Every program the system starts goes through one
// CommandRunner: fixed programs get an argument vector, and a shell line is
// used only where running a shell line is the job.  Tests install a
// RecordingRunner instead of starting anything.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kt/tString.h"

namespace kt {

struct CommandResult {
    int status = -1;          // exit status; -1 when it could not start, -2 on time-out
    std::string output;       // standard output and standard error
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs argv[0] (looked up in PATH) with the arguments; waits at most
    // timeoutMs (killing the program after that); timeoutMs < 0 waits for ever.
    virtual CommandResult run(const std::vector<std::string>& argv, int timeoutMs) = 0;
    // Starts the program and does not wait for it.
    virtual bool start(const std::vector<std::string>& argv) = 0;
    // The same, its standard output and error appended to the file
    // outputPath (created with mode 0600 when missing).
    virtual bool start(const std::vector<std::string>& argv, const std::string& outputPath) = 0;
};

CommandRunner& commandRunner();
void setCommandRunner(CommandRunner* r);  // nullptr restores the real runner

// Runs a shell line: the job of the few callers whose input is a command.
CommandResult runShellLine(const std::string& line, int timeoutMs);

class RecordingRunner : public CommandRunner {
public:
    CommandResult run(const std::vector<std::string>& argv, int timeoutMs) override;
    bool start(const std::vector<std::string>& argv) override;
    // Recorded as argv followed by ">>" and the output file.
    bool start(const std::vector<std::string>& argv, const std::string& outputPath) override;
    // The answer for a program name (argv[0]); unknown programs get status 0, no output.
    void answer(const std::string& program, CommandResult result);
    std::vector<std::vector<std::string>> calls() const;
    void clearCalls();
private:
    mutable std::mutex m_;
    std::vector<std::vector<std::string>> calls_;
    std::map<std::string, CommandResult> answers_;
};

class ScopedRecordingRunner {
public:
    ScopedRecordingRunner() { setCommandRunner(&runner_); }
    ~ScopedRecordingRunner() { setCommandRunner(nullptr); }
    RecordingRunner* operator->() { return &runner_; }
    RecordingRunner& operator*() { return runner_; }
private:
    RecordingRunner runner_;
};

} // namespace kt

class tProcess {
public:
    // Output of a shell line, waiting at most timeoutMs; status gets the
    // exit status (-1 not started, -2 time-out).
    static tString command_(const char* command, int timeoutMs, int& status, int flag = 0);
    static bool commandWithoutResponse(const char* command);
};

// A small logger that hands each formatted line to a function of its owner.
class tLog {
public:
    using LineFunction = void (*)(void* parent, const char* line);
    tLog(void* parent, LineFunction fn) : parent_(parent), fn_(fn) {}
    void log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
private:
    void* parent_;
    LineFunction fn_;
};

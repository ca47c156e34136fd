#pragma once
// The device program as a child process of a test: started with its own
// arguments and environment, its standard output and error collected in a
// file, stopped by a signal, its end awaited with a limit.
#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

class OvraProcess {
public:
    // Starts the program built beside the tests (another than ovra when
    // program names one); outputFile collects its standard output and
    // standard error.  environment entries ("NAME=value") are added to the
    // test's own, replacing one of the same name.
    OvraProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                std::string outputFile, const std::string& program = "ovra");
    // A program still running is killed and reaped.
    ~OvraProcess();
    OvraProcess(const OvraProcess&) = delete;
    OvraProcess& operator=(const OvraProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::string output() const;
    // Waits until the output holds text; false after timeoutMs (scaled for
    // the machine, testsupport::scaledMs).
    bool waitForOutput(const std::string& text, int timeoutMs) const;
    void signal(int sig) const;
    // Waits for the end; the wait status, or -1 after timeoutMs (scaled),
    // when the output also gets the stacks of the program's threads.
    int waitForExit(int timeoutMs);

private:
    // Appends the running program's thread stacks to the output.
    void appendThreadStacks() const;

    pid_t pid_ = -1;
    std::string outputFile_;
};

} // namespace e2e

#include "ovra_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testsupport/time_scale.h"

extern char** environ;

namespace e2e {

OvraProcess::OvraProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                         std::string outputFile, const std::string& programName)
    : outputFile_(std::move(outputFile)) {
    const std::string program = std::string(OVRA_BINARY_DIR) + "/bin/" + programName;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // A name the test gives replaces the inherited entry: the first of
    // two would win.
    auto named = [&environment](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& e : environment)
            if (e.rfind(name, 0) == 0) return true;
        return false;
    };
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (!named(*e)) envText.emplace_back(*e);
    envText.insert(envText.end(), environment.begin(), environment.end());
    // The web server takes a free port unless the test names one: tests run
    // side by side, and as root they would otherwise take port 80.
    bool portNamed = false;
    for (const std::string& e : environment) portNamed = portNamed || e.rfind("OVRA_WEB_PORTS=", 0) == 0;
    if (!portNamed) envText.emplace_back("OVRA_WEB_PORTS=0");
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // The file is emptied here, not in the child: under qemu-user the spawn
    // returns before the child has run its file actions, and a wait for a
    // line would find the previous run's output.
    const int out = open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        pid_ = -1;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out);
}

OvraProcess::~OvraProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
}

std::string OvraProcess::output() const {
    std::ifstream in(outputFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool OvraProcess::waitForOutput(const std::string& text, int timeoutMs) const {
    return testsupport::waitUntil([&] { return output().find(text) != std::string::npos; }, timeoutMs, 50);
}

void OvraProcess::signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
}

int OvraProcess::waitForExit(int timeoutMs) {
    int result = -1;
    testsupport::waitUntil(
        [&] {
            if (pid_ <= 0) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
            pid_ = -1;
            result = status;
            return true;
        },
        timeoutMs, 50);
    if (pid_ > 0) appendThreadStacks();
    return result;
}

void OvraProcess::appendThreadStacks() const {
    // A program that does not end when told to is stuck somewhere: its
    // threads' stacks, taken by gdb when the machine has it, go into the
    // output the failing test prints.
    const char* gdb = "/usr/bin/gdb";
    if (access(gdb, X_OK) != 0) return;
    const std::string pid = std::to_string(pid_);
    const char* argv[] = {gdb, "-p", pid.c_str(), "-batch", "-nx", "-ex", "thread apply all bt", nullptr};
    const int out = open(outputFile_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out < 0) return;
    const char heading[] = "\n---- the program did not end: its threads ----\n";
    (void)!write(out, heading, sizeof heading - 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
    pid_t child = -1;
    if (posix_spawn(&child, gdb, &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out);
}

} // namespace e2e

#include "ovra_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

OvraProcess::OvraProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                         std::string outputFile)
    : outputFile_(std::move(outputFile)) {
    const std::string program = std::string(OVRA_BINARY_DIR) + "/bin/ovra";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (output().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return output().find(text) != std::string::npos;
}

void OvraProcess::signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
}

int OvraProcess::waitForExit(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

} // namespace e2e

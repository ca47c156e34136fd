#include "controller/system_hooks.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "core/pk_sys.h"
#include "kt/tProcess.h"

namespace ovra {
namespace {

class tRealSystem : public tSystemHooks {
public:
    void reboot() override { kt::commandRunner().run({"reboot"}, -1); }
    void shutdown() override { kt::commandRunner().run({"shutdown", "-h", "now"}, -1); }
    // Only values from 0 to 0xffffffff are passed on, so the cast to unsigned cannot wrap.
    // Anything outside that range returns false without touching the clock.
    bool setClock(int64_t seconds) override {
        return seconds >= 0 && seconds <= 0xffffffffLL && pk_sys::setSysTime(static_cast<unsigned>(seconds));
    }
    bool setCpuSpeed(bool high) override { return (high ? pk_sys::setHighSpeed() : pk_sys::setLowSpeed()) == 0; }
    bool setEthernet(bool up) override {
        return kt::commandRunner().run({"ifconfig", "eth0", up ? "up" : "down"}, 10000).status == 0;
    }
    void restartNetworking() override { kt::commandRunner().start({"/etc/init.d/networking", "restart"}); }
    void restartOwnProcess() override { ::kill(::getpid(), SIGKILL); }
    // No destructors: other threads still run.
    void exitProcess(int status) override { ::_exit(status); }
};

tRealSystem realSystem;
std::atomic<tSystemHooks*> installed{nullptr};

} // namespace

// Routes host actions (reboot, shutdown, clock, CPU speed, Ethernet, networking restart,
// self-kill, exit) through a replaceable tSystemHooks. systemHooks returns the object installed by
// setSystemHooks, or the built-in tRealSystem, which runs system commands and pk_sys calls, when
// none is installed. Passing nullptr to setSystemHooks reverts to the built-in one. Only the
// pointer is stored, atomically, so the installed object is not owned here.
tSystemHooks& systemHooks() {
    tSystemHooks* hooks = installed.load();
    return hooks ? *hooks : realSystem;
}

void setSystemHooks(tSystemHooks* hooks) { installed.store(hooks); }

} // namespace ovra

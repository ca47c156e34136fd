#pragma once
// The actions of ovra that reach beyond the program: rebooting the board,
// powering it down, setting the system clock, the processor's speed and the
// wired Ethernet, restarting the networking and restarting the program.
// They go through one replaceable object, so that a test or a run on the
// simulated board records them instead of doing them to the host.
#include <cstdint>

namespace ovra {

class tSystemHooks {
public:
    virtual ~tSystemHooks() = default;
    virtual void reboot() = 0;
    // Powers the board down ("shutdown -h now").
    virtual void shutdown() = 0;
    // Sets the system clock (seconds since 1970); true on success.
    virtual bool setClock(int64_t seconds) = 0;
    // The processor's clock: full speed or the power-saving speed; true on
    // success.
    virtual bool setCpuSpeed(bool high) = 0;
    // Switches the wired Ethernet interface up or down; true on success.
    virtual bool setEthernet(bool up) = 0;
    // Restarts the system's networking, which brings up the interfaces
    // file's stanzas as they now stand; does not wait for it.
    virtual void restartNetworking() = 0;
    // Ends this process by its own id, so that the outside supervisor
    // starts it again; never by program name, which would end every
    // instance on the machine.
    virtual void restartOwnProcess() = 0;
    // Ends this process at once with status (its low byte to the parent),
    // after the caller saved what must survive.
    virtual void exitProcess(int status) = 0;
};

// The hooks in force: the real system unless replaced.  Never null.
tSystemHooks& systemHooks();
// Installs hooks (null restores the real system).  The caller keeps
// ownership and restores before destroying them.
void setSystemHooks(tSystemHooks* hooks);

} // namespace ovra

// The OpenVPN tunnels: configuration files, start, and the supervision
// every fifth pass.  A tunnel is known in the process list by the program
// openvpn run with its own configuration path, and is stopped by its own
// process id.
#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "mobile/mobile_link.h"
#include "mobile/openvpn_file.h"
#include "mobile/pk_mobileControl.h"

namespace {

// Operations of the openVpn callback. GET fills the tunnel at an index and returns false past the
// last one, which ends each loop over the tunnels.
enum { OVPN_GET = 0, OVPN_COUNT_FAILURE = 1, OVPN_RESET = 2, OVPN_CLEAR_STATE = 3 };
// A failed tunnel is restarted only once its error count exceeds this value; up to it, the failure
// is only counted.
constexpr unsigned kRestartAfter = 6;
constexpr size_t kMaxOvpnFile = 256 * 1024;

// Each tunnel has its own path: id 3 gives openvpn_3.conf in the work directory. The supervision
// knows the tunnel's process by this argument.
tString configPath(const tString& workDir, int id) { return workDir + "openvpn_" + tString::fromInt(id) + ".conf"; }
tString interfaceName(const tOpenVpn& t) { return (t.tun ? "tun" : "tap") + tString::fromInt(t.id); }

void killProcess(int pid) { kt::commandRunner().run({"kill", tString::fromInt(pid)}, 2000); }

} // namespace

// Returns the written path, or empty when the tunnel is disabled, its file is refused or the write
// fails. For a single file whose name is unsafe or that does not exist, the path is returned
// unwritten, so the start goes on only if a file already exists at that path.
tString tMobileLink::createOpenVpnConfigFile(const tOpenVpn& tunnel) {
    dfi_ovra_log("ovpn: ovpn config # %i", tunnel.id);
    if (!tunnel.enabled) return tString();
    const tString path = configPath(mc_.workDir(), tunnel.id);
    tString text, why;
    if (tunnel.singleFile) {
        const tString source = mc_.workDir() + tunnel.ovpnFile;
        if (!kt::isSafeRelativePath(tunnel.ovpnFile) || !tFileInfo::exists(source.c_str())) {
            dfi_ovra_log("ovpn: error, ovpn file does not exist ('%s')", tunnel.ovpnFile.c_str());
            return path;
        }
        tString file;
        if (!file.loadFromFile(source.c_str(), kMaxOvpnFile) || !mobile::singleOpenVpnText(file, tunnel.id, &text, &why)) {
            dfi_ovra_log("ovpn: error, ovpn file refused ('%s'): %s", tunnel.ovpnFile.c_str(), why.c_str());
            return tString();
        }
    } else if (!mobile::generatedOpenVpnText(tunnel, mc_.workDir(), &text, &why)) {
        dfi_ovra_log("ovpn: error, connection %i not configured: %s", tunnel.id, why.c_str());
        return tString();
    }
    // Mode 0600 keeps the file to its owner, and the atomic write leaves no half-written file at
    // the path.
    if (!tFile::writeFileAtomic(path.c_str(), text.data(), text.size(), 0600)) {
        dfi_ovra_log("ovpn: writing %s failed", path.c_str());
        return tString();
    }
    return path;
}

bool tMobileLink::startOpenVpnConnection(unsigned index, const tOpenVpn& tunnel) {
    if (!tunnel.enabled) return false;
    const tString path = createOpenVpnConfigFile(tunnel);
    const auto& openVpn = mc_.callbacks().openVpn;
    if (path.empty() || !tFileInfo::exists(path.c_str()) || !openVpn) return false;
    dfi_ovra_log("ovpn: config file ready (%i)", tunnel.id);
    // The tunnel's failure state is reset before the process starts, so the count begins anew.
    openVpn(OVPN_RESET, index, nullptr);
    kt::commandRunner().start({"openvpn", path});
    dfi_ovra_log("ovpn: started open vpn connection %i (command: openvpn %s)", tunnel.id, path.c_str());
    return true;
}

// Ends the ping check and counts a failure for every tunnel the callback lists.
void tMobileLink::linkStopped() {
    if (pingState_ == PING_ACTIVE)
        dfi_ovra_log("umts: deactivate ping check");
    else if (pingState_ != PING_OFF)
        dfi_ovra_log("umts: invalid ping check state transition");
    pingState_ = PING_OFF;
    const auto& openVpn = mc_.callbacks().openVpn;
    if (!openVpn) return;
    tOpenVpn t;
    for (unsigned i = 0; openVpn(OVPN_GET, i, &t); ++i) openVpn(OVPN_COUNT_FAILURE, i, nullptr);
}

// Runs every fifth pass. It takes a snapshot of the tunnels and clears their state, then matches
// each openvpn process in the ps list to a tunnel and kills processes no tunnel claims. Finally it
// resets, counts or restarts each enabled tunnel.
void tMobileLink::checkOpenVpn() {
    const auto& openVpn = mc_.callbacks().openVpn;
    const auto& setState = mc_.callbacks().openVpn_setState;
    if (!openVpn || !setState) return;
    std::vector<tOpenVpn> tunnels;
    tOpenVpn t;
    for (unsigned i = 0; openVpn(OVPN_GET, i, &t); ++i) {
        tunnels.push_back(t);
        openVpn(OVPN_CLEAR_STATE, i, nullptr);
        tunnels.back().processRunning = tunnels.back().interfacePresent = false;
        tunnels.back().process = -1;
    }
    tstPkGeneralMethods* m = mc_.methods();
    tStringList lines;
    lines.separateString(kt::commandRunner().run({"ps", "ax", "-e", "-o", "pid,command"}, 5000).output, "\n");
    for (const tString& line : lines) {
        const mobile::tProcessLine p = mobile::parseProcessLine(line);
        if (!p.openvpn) continue;
        bool claimed = false;
        // A process belongs to the first enabled tunnel whose config path is among its arguments.
        // That tunnel then reports the process and its interface through setState.
        for (unsigned i = 0; i < tunnels.size() && !claimed; ++i) {
            tOpenVpn& tunnel = tunnels[i];
            if (!tunnel.enabled) continue;
            const tString path = configPath(mc_.workDir(), tunnel.id);
            for (const tString& arg : p.args) claimed = claimed || arg == path;
            if (!claimed) continue;
            tunnel.processRunning = true;
            tunnel.interfacePresent = m && m->networkInterfacePresent && m->networkInterfacePresent(interfaceName(tunnel));
            tunnel.process = p.pid;
            setState(i, true, tunnel.interfacePresent, p.pid);
        }
        if (claimed) continue;
        dfi_ovra_log("ovpn: found unassigned ovpn process: %s (pd: %i), kill it", line.c_str(), p.pid);
        killProcess(p.pid);
    }
    for (unsigned i = 0; i < tunnels.size(); ++i) {
        const tOpenVpn& tunnel = tunnels[i];
        if (!tunnel.enabled) continue;
        const tString iface = interfaceName(tunnel);
        // A tunnel is healthy when both its process and its interface are there.
        if (tunnel.processRunning && tunnel.interfacePresent) {
            openVpn(OVPN_RESET, i, nullptr);
            continue;
        }
        // The error count used here is the one read at the start of this check.
        if (tunnel.errorCount <= kRestartAfter) {
            openVpn(OVPN_COUNT_FAILURE, i, nullptr);
            if (!tunnel.processRunning) dfi_ovra_log("ovpn: no process for ovpn connection present (%s)", iface.c_str());
            if (!tunnel.interfacePresent) dfi_ovra_log("ovpn: no interface for ovpn connection present (%s)", iface.c_str());
            continue;
        }
        // A process without an interface is killed before the restart, and the restart waits 100
        // ms for it.
        if (tunnel.processRunning && tunnel.process > 0) {
            dfi_ovra_log("ovpn: no interface for ovpn connection present, but process is running: (%s)", iface.c_str());
            killProcess(tunnel.process);
        }
        dfi_ovra_log("ovpn: problem with ovpn connection %i (process: %i, interface present: %s), restart", tunnel.id,
                     tunnel.process, tunnel.interfacePresent ? "true" : "false");
        tTime::sleep(100);
        startOpenVpnConnection(i, tunnel);
    }
}

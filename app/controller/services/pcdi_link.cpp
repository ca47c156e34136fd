// The customer device interface as the controller holds it.
#include "controller/pk_proxy.h"
#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "facade.h"
#include "kt/tBlob.h"
#include "pcdi/pk_customerDeviceInterface.h"

void pk_proxy::pcdi_init() {
    tPcdiParam pcdi;
    pcdi_getCfg(&pcdi);
    tBasicConfig basic;
    // Wanted only when the basic configuration could be read and both its pcdiEna flag and the
    // interface's userEnabled flag are set.
    const bool wanted = getBasicConfig(&basic) && basic.pcdiEna && pcdi.userEnabled;
    dfi_ovra_log("prxy: init pcdi");
    tLockGuard guard(customerInterface_.lock, "pcdi_init");
    // Under the lock the object is created only when wanted and absent, and destroyed only when
    // unwanted and present, so calling this again with unchanged settings does nothing.
    if (wanted && !customerInterface_.object) {
        tPcdiCalls calls;
        calls.fileRemove = &pk_proxy::fileRemove;
        calls.removeTts = &pk_proxy::removeTts;
        calls.log = &pk_proxy::pcdi_log;
        calls.includePart = &pk_proxy::pcdi_includeImageToAnotherinFb_byBlob;
        calls.setTime = &pk_proxy::time_setFromExternalSource;
        calls.epdcState = &pk_proxy::epdcState;
        calls.vpnFiles = &pk_proxy::pcdi_vpnFiles;
        // The calls table gives the interface proxy entry points for file removal, speech removal,
        // logging, image parts, time setting, EPDC state and VPN files.
        customerInterface_.object = std::make_unique<pk_customerDeviceInterface>(s_sWorkDirectory, calls, &methods_);
        dfi_ovra_log("prxy: start pcdi");
        customerInterface_.object->start();
    } else if (!wanted && customerInterface_.object) {
        dfi_ovra_log("prxy: delete pcdi");
        customerInterface_.object.reset();
    }
}

bool pk_proxy::pcdi_connected() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    tCriticalSection& lock = proxy->customerInterface_.lock;
    // A busy lock is logged with its holder's tag and then waited for, so the call blocks rather
    // than answering false.
    if (!lock.tryEnter("pcdi_connected")) {
        dfi_ovra_log("prxy: crtSctn pcdi allready locked (source: %s)", lock.holderTag().c_str());
        lock.enter("pcdi_connected");
    }
    const pk_customerDeviceInterface* pcdi = proxy->customerInterface_.get();
    // False when the saved proxy is null or no interface object exists.
    const bool connected = pcdi && pcdi->connected();
    lock.leave();
    return connected;
}

void pk_proxy::pcdi_pause(bool on) {
    reachVoid(&pk_proxy::customerInterface_, [on](pk_customerDeviceInterface& p) { p.pause(on); });
}

void pk_proxy::pcdi_log(const tString& text) { dfi_ovra_log("pcdi: %s", text.c_str()); }

bool pk_proxy::pcdi_includeImageToAnotherinFb_byBlob(tString& reference, const tString& partName, tBlob& blob, int x,
                                                     int y, bool clearOverlay) {
    // Coordinates are checked before the narrowing to uint16_t, so an x of 70000 or -1 is refused
    // instead of wrapping.
    if (x < 0 || y < 0 || x > 0xffff || y > 0xffff) return false;
    tPcdiParam pcdi;
    pcdi_getCfg(&pcdi);
    return includeImageToAnotherinFb_byBlob(reference, partName, &blob, static_cast<uint16_t>(x),
                                            static_cast<uint16_t>(y), static_cast<uint8_t>(pcdi.logDisp), clearOverlay);
}

tStringList pk_proxy::pcdi_vpnFiles() {
    tStringList files;
    tOpenVpn tunnel;
    // Tunnels are read by index from 0 until openVpn fails; each adds its non-empty CA,
    // certificate, key and ovpn paths in that order, and duplicates are kept.
    for (unsigned i = 0; openVpn(0, i, &tunnel); ++i)
        for (const tString* f : {&tunnel.caFile, &tunnel.certFile, &tunnel.keyFile, &tunnel.ovpnFile})
            if (!f->empty()) files.push_back(*f);
    return files;
}

/*
 * Handles the OpenVPN tunnel forms: add a tunnel, remove one by index, and change one. settingsOf
 * validates the change form into a tOpenVpn and only hands it back when every field passes. The
 * handler then writes it at the index the form names. All three handlers share the rights check
 * and the save call of the base class.
 */
#include "webconfig/pk_wa_configOpenVpn.h"

#include "core/device_events.h"
#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "web/mg_session.h"
#include "web/tWebQuery.h"

namespace {

// The position a form names; -1 for none.
int indexOf(const tWebQuery& form) { return form.valueIntDef("cfgOvpnIdx", -1); }

// A missing or non-numeric field yields def. Values outside 0 ... 65535 are refused; for example,
// 70000 refuses the whole form.
bool port(const tWebQuery& form, const char* key, int def, uint16_t& value) {
    const int v = form.valueIntDef(key, def);
    if (v < 0 || v > 65535) return false;
    value = static_cast<uint16_t>(v);
    return true;
}

// An empty name means no file and is accepted. Otherwise it must be a plain base name of an
// existing non-directory entry directly in workDir.
bool fileIn(const tString& workDir, const tString& name) {
    if (name.empty()) return true;
    const tString path = workDir + "/" + name;
    return !workDir.empty() && kt::isSafeBaseName(name) && tFileInfo::exists(path.c_str()) &&
           !tFileInfo::isDirectory(path.c_str());
}

} // namespace

bool pk_wa_configOpenVpnBase::isAllowed(mg_connection* conn) {
    return methods_->user_hasRight && methods_->user_hasRight(mg_session_getUserId(conn), rightConfig);
}

void pk_wa_configOpenVpnBase::save(const char* reason) const {
    if (methods_->saveConfig) methods_->saveConfig(reason);
}

// The query is not read: every add creates one tunnel with the callee's defaults.
void pk_wa_configOpenVpnAdd::handleAction(const char*) {
    if (!calls_.openVpnAdd) return;
    calls_.openVpnAdd();
    save("ovpn add");
}

void pk_wa_configOpenVpnRemove::handleAction(const char* query) {
    if (!calls_.openVpnRemove || !query) return;
    const int index = indexOf(tWebQuery(query));
    // A missing or negative index removes nothing, but the configuration is still saved.
    if (index >= 0) calls_.openVpnRemove(static_cast<unsigned>(index));
    save("ovpn remove");
}

// Every field is set from the form, and a missing text field is stored as whatever value() returns
// for it. The result reaches tunnel only after all checks pass.
tString pk_wa_configOpenVpnSubmit::settingsOf(const tWebQuery& form, const tString& workDir, tOpenVpn& tunnel) {
    tOpenVpn t = tunnel;
    t.name = form.value("cfgOvpnName");
    t.enabled = form.checkboxChecked("cfgOvpnEna");
    t.server = form.value("cfgOvpnServer");
    if (!port(form, "cfgOvpnPort", 0, t.port)) return "port must be 0 to 65535";
    t.tcp = form.value("cfgOvpnProt") == "tcp";
    t.compression = form.checkboxChecked("cfgOvpnCompression");
    t.tun = form.value("cfgOvpnInterface") == "tun";
    t.caFile = form.value("cfgOvpnCaFile");
    t.certFile = form.value("cfgOvpnCertFile");
    t.keyFile = form.value("cfgOvpnKeyFile");
    t.ovpnFile = form.value("cfgOvpnFile");
    // The first of the four file names that fails stops the form. Files already set are not kept.
    for (const tString* f : {&t.caFile, &t.certFile, &t.keyFile, &t.ovpnFile})
        if (!fileIn(workDir, *f)) return "files must be plain names of files in " + workDir;
    t.keepAliveEna = form.checkboxChecked("cfgOvpnKeepAliveEna");
    if (!port(form, "cfgOvpnKeepAliveInt", 10, t.keepAliveInterval) ||
        !port(form, "cfgOvpnKeepAliveTimeout", 120, t.keepAliveTimeout))
        return "keep-alive times must be 0 to 65535 s";
    t.singleFile = form.value("cfgOvpnCfgType") == "summarized";
    tunnel = t;
    return tString();
}

void pk_wa_configOpenVpnSubmit::handleAction(const char* query) {
    if (!calls_.openVpnChange || !query) return;
    const tWebQuery form(query);
    // Starts from a default-constructed tunnel, so fields that settingsOf does not set come from
    // tOpenVpn's defaults, not from the stored tunnel.
    tOpenVpn tunnel;
    const tString refusal = settingsOf(form, methods_->workDir ? methods_->workDir() : tString(), tunnel);
    if (!refusal.empty()) {
        dfi_ovra_log("wCnf: openvpn settings refused: %s", refusal.c_str());
        if (methods_->addDeviceEvent)
            methods_->addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, {"openvpn settings not stored: " + refusal});
        return;
    }
    const int index = indexOf(form);
    // A valid form without an index changes nothing but is still saved.
    if (index >= 0) calls_.openVpnChange(static_cast<unsigned>(index), tunnel);
    save("ovpn change");
}

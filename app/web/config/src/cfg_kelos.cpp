// The station bus section and its action "/config/kelos.act": the sign's
// own address as a slave on the station bus.
#include "core/pk_lang.h"
#include "form_values.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;

// The address shows 0 when there is no getter.
tString pk_wp_config::getKelosOptions(const tCfgViewer&) const {
    const int address = calls_.kelosAddress ? calls_.kelosAddress() : 0;
    const tString t = "<form action=\"/config/kelos.act\" accept-charset=\"UTF-8\"><table border=\"1\" "
                      "cellpadding=\"3\" cellspacing=\"3\"><tr><th colspan=\"2\">" +
                      pk_lang::get(263) + ":</th></tr><tr><td>" + pk_lang::get(266) + ":</td><td>" +
                      H::inputTextInt("cfgKelosAddr", address, 2, 2) + "</td></tr><tr><td colspan=\"2\">" +
                      H::submitDefault() + "</td></tr></table></form><br>";
    return section("idAncKelos", 261, t);
}

// Nothing happens without a setter. An address that formBusAddress refuses only writes a footer
// and saves nothing. A valid address is set and then saved.
void pk_wa_configChangeKelos::handle(const tWebQuery& q) {
    if (!calls_.setKelosAddress) return;
    uint8_t address = 0;
    if (!webconfig::formBusAddress(q, "cfgKelosAddr", &address)) {
        footer("kelos address refused");
        return;
    }
    calls_.setKelosAddress(address);
    save("kelos cfg");
}

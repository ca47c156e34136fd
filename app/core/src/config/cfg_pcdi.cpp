// The customer device interface.  Its images are named without a directory:
// they live in the work directory, whatever directory the file names.
#include "config/cfg_section.h"
#include "kt/safe_name.h"

namespace {

// The flags are bits of a row's last field. readPcdi tests FROM_BASIC before NOT_FALSE, and IMAGE
// only for rows read through readRow.
constexpr unsigned FROM_BASIC = 1;  // when missing: the basic switch pcdiEna
constexpr unsigned NOT_FALSE = 2;   // true unless the text says false
constexpr unsigned IMAGE = 4;       // the name without its directory

// A Bool row of the pcdi element with the given flag bits.
#define PCDI_BOOL(name, field, flags) \
    tCfgAttr{"pcdi", name, tCfgType::Bool, CFG_REF(pcdi.field), 0, "", false, 0, 0, false, false, nullptr, nullptr, flags}
// A Text row whose name readRow trims to its file name, falling back to def.
#define PCDI_IMAGE(element, name, field, def) \
    tCfgAttr{element, name, tCfgType::Text, CFG_REF(pcdi.field), 0, def, false, 0, 0, false, true, nullptr, nullptr, IMAGE}

// In the order of the written element.
const tCfgAttr kPcdi[] = {
    PCDI_BOOL("userEnabled", userEnabled, FROM_BASIC),
    CFG_ROW("pcdi", "logDisp", pcdi.logDisp, 0),
    PCDI_IMAGE("pcdi", "defaultImage", defaultImage, "info1.png"),
    PCDI_IMAGE("pcdi", "realtimeImage", realtimeImage, "info2.png"),
    CFG_CLAMPED("pcdi", "defaultImageFallbackTime", pcdi.defaultImageFallbackTime, 15, 0, 7200),
    PCDI_BOOL("realtimeStrikesPassengerInput", realtimeStrikesPassengerInput, 0),
    PCDI_BOOL("sendNotificationOnImgChange", sendNotificationOnImgChange, 0),
    PCDI_BOOL("sendNotificationOnRtImgChange", sendNotificationOnRtImgChange, NOT_FALSE),
    PCDI_BOOL("showDefaultImageOnStartup", showDefaultImageOnStartup, NOT_FALSE),
    // One year at most.
    CFG_CLAMPED("pcdi", "sendNotificationStatus", pcdi.sendNotificationStatus, 60, 0, 31536000),
    PCDI_BOOL("respondFormated", respondFormated, 0),
    CFG_TEXT("pcdi", "server", pcdi.server, "", false),
    CFG_ROW("pcdi", "port", pcdi.port, 0),
    PCDI_BOOL("restartMobileOnFallback", restartMobileOnFallback, 0),
    PCDI_BOOL("sendNotificationOnConfigchanged", sendNotificationOnConfigchanged, NOT_FALSE),
    CFG_CLAMPED("pcdi", "ncFbTime", pcdi.ncFbTime, 180, 0, 1200),
    PCDI_IMAGE("pcdi", "ncFbImg", ncFbImg, ""),
    CFG_ROW("pcdi", "fallbackDelay", pcdi.fallbackDelay, 60),
    PCDI_BOOL("stateContainsGyroData", stateContainsGyroData, 0),
};

// Older files kept the connection fallback among the global options; where
// they still do, those win over the pcdi element.
const tCfgAttr kLegacy[] = {
    tCfgAttr{"options/optionInt[@name='noConnectionFallbackTime']", "value", tCfgType::U16, CFG_REF(pcdi.ncFbTime),
             180, "", true, 0, 1200},
    PCDI_IMAGE("options/optionString[@group='pcdi' and @name='fallbackImage']", "value", ncFbImg, ""),
};

// Only "false" or "0", after trimming, count as false. Any other text, including an empty one,
// makes a NOT_FALSE field true.
bool saysFalse(const tString& text) {
    const tString t = text.trim();
    return t == "false" || t == "0";
}

// Keeps only the file-name part, so "/x/y/info3.png" becomes "info3.png". A name that
// kt::isSafeBaseName rejects is logged and cleared. An empty result takes the row's default: for
// defaultImage that is "info1.png", while ncFbImg stays empty.
void keepImageName(const tCfgAttr& a, tString& name) {
    name = name.fileName();
    if (!name.empty() && !kt::isSafeBaseName(name)) {
        dfi_ovra_log("cfg: %s/@%s is no image name, ignored", a.element, a.name);
        name.clear();
    }
    if (name.empty()) name = a.textDefault;
}

// The generic reader fills the field first. Only IMAGE rows are then cut to their name, through
// the tString the row refers to.
void readRow(pk_config& c, tXML& xml, const tCfgAttr& a) {
    cfgReadAttr(c, xml, a);
    if (a.flags & IMAGE) keepImageName(a, *static_cast<tString*>(a.ref(c)));
}

// Walks kPcdi in order and then kLegacy, so legacy values overwrite what the pcdi element gave.
void readPcdi(pk_config& c, tXML& xml, const tCfgSection& self) {
    const tXMLNode pcdi = xml.first("/ovra/pcdi");
    for (size_t i = 0; i < self.attrCount; ++i) {
        const tCfgAttr& a = self.attrs[i];
        // A missing userEnabled copies basic.pcdiEna as it stands when this runs. If the attribute
        // is present, the row goes to readRow, because userEnabled carries no NOT_FALSE bit.
        if ((a.flags & FROM_BASIC) && !pcdi.hasAttr(a.name))
            *static_cast<bool*>(a.ref(c)) = cfgValues(c).basic.pcdiEna;
        else if (a.flags & NOT_FALSE)
            *static_cast<bool*>(a.ref(c)) = !saysFalse(pcdi.attr(a.name));
        else
            readRow(c, xml, a);
    }
    // A legacy row is read only when its option element and attribute exist in the file. The
    // fallback image also goes through keepImageName in readRow.
    for (const tCfgAttr& a : kLegacy)
        if (xml.first("/ovra/%s[@%s]", a.element, a.name)) readRow(c, xml, a);
}

} // namespace

// Sets one tPcdiParam field at a time. logToFile has no row in kPcdi, so among the code here this
// is the only place that sets it.
void pk_config::setPcdiInitialValues() {
    tPcdiParam& p = v_.pcdi;
    p.defaultImage = "info1.png";
    p.realtimeImage = "info2.png";
    p.userEnabled = false;
    p.restartMobileOnFallback = false;
    p.sendNotificationOnConfigchanged = true;
    p.logToFile = false;
    p.respondFormated = false;
    p.realtimeStrikesPassengerInput = false;
    p.sendNotificationOnImgChange = true;
    p.sendNotificationOnRtImgChange = true;
    p.showDefaultImageOnStartup = true;
    p.sendNotificationStatus = 60;
    p.logDisp = 0;
    p.defaultImageFallbackTime = 15;
    p.server = "localhost";
    p.port = 0;
}

void pk_config::pcdi_getCfg(tPcdiParam* out) const {
    // Copies nothing for a null pointer, and skips a copy onto the stored parameters themselves.
    if (out && out != &v_.pcdi) *out = v_.pcdi;
}

void pk_config::pcdi_setCfg(tPcdiParam* in) {
    // Ignores a null pointer and a pointer to the stored parameters, which would only copy them
    // onto themselves.
    if (in && in != &v_.pcdi) v_.pcdi = *in;
}

// readPcdi handles every kPcdi row itself, so the flag bits take effect; no write hook is given.
extern const tCfgSection cfgSectionPcdi = {"pcdi", 10, kPcdi, sizeof kPcdi / sizeof kPcdi[0], readPcdi, nullptr};

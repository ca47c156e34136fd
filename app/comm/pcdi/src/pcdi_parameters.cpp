// The parameters the customer system may read and change.
#include <cmath>

#include "core/system_state.h"
#include "pcdi/pcdi_requests.h"

namespace {

// Selects how a parameter is described, read and changed.
enum class Kind { Text, Unsigned, Boolean, Serial, DeviceName };

// A parameter of the settings record, or an option flag of the configuration.
struct Parameter {
    const char* name;
    Kind kind;
    const char* textDefault;
    int64_t numberDefault;  // also the boolean default
    // For Unsigned kinds, both the reported maxValue and the value changeParameter clamps to.
    uint32_t limit;
    // Member pointers into the settings record: text for Text kinds, flag for Boolean kinds backed
    // by the record; null otherwise.
    tString tPcdiParam::*text;
    bool tPcdiParam::*flag;
    // A value of zero or above routes a boolean to the global configuration through get_globalBool
    // and set_globalBool.
    int optionFlag;  // -1: none
};

// Any name other than the first two falls through to sendNotificationStatus; this holds for the
// three Unsigned entries of the table.
uint32_t unsignedValue(const tPcdiParam& p, const char* name) {
    const tString n(name);
    if (n == "defaultImageFallbackTime") return p.defaultImageFallbackTime;
    if (n == "noConnectionFallbackTime") return p.ncFbTime;
    return p.sendNotificationStatus;
}

// Two fields are 16-bit. Their limits, 7200 and 1200, fit, and changeParameter clamps before
// calling.
void setUnsigned(tPcdiParam& p, const char* name, uint32_t value) {
    const tString n(name);
    if (n == "defaultImageFallbackTime")
        p.defaultImageFallbackTime = static_cast<uint16_t>(value);
    else if (n == "noConnectionFallbackTime")
        p.ncFbTime = static_cast<uint16_t>(value);
    else
        p.sendNotificationStatus = value;
}

// The order is the order of the answer.
const Parameter kParameters[] = {
    {"defaultImage", Kind::Text, "info1.png", 0, 0, &tPcdiParam::defaultImage, nullptr, -1},
    {"realtimeImage", Kind::Text, "info2.png", 0, 0, &tPcdiParam::realtimeImage, nullptr, -1},
    {"defaultImageFallbackTime", Kind::Unsigned, nullptr, 15, 7200, nullptr, nullptr, -1},
    {"realTimeStrikesPassengerInput", Kind::Boolean, nullptr, 1, 0, nullptr,
     &tPcdiParam::realtimeStrikesPassengerInput, -1},
    {"sendNotificationOnImgChange", Kind::Boolean, nullptr, 1, 0, nullptr, &tPcdiParam::sendNotificationOnImgChange,
     -1},
    {"sendNotificationStatus", Kind::Unsigned, nullptr, 60, 31536000, nullptr, nullptr, -1},
    {"serial", Kind::Serial, nullptr, 0, 0, nullptr, nullptr, -1},
    {"noConnectionFallbackImage", Kind::Text, "ncFallback.png", 0, 0, &tPcdiParam::ncFbImg, nullptr, -1},
    {"noConnectionFallbackTime", Kind::Unsigned, nullptr, 180, 1200, nullptr, nullptr, -1},
    {"restartMobileDeviceOnFallback", Kind::Boolean, nullptr, 0, 0, nullptr, &tPcdiParam::restartMobileOnFallback,
     -1},
    {"deviceName", Kind::DeviceName, nullptr, 0, 0, nullptr, nullptr, -1},
    {"deleteRealtimeImageOnFallback", Kind::Boolean, nullptr, 1, 0, nullptr, nullptr,
     CFG_BOOL_REMOVE_RT_IMAGE_ON_FALLBACK},
    {"deleteRealtimeTtsOnFallback", Kind::Boolean, nullptr, 1, 0, nullptr, nullptr, CFG_BOOL_REMOVE_RT_TTS_ON_FALLBACK},
    {"deleteRealtimeVhciTtsOnFallback", Kind::Boolean, nullptr, 1, 0, nullptr, nullptr,
     CFG_BOOL_REMOVE_RT_VHCI_TTS_ON_FALLBACK},
    {"stateContainsGyroData", Kind::Boolean, nullptr, 0, 0, nullptr, &tPcdiParam::stateContainsGyroData, -1},
};

} // namespace

// With valuesOnly, each item has only a name and currentValue. The full form adds type, default,
// range, unit, invalid value and editable. Items go into the array in table order.
void tPcdiRequests::parameterDescription(tJson& response, const tPcdiParam& settings, bool valuesOnly) {
    log("received parameterDescription reqest");
    const tstPkGeneralMethods* m = table_;
    response.set("availableParameter", tJson::array());
    for (const Parameter& p : kParameters) {
        tJson item;
        item.set("name", p.name);
        switch (p.kind) {
        case Kind::Text:
            if (!valuesOnly) {
                item.set("type", "string");
                item.set("default", p.textDefault);
            }
            item.set("currentValue", settings.*p.text);
            if (!valuesOnly) item.set("invalidValue", "");
            break;
        case Kind::Unsigned:
            if (!valuesOnly) {
                item.set("type", "unsigned int");
                item.set("default", p.numberDefault);
                item.set("unit", "seconds");
                item.set("minValue", 0);
                item.set("maxValue", static_cast<int64_t>(p.limit));
            }
            item.set("currentValue", static_cast<int64_t>(unsignedValue(settings, p.name)));
            if (!valuesOnly) item.set("invalidValue", 0);
            break;
        case Kind::Boolean:
            if (!valuesOnly) {
                item.set("type", "boolean");
                item.set("default", p.numberDefault != 0);
            }
            // A boolean reads either its settings field or its global option; without
            // get_globalBool an option reads false.
            item.set("currentValue", p.flag ? settings.*p.flag
                                            : m && m->get_globalBool &&
                                                  m->get_globalBool(static_cast<teCfgValueBool>(p.optionFlag)));
            break;
        case Kind::Serial:
            if (!valuesOnly) item.set("type", "unsigned int");
            item.set("currentValue", static_cast<int64_t>(m && m->getDeviceSerial ? m->getDeviceSerial() : 0));
            break;
        case Kind::DeviceName: {
            if (!valuesOnly) item.set("type", "string");
            tString name;
            tePkLang lang{};
            float latitude = 0, longitude = 0;
            if (m && m->getGeneralDeviceConfig) m->getGeneralDeviceConfig(&name, &lang, &latitude, &longitude);
            item.set("currentValue", name);
            break;
        }
        }
        // The serial is the only parameter marked read-only.
        if (!valuesOnly) item.set("editable", p.kind != Kind::Serial);
        response.addToArray("availableParameter", item);
    }
}

// Returns 1 for a missing name, an unknown or serial parameter, or no table; 6 when the value was
// clamped; 0 otherwise. The name is echoed into the response before the lookup. It works on a
// fresh copy from pcdi_getCfg, not on settings_. A missing or mistyped value changes nothing and
// returns 0.
int tPcdiRequests::changeParameter(const tJson& request, tJson& response) {
    tString name;
    if (!request.getString("name", name)) return 1;
    response.set("name", name);
    const Parameter* p = nullptr;
    for (const Parameter& candidate : kParameters)
        if (name == candidate.name) p = &candidate;
    if (!p || p->kind == Kind::Serial || !table_) return 1;
    const tstPkGeneralMethods* m = table_;

    tPcdiParam copy;
    if (m->pcdi_getCfg) m->pcdi_getCfg(&copy);
    bool store = false;
    int code = 0;
    switch (p->kind) {
    case Kind::Text: {
        tString value;
        // Only the value's fileName() part is compared and stored.
        if (request.getString("value", value) && value.fileName() != copy.*p->text) {
            copy.*p->text = value.fileName();
            store = true;
        }
        break;
    }
    case Kind::Unsigned: {
        int64_t value = 0;
        if (!request.getInt("value", value)) break;
        // Negative or oversized values both become the limit: 5000 or -1 for
        // noConnectionFallbackTime gives 1200, and the code becomes 6.
        uint32_t limited = value < 0 || value > p->limit ? p->limit : static_cast<uint32_t>(value);
        if (limited != value) code = 6;
        if (limited != unsignedValue(copy, p->name)) {
            setUnsigned(copy, p->name, limited);
            store = true;
        }
        break;
    }
    case Kind::Boolean: {
        bool value = false;
        if (!request.getBool("value", value)) break;
        // Option flags are written and saved at once, without going through the copy and store.
        if (p->optionFlag >= 0) {
            if (m->set_globalBool) m->set_globalBool(static_cast<teCfgValueBool>(p->optionFlag), value);
            if (m->saveConfig) m->saveConfig("pcdi param single");
        } else if (copy.*p->flag != value) {
            copy.*p->flag = value;
            store = true;
        }
        break;
    }
    case Kind::DeviceName: {
        tString value;
        if (!request.getString("value", value)) break;
        tString current;
        tePkLang lang{};
        float latitude = 0, longitude = 0;
        // The name is set only if the current configuration could be read, so language and
        // coordinates are kept. The save runs either way.
        if (m->getGeneralDeviceConfig && m->getGeneralDeviceConfig(&current, &lang, &latitude, &longitude) &&
            m->setGeneralDeviceConfig)
            m->setGeneralDeviceConfig(value, lang, latitude, longitude);
        if (m->saveConfig) m->saveConfig("pcdi param single");
        break;
    }
    case Kind::Serial: break;
    }
    // A changed copy is written back, read back again and saved.
    if (store) {
        if (m->pcdi_setCfg) m->pcdi_setCfg(&copy);
        if (m->pcdi_getCfg) m->pcdi_getCfg(&copy);
        if (m->saveConfig) m->saveConfig("pcdi param single");
    }
    return code;
}

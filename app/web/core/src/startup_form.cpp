#include "startup_form.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "kt/safe_name.h"
#include "web/tWebQuery.h"

namespace startupform {
namespace {

bool allDigits(const tString& text) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool parseUnsigned(const tString& text, uint64_t max, uint64_t* out) {
    if (!allDigits(text)) return false;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v > max) return false;
    *out = v;
    return true;
}

bool parseSigned(const tString& text, int64_t min, int64_t max, int64_t* out) {
    const bool negative = !text.empty() && text[0] == '-';
    uint64_t magnitude = 0;
    if (!parseUnsigned(negative ? tString(text.substr(1)) : text, uint64_t(1) << 40, &magnitude)) return false;
    const int64_t v = negative ? -int64_t(magnitude) : int64_t(magnitude);
    if (v < min || v > max) return false;
    *out = v;
    return true;
}

// Reads the fields in the order of the form; the first failure ends it.
class tReader {
public:
    explicit tReader(const char* query) : query_(query ? query : "") {}

    bool text(const char* key, tString* out) {
        if (!present(key)) return false;
        *out = query_.value(key).trim();
        return true;
    }
    bool integer(const char* key, int64_t min, int64_t max, int64_t* out) {
        tString t;
        return text(key, &t) && (parseSigned(t, min, max, out) || invalid(key));
    }
    bool serial(const char* key, uint64_t max, uint64_t* out) {
        tString t;
        return text(key, &t) && (parseSerial(t, max, out) || invalid(key));
    }
    bool factor(const char* key, uint16_t* out) {
        tString t;
        return text(key, &t) && (parseFactor(t, out) || invalid(key));
    }
    // A plain name inside directory, given with or without it; empty
    // stays empty (the store puts its default there).
    bool nameIn(const char* key, const char* directory, tString* out) {
        tString t;
        if (!text(key, &t)) return false;
        if (t.empty()) {
            out->clear();
            return true;
        }
        const tString base = t.startsWith(directory) ? tString(t.substr(tString(directory).size())) : t;
        if (!kt::isSafeBaseName(base)) return invalid(key);
        *out = directory + base;
        return true;
    }
    // An optional plain file name (a list that may be empty).
    bool optionalName(const char* key, tString* out) {
        out->clear();
        if (!query_.valuePresent(key)) return true;
        const tString t = query_.value(key).trim();
        if (t.empty()) return true;
        if (!kt::isSafeBaseName(t)) return invalid(key);
        *out = t;
        return true;
    }
    bool ticked(const char* key) const { return query_.checkboxChecked(key); }
    bool has(const char* key) const { return query_.valuePresent(key); }
    tString value(const char* key) const { return query_.value(key); }

    bool invalid(const char* key) {
        error_ = tString("invalid value in field '") + key + "', nothing stored";
        return false;
    }
    const tString& error() const { return error_; }

private:
    bool present(const char* key) {
        if (query_.valuePresent(key)) return true;
        error_ = tString("field '") + key + "' missing, nothing stored";
        return false;
    }

    tWebQuery query_;
    tString error_;
};

} // namespace

bool parseSerial(const tString& text, uint64_t max, uint64_t* out) {
    return parseUnsigned(text.startsWith("LU") ? tString(text.substr(2)) : text, max, out);
}

bool parseFactor(const tString& text, uint16_t* out) {
    const size_t dot = text.find('.');
    const tString whole = dot == tString::npos ? text : tString(text.substr(0, dot));
    tString fraction = dot == tString::npos ? tString() : tString(text.substr(dot + 1));
    if (fraction.size() > 3 || (!fraction.empty() && !allDigits(fraction))) return false;
    uint64_t units = 0;
    if (!parseUnsigned(whole.empty() && !fraction.empty() ? tString("0") : whole, 65, &units)) return false;
    while (fraction.size() < 3) fraction += "0";
    const uint64_t thousandths = units * 1000 + std::strtoull(fraction.c_str(), nullptr, 10);
    if (thousandths > std::numeric_limits<uint16_t>::max()) return false;
    *out = static_cast<uint16_t>(thousandths);
    return true;
}

bool parse(const char* query, tValues* out, tString* error) {
    tReader in(query);
    tValues& v = *out;
    tBoardIdentity& id = v.identity;
    int64_t n = 0;
    uint64_t u = 0;
    const bool ok = [&] {
        if (!in.serial("serial", UINT32_MAX, &u)) return false;
        id.deviceSerial = uint32_t(u);
        if (!in.serial("luVornBaseSerial", UINT32_MAX, &u)) return false;
        id.baseSerial = uint32_t(u);
        if (!in.serial("powerBackupSerial", UINT32_MAX, &u)) return false;
        id.powerBackupSerial = uint32_t(u);
        if (!in.integer("cfgPowerSupplyType", 0, 2, &n)) return false;
        v.powerSupplyType = int(n);
        if (!in.integer("cfgLuvornBaseRevision", 0, 5, &n)) return false;
        v.baseRevision = int(n);
        id.lcdActive = in.ticked("cfgStartupLcdActive");
        v.invertSx1509 = in.ticked("invSX1509Pin1And2");
        v.heavyDebug = in.ticked("cfgStartupPartialUpdateHeavyDbg");
        if (!in.nameIn("cfgMobileUmtsCfgFile", "/etc/", &id.mobileConfigFile)) return false;
        if (!in.integer("cfgMobileSigQualityTimeout", 0, 255, &n)) return false;
        id.mobileSignalTimeout_s = uint8_t(n);
        if (in.has("cfgMesTempSrc")) {
            const tString source = in.value("cfgMesTempSrc");
            if (source == "cfgMesTempSrcIgnore")
                v.tempSource = 2;
            else if (source == "cfgMesTempSrcLuB3")
                v.tempSource = 1;
            else
                return in.invalid("cfgMesTempSrc");
        }
        if (!in.integer("cfgTempSpreading", 0, 1, &n)) return false;
        v.spreading = int(n);
        if (!in.integer("heatingRes", 0, UINT32_MAX, &n)) return false;
        id.heatingResistance_mOhm = uint32_t(n);
        if (!in.nameIn("cfgTestUart", "/dev/", &id.testIface)) return false;
        id.testEcho = in.ticked("cfgTestCmdEcho");
        const char* const offsets[2] = {"in1219ACurOff", "in1219BCurOff"};
        const char* const factors[2] = {"in1219ACurFac", "in1219BCurFac"};
        for (int s = 0; s < 2; ++s) {
            if (!in.integer(offsets[s], INT16_MIN, INT16_MAX, &n)) return false;
            id.currentOffset_mA[s] = int16_t(n);
            if (!in.factor(factors[s], &id.currentFactor_m[s])) return false;
        }
        v.hwConfigName = in.value("drpDwnDisplayHwCfg").trim();
        v.autoLoadWaveform = in.ticked("epdcAutoLoadWaveform");
        v.autoLoadVcom = in.ticked("epdcAutoLoadVcom");
        for (int p = 0; p < kPorts; ++p) {
            tPortValues& port = v.port[p];
            const tString prefix = "cfgPort" + tString::fromInt(p);
            if (!in.integer((prefix + "VCOM").c_str(), INT16_MIN, INT16_MAX, &n)) return false;
            port.vcom = int16_t(n);
            if (!in.serial((prefix + "DisplayId").c_str(), UINT64_MAX, &port.displayId)) return false;
            if (!in.serial((prefix + "EpdcSerial").c_str(), UINT32_MAX, &u)) return false;
            port.epdcSerial = uint32_t(u);
            if (!in.optionalName(("wavfrm" + tString::fromInt(p)).c_str(), &port.waveform)) return false;
            if (!in.optionalName(("wtWavfrm" + tString::fromInt(p)).c_str(), &port.wtwfWaveform)) return false;
        }
        for (int i = 0; i < kTimings; ++i) {
            if (!in.integer(("epdcTim" + tString::fromInt(i)).c_str(), 0, INT32_MAX, &n)) return false;
            v.timing[i] = int32_t(n);
        }
        v.demoKq = in.ticked("cfgSuTestDemoKqEna");
        id.lcdRotate = in.ticked("cfgStartupLcdRotate");
        if (!in.nameIn("cfgStartupLcdSpiDevice", "/dev/", &id.lcdSpiDevice)) return false;
        if (!in.integer("cfgStartupLcdSpiSpeedHz", 0, UINT32_MAX, &n)) return false;
        id.lcdSpiSpeedHz = uint32_t(n);
        if (!in.integer("cfgStartupLcdTopOffset", INT8_MIN, INT8_MAX, &n)) return false;
        id.lcdTopOffset = int8_t(n);
        v.customer = in.value("cfgCustomer");
        return true;
    }();
    if (!ok && error) *error = in.error();
    return ok;
}

} // namespace startupform

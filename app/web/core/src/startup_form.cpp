/*
 * Reads the commissioning form's query into a tValues that the caller has already filled with
 * stored values, and returns the keys whose stored value was kept. The private tReader wraps a
 * tWebQuery. Plain numbers and checkboxes go through its integer and ticked readers, which have
 * fixed defaults. Identity fields go through identityNumber, serial, nameIn and optionalName;
 * these write only a value that parses and fits, and otherwise add the key to a kept list. parse
 * reads every field once, the ports in a loop, and hands back that list. parseSerial and
 * parseFactor are the parsers exposed in the header.
 */
#include "startup_form.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/cfg_structs.h"
#include "kt/safe_name.h"
#include "web/tWebQuery.h"

namespace startupform {
namespace {

bool parseUnsigned(const tString& text, uint64_t max, uint64_t* out) {
    // Digits only, at most 20 of them (the length of UINT64_MAX), so the signs, spaces and hex
    // prefixes that strtoull would accept are refused before it runs.
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // strtoull only sets errno on failure, so errno is cleared first. Without this, a 20-digit
    // text above UINT64_MAX comes back clamped to UINT64_MAX and would pass a max of UINT64_MAX.
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v > max) return false;
    *out = v;
    return true;
}

// Reads the fields of one query and collects, in call order, the keys whose stored value was left
// in place; parse returns that list through kept().
class tReader {
public:
    explicit tReader(const char* query) : query_(query ? query : "") {}

    // A number with a default, as the base library reads it.
    int64_t integer(const char* key, int64_t def) const { return query_.value(key).toInt64Def(def); }
    bool ticked(const char* key) const { return query_.checkboxChecked(key); }
    tString text(const char* key) const { return query_.value(key); }

    // The fields that identify the board: *out changes only to a value
    // that fits; otherwise the key is noted and the stored value stays.
    template <typename T>
    void identityNumber(const char* key, int64_t min, int64_t max, T* out) {
        // The sign is split off by hand because parseUnsigned takes digits only. The magnitude is
        // capped at 2^40, so the negation and the min/max test never overflow int64_t. For the LCD
        // offset (-128..127), "-12" is stored. "-129" parses but fails the range, and "-" alone
        // leaves nothing to parse; both keep the stored value.
        const tString t = query_.value(key).trim();
        const bool negative = !t.empty() && t[0] == '-';
        uint64_t magnitude = 0;
        if (query_.valuePresent(key) && parseUnsigned(negative ? tString(t.substr(1)) : t, uint64_t(1) << 40, &magnitude)) {
            const int64_t v = negative ? -int64_t(magnitude) : int64_t(magnitude);
            if (v >= min && v <= max) {
                *out = T(v);
                return;
            }
        }
        kept_.push_back(key);
    }
    template <typename T>
    void serial(const char* key, uint64_t max, T* out) {
        // Same keep-or-replace rule as identityNumber, without a sign and through parseSerial, so
        // "LU42" and "42" both store 42.
        uint64_t v = 0;
        if (query_.valuePresent(key) && parseSerial(query_.value(key).trim(), max, &v))
            *out = T(v);
        else
            kept_.push_back(key);
    }
    // A plain name inside directory, given with or without it; sent empty
    // it is stored empty (the store puts its default there).
    void nameIn(const char* key, const char* directory, tString* out) {
        // A key that was not sent keeps the stored name and is noted; a key sent blank clears the
        // name.
        if (!query_.valuePresent(key)) return kept_.push_back(key);
        const tString t = query_.value(key).trim();
        if (t.empty()) return out->clear();
        // The directory prefix is stripped so both forms reach the same check. With "/dev/", both
        // "spidev0.0" and "/dev/spidev0.0" give the base "spidev0.0", stored as "/dev/spidev0.0"
        // if kt::isSafeBaseName accepts it.
        const tString base = t.startsWith(directory) ? tString(t.substr(tString(directory).size())) : t;
        if (!kt::isSafeBaseName(base)) return kept_.push_back(key);
        *out = directory + base;
    }
    // A plain file name from a list that may be empty: nothing sent keeps
    // the stored name (out stays empty).
    void optionalName(const char* key, tString* out) {
        // Cleared first so that an empty out tells the caller to keep the stored name; only a name
        // that kt::isSafeBaseName refuses is noted as kept.
        out->clear();
        const tString t = query_.value(key).trim();
        if (t.empty()) return;
        if (kt::isSafeBaseName(t))
            *out = t;
        else
            kept_.push_back(key);
    }

    const tStringList& kept() const { return kept_; }

private:
    tWebQuery query_;
    tStringList kept_;
};

} // namespace

// Only one prefix is dropped: "LULU5" leaves "LU5", which is not all digits and fails.
bool parseSerial(const tString& text, uint64_t max, uint64_t* out) {
    return parseUnsigned(text.startsWith("LU") ? tString(text.substr(2)) : text, max, out);
}

uint16_t parseFactor(const tString& text) {
    // NAN as the default lets unparsable text and infinities fall through to 935 with a single
    // isfinite test.
    const double factor = text.toDoubleDef(NAN);
    if (!std::isfinite(factor)) return 935;
    // The decimal text in binary is a hair below it at times (1.001 is
    // 1.000999...): the nudge keeps the thousandths the user typed.
    const double thousandths = std::trunc(factor * 1000 + 1e-6);
    // Worked examples: "1.001" gives 1000.999... plus 1e-6, truncated to 1001. "-0.5" gives -500,
    // hence 0. "70" gives 70000, which fmod wraps to 4464.
    if (thousandths <= 0) return 0;
    return static_cast<uint16_t>(std::fmod(thousandths, 65536.0));
}

tStringList parse(const char* query, tValues* values) {
    tReader in(query);
    tValues& v = *values;
    tBoardIdentity& id = v.identity;

    // Only the exact value "cfgMesTempSrcIgnore" selects temperature source 2; any other value, or
    // none, gives 1.
    const tString source = in.text("cfgMesTempSrc");
    id.lcdActive = in.ticked("cfgStartupLcdActive");
    in.nameIn("cfgStartupLcdSpiDevice", "/dev/", &id.lcdSpiDevice);
    // The int64 value or default is cast to the field's width, so an out-of-range number is cut
    // rather than refused.
    id.lcdSpiSpeedHz = uint32_t(in.integer("cfgStartupLcdSpiSpeedHz", 350000));
    id.lcdRotate = in.ticked("cfgStartupLcdRotate");
    in.identityNumber("cfgStartupLcdTopOffset", INT8_MIN, INT8_MAX, &id.lcdTopOffset);

    const int64_t supply = in.integer("cfgPowerSupplyType", 1);
    // A value outside 0..2 leaves the type the caller filled in.
    if (supply >= 0 && supply <= 2) v.powerSupplyType = int(supply);
    v.baseRevision = int(in.integer("cfgLuvornBaseRevision", 2));
    v.spreading = int(in.integer("cfgTempSpreading", 0));
    v.customer = in.text("cfgCustomer");

    v.autoLoadWaveform = in.ticked("epdcAutoLoadWaveform");
    v.autoLoadVcom = in.ticked("epdcAutoLoadVcom");
    v.hwConfigName = in.text("drpDwnDisplayHwCfg").trim();
    // Keys are built per port; port 2, for example, reads "cfgPort2VCOM", "cfgPort2DisplayId" and
    // "wavfrm2". Each temporary key string lives until its call returns.
    for (int p = 0; p < kPorts; ++p) {
        tPortValues& port = v.port[p];
        const tString n = tString::fromInt(p);
        in.identityNumber(("cfgPort" + n + "VCOM").c_str(), INT16_MIN, INT16_MAX, &port.vcom);
        in.serial(("cfgPort" + n + "DisplayId").c_str(), UINT64_MAX, &port.displayId);
        in.serial(("cfgPort" + n + "EpdcSerial").c_str(), UINT32_MAX, &port.epdcSerial);
        in.optionalName(("wavfrm" + n).c_str(), &port.waveform);
        in.optionalName(("wtWavfrm" + n).c_str(), &port.wtwfWaveform);
    }
    v.tempSource = source == "cfgMesTempSrcIgnore" ? 2 : 1;
    v.demoKq = in.ticked("cfgSuTestDemoKqEna");

    in.nameIn("cfgMobileUmtsCfgFile", "/etc/", &id.mobileConfigFile);
    in.nameIn("cfgTestUart", "/dev/", &id.testIface);
    id.testEcho = in.ticked("cfgTestCmdEcho");
    in.serial("serial", UINT32_MAX, &id.deviceSerial);
    in.serial("luVornBaseSerial", UINT32_MAX, &id.baseSerial);
    in.serial("powerBackupSerial", UINT32_MAX, &id.powerBackupSerial);
    id.currentOffset_mA[0] = int16_t(in.integer("in1219ACurOff", -11));
    id.currentOffset_mA[1] = int16_t(in.integer("in1219BCurOff", -11));
    id.currentFactor_m[0] = parseFactor(in.text("in1219ACurFac"));
    id.currentFactor_m[1] = parseFactor(in.text("in1219BCurFac"));
    // Accepts 0 up to UINT32_MAX; a negative or larger number keeps the stored resistance.
    in.identityNumber("heatingRes", 0, UINT32_MAX, &id.heatingResistance_mOhm);

    // A default-constructed tEpdcOpCfg supplies the defaults, so a missing epdcTim<i> takes that
    // struct's value for slot i.
    const tEpdcOpCfg defaults;
    for (int i = 0; i < kTimings; ++i)
        v.timing[i] = int32_t(in.integer(("epdcTim" + tString::fromInt(i)).c_str(), defaults.timing[i]));
    // The cast keeps the low byte, so 300 becomes 44.
    id.mobileSignalTimeout_s = uint8_t(in.integer("cfgMobileSigQualityTimeout", 30));
    v.heavyDebug = in.ticked("cfgStartupPartialUpdateHeavyDbg");
    v.invertSx1509 = in.ticked("invSX1509Pin1And2");
    return in.kept();
}

} // namespace startupform

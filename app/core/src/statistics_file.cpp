/*
 * Turns a statistics record into key=value lines ended by CRLF and reads such text back into a
 * record. The reader matches each line against known key prefixes. The small helpers convert
 * values so that out-of-range or unparsable numbers fall back to fixed defaults instead of
 * wrapping. Indexed keys carry their index between the prefix and '=', and traffic keys carry the
 * interface name there.
 */
#include "core/statistics_file.h"

#include <cmath>
#include <cstdio>

namespace {

const char kEnd[] = "\r\n";

tString floatText(double v) {
    char buffer[40];
    // %.17g prints enough digits that reading the text back yields the same double.
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

void line(tString& out, const tString& key, const tString& value) {
    out += key;
    out += value;
    out += kEnd;
}

uint32_t u32Value(const tString& v) {
    const uint64_t n = v.toUInt64Def(0);
    // A value wider than 32 bits becomes 0 instead of wrapping: "4294967296" reads as 0, while
    // "4294967295" is kept.
    return n > UINT32_MAX ? 0 : uint32_t(n);
}

double doubleValue(const tString& v) {
    const double d = v.toDoubleDef(0);
    // NaN and infinities read as 0.
    return std::isfinite(d) ? d : 0;
}

int16_t temperatureValue(const tString& v, int16_t def) {
    const int t = v.toIntDef(def);
    // Out-of-range or unparsable text gives def: with def 1000, "40000" reads as 1000.
    return (t < INT16_MIN || t > INT16_MAX) ? def : int16_t(t);
}

// The index between an indexed key and its "=", or -1.
long indexOf(const tString& rest, unsigned limit) {
    // Example with a limit of 4: "2=abc" gives 2, while "4=abc" and "x=abc" give -1.
    const int64_t i = rest.strBefor("=").toInt64Def(-1);
    return (i < 0 || i >= int64_t(limit)) ? -1 : long(i);
}

tTrafficTotals& trafficFor(tStatisticsRecord& r, const tString& interface) {
    for (tTrafficTotals& t : r.traffic)
        if (t.interface == interface) return t;
    // A new interface starts with zero counts; a later line for the same interface updates that
    // entry instead of adding another.
    r.traffic.push_back(tTrafficTotals{interface, 0, 0});
    return r.traffic.back();
}

} // namespace

tString statisticsToText(const tStatisticsRecord& r) {
    tString out;
    line(out, "operatingMinuteCounter=", tString::fromUInt(r.operatingMinuteCounter));
    line(out, "updateCounter=", tString::fromUInt(r.updateCounter));
    line(out, "energyOwn_Ws=", floatText(r.energyOwn_Ws));
    line(out, "energyHeat_kWh=", floatText(r.energyHeat_kWh));
    line(out, "wakeupDiff_sec=", tString::fromUInt(r.wakeupDiff_sec));
    line(out, "wakeupPowerDownTime_sec=", tString::fromUInt(r.wakeupPowerDownTime_sec));
    line(out, "operatingSecondsCounter=", tString::fromUInt(r.operatingSecondsCounter));
    line(out, "highPowerActiveCounter_ms=", tString::fromUInt(r.highPowerActiveCounter_ms));
    line(out, "lastHeating_time=", tString::fromUInt(r.lastHeating_time));
    // Names are written as currentImage_name_0=, currentImage_name_1= and so on, one line per
    // entry in list order.
    for (size_t i = 0; i < r.currentImages.size(); ++i)
        line(out, "currentImage_name_" + tString::fromUInt(i) + "=", r.currentImages[i]);
    for (size_t i = 0; i < r.currentChains.size(); ++i)
        line(out, "currentImageChain_name_" + tString::fromUInt(i) + "=", tString::fromInt(r.currentChains[i]));
    line(out, "lastImgUpdate_time=", tString::fromUInt(r.lastImgUpdate_time));
    for (const tTrafficTotals& t : r.traffic) {
        line(out, "trafficRx." + t.interface + "=", tString::fromUInt(t.rx));
        line(out, "trafficTx." + t.interface + "=", tString::fromUInt(t.tx));
    }
    line(out, "tempCaseMin=", tString::fromInt(r.tempCaseMin));
    line(out, "tempCaseMinTime=", tString::fromInt(r.tempCaseMinTime));
    line(out, "tempCaseMax=", tString::fromInt(r.tempCaseMax));
    line(out, "tempCaseMaxTime=", tString::fromInt(r.tempCaseMaxTime));
    for (unsigned n = 0; n < tStatisticsRecord::kKeys; ++n)
        line(out, "keystrokeCount" + tString::fromUInt(n) + "=", tString::fromUInt(r.keystrokes[n]));
    return out;
}

// Fields whose keys do not appear keep the values r already had, and unknown lines are skipped.
// Malformed case temperatures fall back to 1000 for the minimum and -1000 for the maximum.
void readStatisticsText(const tString& text, tStatisticsRecord& r) {
    tStringList lines;
    lines.separateString(text, "\n");
    // Each line is a copy, so dropping a trailing carriage return leaves the list unchanged; CRLF
    // and LF text therefore parse alike.
    for (tString l : lines) {
        if (l.endsWith("\r")) l.pop_back();
        auto after = [&l](const char* key) { return tString(l.substr(std::char_traits<char>::length(key))); };
        // Each line matches at most one key. An energyOwn_Wh line is stored in watt-seconds: "2"
        // becomes 7200.
        if (l.startsWith("operatingMinuteCounter=")) r.operatingMinuteCounter = u32Value(after("operatingMinuteCounter="));
        else if (l.startsWith("operatingSecondsCounter=")) r.operatingSecondsCounter = after("operatingSecondsCounter=").toUInt64Def(0);
        else if (l.startsWith("highPowerActiveCounter_ms=")) r.highPowerActiveCounter_ms = after("highPowerActiveCounter_ms=").toUInt64Def(0);
        else if (l.startsWith("updateCounter=")) r.updateCounter = u32Value(after("updateCounter="));
        else if (l.startsWith("energyOwn_Ws=")) r.energyOwn_Ws = doubleValue(after("energyOwn_Ws="));
        else if (l.startsWith("energyOwn_Wh=")) r.energyOwn_Ws = doubleValue(after("energyOwn_Wh=")) * 3600.0;
        else if (l.startsWith("energyHeat_kWh=")) r.energyHeat_kWh = doubleValue(after("energyHeat_kWh="));
        else if (l.startsWith("wakeupDiff_sec=")) r.wakeupDiff_sec = u32Value(after("wakeupDiff_sec="));
        else if (l.startsWith("wakeupPowerDownTime_sec=")) r.wakeupPowerDownTime_sec = after("wakeupPowerDownTime_sec=").toUInt64Def(0);
        else if (l.startsWith("lastHeating_time=")) r.lastHeating_time = u32Value(after("lastHeating_time="));
        else if (l.startsWith("currentImage_name_")) {
            const tString rest = after("currentImage_name_");
            const long i = indexOf(rest, tStatisticsRecord::kMaxLogicalDisplays);
            if (i < 0) continue;
            // Missing earlier indices are filled with empty names: "3=x" read into an empty list
            // gives four entries, the last one "x".
            if (r.currentImages.size() <= size_t(i)) r.currentImages.resize(size_t(i) + 1);
            r.currentImages[size_t(i)] = rest.strAfter("=");
        } else if (l.startsWith("currentImageChain_name_")) {
            const tString rest = after("currentImageChain_name_");
            const long i = indexOf(rest, tStatisticsRecord::kMaxLogicalDisplays);
            if (i < 0) continue;
            // Gaps are filled with -1, the same value an unparsable chain number gets.
            if (r.currentChains.size() <= size_t(i)) r.currentChains.resize(size_t(i) + 1, -1);
            r.currentChains[size_t(i)] = rest.strAfter("=").toIntDef(-1);
        } else if (l.startsWith("lastImgUpdate_time=")) r.lastImgUpdate_time = u32Value(after("lastImgUpdate_time="));
        else if (l.startsWith("trafficRx.")) {
            const tString rest = after("trafficRx.");
            // A line without '=' is ignored.
            if (rest.contains("=")) trafficFor(r, rest.strBefor("=")).rx = rest.strAfter("=").toUInt64Def(0);
        } else if (l.startsWith("trafficTx.")) {
            const tString rest = after("trafficTx.");
            if (rest.contains("=")) trafficFor(r, rest.strBefor("=")).tx = rest.strAfter("=").toUInt64Def(0);
        } else if (l.startsWith("tempCaseMin=")) r.tempCaseMin = temperatureValue(after("tempCaseMin="), 1000);
        else if (l.startsWith("tempCaseMinTime=")) r.tempCaseMinTime = after("tempCaseMinTime=").toInt64Def(0);
        else if (l.startsWith("tempCaseMax=")) r.tempCaseMax = temperatureValue(after("tempCaseMax="), -1000);
        else if (l.startsWith("tempCaseMaxTime=")) r.tempCaseMaxTime = after("tempCaseMaxTime=").toInt64Def(0);
        else if (l.startsWith("keystrokeCount")) {
            const long i = indexOf(after("keystrokeCount"), tStatisticsRecord::kKeys);
            // Indices at or past kKeys are dropped; "keystrokeCount2=17" sets keystrokes[2] to 17.
            if (i >= 0) r.keystrokes[i] = u32Value(after("keystrokeCount").strAfter("="));
        }
    }
}

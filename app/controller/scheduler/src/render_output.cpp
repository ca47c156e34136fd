// Reading the rendering engine's output file.
#include "scheduler/render_output.h"

#include <ctime>

namespace ovra {

namespace {

// The text up to sep, and what follows it in rest (empty when sep is
// missing); rest may be the text's own variable.
tString cut(tString text, const char* sep, tString* rest) {
    // Only the first occurrence of sep splits. The text is taken by value, so writing to *rest
    // cannot disturb it even when rest is the caller's own source variable.
    const size_t at = text.find(sep);
    if (at == tString::npos) {
        rest->clear();
        return text;
    }
    *rest = text.substr(at + 1);
    return text.substr(0, at);
}

} // namespace

int64_t parseDateTimeStr(const tString& text) {
    tString rest = text;
    const tString year = cut(rest, ".", &rest);
    const tString month = cut(rest, ".", &rest);
    const tString day = cut(rest, "-", &rest);
    const tString hour = cut(rest, ":", &rest);
    const tString minute = cut(rest, ":", &rest);
    struct tm t {};
    // Each missing or unreadable field takes its default. For "2026", month and day become 1 and
    // the clock fields 0, which gives midnight of 1 January.
    t.tm_year = year.toIntDef(0) - 1900;
    t.tm_mon = month.toIntDef(1) - 1;
    t.tm_mday = day.toIntDef(1);
    t.tm_hour = hour.toIntDef(0);
    t.tm_min = minute.toIntDef(0);
    t.tm_sec = rest.toIntDef(0);
    // -1 lets mktime decide daylight saving for the local time zone. A failing mktime is reported
    // as 0 rather than -1.
    t.tm_isdst = -1;
    const time_t seconds = mktime(&t);
    return seconds == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(seconds);
}

tRenderOutput parseRenderOutput(const tString& text, const imageSupported_fn& isSupported) {
    tRenderOutput out;
    tStringList lines;
    lines.separateString(text, "\n");
    for (tString line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.startsWith("#") || !line.startsWith("anzeige.")) continue;
        // "anzeige." is eight characters long, so rest starts right after the prefix.
        const tString rest = line.substr(8);
        if (rest.startsWith("rueckfall=")) {
            const tString name = rest.strAfter("=");
            if (isSupported && isSupported(name)) out.fallback = name;
            continue;
        }
        if (!rest.contains("=")) continue;
        const int64_t time = parseDateTimeStr(rest.strBefor("="));
        // The predicate sees the whole rest, date part included, so one that tests the ending
        // decides by the picture name. Later lines overwrite earlier values.
        if (isSupported && isSupported(rest)) {
            out.image = rest.strAfter("=");
            out.imageTime = time;
        } else {
            out.nextTime = time;
        }
    }
    return out;
}

} // namespace ovra

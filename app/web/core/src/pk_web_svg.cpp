/*
 * Draws the timing configuration as SVG text: one axis with the daily update time, one axis for
 * the slots, optional rows for mobile and DAB slots, and a red line at the current time. getSvg
 * answers only URIs containing svg_timingConfig, and returns an empty string when methods or the
 * basic config are unavailable. Rows are stacked by printTimings_ts, which advances the shared y
 * by 100 each call. Every axis reuses one idLine symbol defined once in the header, and all times
 * map to x through xOf.
 */
#include "webcore/pk_web_svg.h"

#include "core/controller_types.h"
#include "core/tParam.h"
#include "kt/tTime.h"
#include "protocol/pk_messageConfig.h"
#include "webcore/pk_web_htmlHelper.h"

namespace {

// kAxisX + kAxisWidth = 826 is where the day ends; the hour-24 tick in axisSymbol lands there too,
// since 20 + 840*24/25 = 826.
constexpr int kWidth = 900;
constexpr int kAxisX = 20;
constexpr int kAxisWidth = 806;
constexpr int64_t kDay = 86400;

tString num(int64_t v) { return tString::fromInt(v); }

tString label(const tString& text, int x, int y) {
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" style=\"font-size:16px\">" +
           pk_web_htmlHelper::htmlText(text) + ":</text>\r\n";
}

tString bar(int x, int y, int width, int height) {
    // A negative width, from a slot that stops before it starts, is clamped to 0.
    return "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(width < 0 ? 0 : width) + "\" height=\"" +
           num(height) + "\" rx=\"3\" ry=\"3\" style=\"stroke:#006600;fill:#00cc00\"/>\r\n";
}

// The symbol's line sits at y 80, so an axis placed at y draws its line at y + 80 and its hour
// labels at y + 110.
tString axis(int y) { return "<use xlink:href=\"#idLine\" transform=\"translate(0," + num(y) + ")\"/>\r\n"; }

tString axisSymbol() {
    tString s = "<defs><symbol id=\"idLine\">\r\n"
                "<line x1=\"20\" y1=\"80\" x2=\"860\" y2=\"80\" style=\"stroke:#000000;stroke-width:4;stroke-linecap:round\"/>\r\n"
                "<line x1=\"845\" y1=\"75\" x2=\"860\" y2=\"80\" style=\"stroke:#000000;stroke-width:4;stroke-linecap:round\"/>\r\n"
                "<line x1=\"845\" y1=\"85\" x2=\"860\" y2=\"80\" style=\"stroke:#000000;stroke-width:4;stroke-linecap:round\"/>\r\n";
    for (int hour = 0; hour <= 24; ++hour) {
        // Integer math puts hour 12 at 20 + 403 = 423, the same x that xOf gives for 43200
        // seconds.
        const int x = 20 + 840 * hour / 25;
        s += "<line x1=\"" + num(x) + "\" y1=\"70\" x2=\"" + num(x) + "\" y2=\"90\" style=\"stroke:#000000;stroke-width:2\"/>" +
             "<text x=\"" + num(x - 3) + "\" y=\"110\" style=\"font-size:16px\">" + num(hour) + "</text>\r\n";
    }
    return s + "</symbol></defs>\r\n";
}

} // namespace

// Multiplies before dividing, in 64 bits: 21600 s (06:00) gives 20 + 806*21600/86400 = 221.
int pk_web_svg::xOf(int64_t seconds) { return int(kAxisX + kAxisWidth * seconds / kDay); }

tString pk_web_svg::printTimings_ts(int& y, bool enabled, tePkLangPhrase phrase, int x0, int width, uint8_t activity,
                                    bool allSlots, bool neverSleeps, const std::vector<tTimeSlot>& slots) {
    // The row moves down 100 before it is drawn, so the first row is at 100 and the next at 200;
    // getSvg sizes the picture to match.
    y += 100;
    tString row = axis(y) + label(pk_lang::get(phrase), x0, y + 40);
    // A disabled row keeps its axis and label but shows no bars.
    if (!enabled) return row;
    const int top = y + 50;
    if (neverSleeps) return row + bar(x0, top, width, 30);
    for (const tTimeSlot& slot : slots) {
        // allSlots draws every slot; otherwise only slots whose activity shares a bit with the
        // row's mask are drawn.
        if (!allSlots && !(slot.activity() & activity)) continue;
        const int64_t start = slot.start() < kDay ? slot.start() : kDay;
        const int64_t stop = slot.stop();
        if (stop <= kDay) {
            row += bar(xOf(start), top, xOf(stop) - xOf(start), 30);
        } else {
            // Past midnight: to the end of the day, and on from its start.
            row += bar(xOf(start), top, x0 + width - xOf(start), 30);
            // Example: 23:00 to 01:00 is start 82800 and stop 90000; the first bar runs from x 792
            // to 826, rest is 3600, and the second bar runs from 20 to xOf(3600) = 53.
            const int64_t rest = stop - kDay < kDay ? stop - kDay : kDay;
            row += bar(x0, top, xOf(rest) - x0, 30);
        }
    }
    return row;
}

tString pk_web_svg::getSvg(tstPkGeneralMethods* methods, const tString& uri) {
    if (!methods || uri.find("svg_timingConfig") == tString::npos) return tString();
    tBasicConfig basic;
    if (!methods->getBasicConfig || !methods->getBasicConfig(&basic)) return tString();
    tMobileConfig mobile;
    methods->getMobileConfig(&mobile);
    tDabConfig dab;
    if (!methods->getDabConfig(&dab)) dab = tDabConfig();
    tTimeslots timeslots;
    if (!methods->timeslots_get(&timeslots)) timeslots = tTimeslots();
    // Sleeping needs both energy saving and the user's sleep option; lacking either, every enabled
    // row is one full-day bar.
    const bool neverSleeps = !(basic.saveEnergyEna && methods->sleep_getOptions().userEnabled);

    const bool mobileRow = mobile.mobileEna;
    const bool dabRow = basic.dabEna;
    // 220 covers the update row and the slot row that is always drawn; each optional row adds 100,
    // so with mobile and DAB the height is 420.
    const int height = 220 + (mobileRow ? 100 : 0) + (dabRow ? 100 : 0);

    tString svg = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
                  "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\r\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                  "xmlns:ev=\"http://www.w3.org/2001/xml-events\" version=\"1.1\" baseProfile=\"full\" width=\"" +
                  num(kWidth) + "\" height=\"" + num(height) + "\">\r\n" + axisSymbol();
    // The update marker is 5 pixels wide; the modulo keeps a time beyond one day on the axis.
    svg += label(pk_lang::get(243), 20, 40) + axis(0) + bar(xOf(methods->daylyUpdateTime() % kDay), 50, 5, 30);
    int y = 0;
    svg += printTimings_ts(y, true, 25, kAxisX, kAxisWidth, 0, true, neverSleeps, timeslots.slots);
    if (mobileRow)
        svg += printTimings_ts(y, mobile.umtsControl.userEnabled || mobile.smsEnabled, 86, kAxisX, kAxisWidth,
                               tTimeSlot::ACT_MOBILE, false, neverSleeps, timeslots.slots);
    if (dabRow)
        svg += printTimings_ts(y, dab.userEnabled, 317, kAxisX, kAxisWidth, tTimeSlot::ACT_DAB, false, neverSleeps,
                               timeslots.slots);
    const tTime now = tTime::now();
    // The now-line runs from 5 to height - 5 and crosses all rows.
    const int x = xOf(now.hour() * 3600 + now.minute() * 60 + now.second());
    svg += "<line x1=\"" + num(x) + "\" y1=\"5\" x2=\"" + num(x) + "\" y2=\"" + num(height - 5) +
           "\" style=\"stroke:#ff0000;stroke-width:3;stroke-linecap:round\"/>\r\n</svg>\r\n";
    return svg;
}

/*
 * Tests pk_web_svg, which draws the daily timing chart as SVG from the controller's basic, mobile,
 * DAB, sleep and timeslot settings. chartMethods answers those getters from the global chart, and
 * SetUp resets it, so each test sets only the switches it needs. The tests check the height per
 * shown row, how seconds of the day map onto x, a slot running past midnight, and which bars each
 * row gets.
 */
#include "webcore/pk_web_svg.h"

#include <gtest/gtest.h>

#include "core/controller_types.h"
#include "core/tParam.h"
#include "protocol/pk_messageConfig.h"

namespace {

struct tFakeChart {
    bool mobileEna = false;
    bool dabEna = false;
    bool dabReceiverOn = true;
    bool saveEnergy = true;
    bool sleepEnabled = true;
    bool dataLink = true;
    // 43200 s is noon, where the daily update mark is drawn.
    int updateTime = 43200;
    tTimeslots slots;
};
tFakeChart chart;

tstPkGeneralMethods chartMethods() {
    tstPkGeneralMethods m;
    m.getBasicConfig = [](tBasicConfig* b) {
        b->dabEna = chart.dabEna;
        b->saveEnergyEna = chart.saveEnergy;
        return true;
    };
    m.getMobileConfig = [](tMobileConfig* c) {
        c->mobileEna = chart.mobileEna;
        c->umtsControl.userEnabled = chart.dataLink;
    };
    m.getDabConfig = [](tDabConfig* d) {
        d->userEnabled = chart.dabReceiverOn;
        return true;
    };
    m.daylyUpdateTime = [] { return chart.updateTime; };
    m.sleep_getOptions = [] {
        tstSleepOpt o;
        o.userEnabled = chart.sleepEnabled;
        return o;
    };
    m.timeslots_get = [](tTimeslots* out) {
        *out = chart.slots;
        return true;
    };
    return m;
}

// Counts matches that do not overlap by stepping past each one.
int count(const tString& text, const tString& part) {
    int n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != tString::npos; at += part.size()) ++n;
    return n;
}

class SvgChart : public ::testing::Test {
protected:
    void SetUp() override { chart = tFakeChart(); }
    tstPkGeneralMethods methods = chartMethods();
};

TEST_F(SvgChart, HeightGrowsWithTheShownRows) {
    // Each extra row, mobile and then DAB, adds 100 to the height, and the line ends 5 above the
    // bottom.
    const struct {
        bool mobile, dab;
        const char* size;
        const char* lineEnd;
    } cases[] = {{false, false, "width=\"900\" height=\"220\"", "y2=\"215\""},
                 {true, false, "width=\"900\" height=\"320\"", "y2=\"315\""},
                 {true, true, "width=\"900\" height=\"420\"", "y2=\"415\""}};
    for (const auto& c : cases) {
        chart.mobileEna = c.mobile;
        chart.dabEna = c.dab;
        const tString svg = pk_web_svg::getSvg(&methods, "/svg_timingConfig");
        EXPECT_NE(tString::npos, svg.find(c.size)) << svg;
        EXPECT_NE(tString::npos, svg.find(c.lineEnd)) << svg;
    }
    // Any other path, or no controller, gives an empty answer.
    EXPECT_EQ("", pk_web_svg::getSvg(&methods, "/svg_other"));
    EXPECT_EQ("", pk_web_svg::getSvg(nullptr, "/svg_timingConfig"));
}

TEST_F(SvgChart, TimesMapOntoTheAxis) {
    // x = 20 + 806 * seconds / 86400 in integer arithmetic: 43200 gives 423, 86400 gives 826, and
    // 3599 gives 20 + 33 = 53.
    EXPECT_EQ(20, pk_web_svg::xOf(0));
    EXPECT_EQ(20 + 806 * 43200 / 86400, pk_web_svg::xOf(43200));
    EXPECT_EQ(826, pk_web_svg::xOf(86400));
    EXPECT_EQ(20 + 806 * 3599 / 86400, pk_web_svg::xOf(3599));
}

TEST_F(SvgChart, SlotPastMidnightDrawsTwoBars) {
    // 22:00 to 30:00 runs past midnight to 06:00 the next day.
    chart.slots.slots.push_back(tTimeSlot("night", 22 * 3600, 30 * 3600, false, false));
    int y = 0;
    const tString row = pk_web_svg::printTimings_ts(y, true, 25, 20, 806, 0, true, false, chart.slots.slots);
    // Drawing the row moves y on by 100.
    EXPECT_EQ(100, y);
    // The slot splits at midnight: one bar from x 758 (22:00) to 826, width 68, and one from 20 to
    // x 221 (06:00), width 201.
    const int from22 = pk_web_svg::xOf(22 * 3600);
    EXPECT_NE(tString::npos, row.find("<rect x=\"" + tString::fromInt(from22) + "\" y=\"150\" width=\"" +
                                      tString::fromInt(826 - from22) + "\" height=\"30\""))
        << row;
    EXPECT_NE(tString::npos, row.find("<rect x=\"20\" y=\"150\" width=\"" +
                                      tString::fromInt(pk_web_svg::xOf(6 * 3600) - 20) + "\" height=\"30\""))
        << row;
}

TEST_F(SvgChart, RowsFollowTheirSwitches) {
    chart.mobileEna = true;
    chart.dabEna = true;
    chart.dabReceiverOn = false;
    chart.slots.slots.push_back(tTimeSlot("dab", 3600, 7200, true, false));
    chart.slots.slots.push_back(tTimeSlot("mobile", 7200, 10800, false, true));
    // Daily update mark, device row (both slots), mobile row (its slot);
    // the DAB row shows its axis and label only.
    tString svg = pk_web_svg::getSvg(&methods, "/svg_timingConfig");
    EXPECT_EQ(4, count(svg, "<rect "));
    EXPECT_EQ(4, count(svg, "<use xlink:href=\"#idLine\""));
    EXPECT_EQ(0, count(svg, "y=\"350\""));

    // Energy saving off: the device never sleeps, each enabled row one full bar.
    chart.saveEnergy = false;
    svg = pk_web_svg::getSvg(&methods, "/svg_timingConfig");
    // Three bars remain: the update mark, and one full-width bar of 806 each for the device row
    // and the mobile row.
    EXPECT_EQ(3, count(svg, "<rect "));
    EXPECT_EQ(2, count(svg, "width=\"806\""));
}

} // namespace

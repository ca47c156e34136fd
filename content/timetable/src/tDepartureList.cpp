/*
 * Builds one departure list per weekday from a TAFO file and answers next-departure questions.
 * loadDeparturesFromTafoXml reads the first plan through tTafoXml and turns every hour row of the
 * table matching each weekday into one tDeparture per hour and minute, with its footnote texts.
 * Both getNextDeparture overloads go through nextDeparture, which maps the clock time to today's
 * list and the next day's list.
 */
#include "tDepartureList.h"

#include "tTafoXml.h"

#include "kt/tXML.h"

#include <cstdio>

tDepartureList::tDepartureList() = default;

tDepartureList::~tDepartureList() { clear(); }

void tDepartureList::clear() {
    for (auto& day : days_) day.clear();
}

// Each departure sits in its own unique_ptr, so a returned pointer stays valid while more are
// appended, until clear() or destruction.
tDeparture* tDepartureList::addDeparture(unsigned char day, unsigned seconds) {
    if (day > 6) return nullptr;
    days_[day].push_back(std::make_unique<tDeparture>());
    days_[day].back()->time = seconds;
    return days_[day].back().get();
}

unsigned tDepartureList::getDepartureCount(unsigned char day) const {
    return day > 6 ? 0 : static_cast<unsigned>(days_[day].size());
}

tDeparture* tDepartureList::getDeparture(unsigned char day, unsigned index) const {
    if (day > 6 || index >= days_[day].size()) return nullptr;
    return days_[day][index].get();
}

tDeparture* tDepartureList::getNearestDeparture(unsigned char day, unsigned seconds) const {
    if (day > 6) return nullptr;
    // The lists keep the file's order, which need not be the order of time.
    tDeparture* best = nullptr;
    // The strict comparison means that, among equal times, the first in list order is returned.
    for (const auto& d : days_[day]) {
        if (d->time >= seconds && (!best || d->time < best->time)) best = d.get();
    }
    return best;
}

tDeparture* tDepartureList::nextDeparture(const tTime& now, bool& nextDay) const {
    // Only hours and minutes count: 8:14:50 gives s = 29640, so a departure at 8:14 still
    // qualifies.
    unsigned s = static_cast<unsigned>(now.hour() * 3600 + now.minute() * 60);
    int w = now.weekday();  // 0 Sunday
    // With 0 as Sunday, Sunday uses list 6 and its next day is Monday's list 0; Wednesday (3) uses
    // list 2, and its next day is list 3.
    unsigned char today = static_cast<unsigned char>(w == 0 ? 6 : w - 1);
    unsigned char tomorrow = static_cast<unsigned char>(w == 0 ? 0 : w);
    nextDay = false;
    if (tDeparture* d = getNearestDeparture(today, s)) return d;
    nextDay = true;
    return getNearestDeparture(tomorrow, 0);
}

tDeparture* tDepartureList::getNextDeparture(const tTime& now) const {
    bool nextDay = false;
    return nextDeparture(now, nextDay);
}

tString tDepartureList::getNextDeparture(const tTime& now, teDepartureLang lang) const {
    bool nextDay = false;
    const tDeparture* d = nextDeparture(now, nextDay);
    if (!d) {
        std::printf("could not find next departure\r\n");
        return tString();
    }
    tString text;
    tString notice;
    if (lang == LANG_GERMAN) {
        notice = " Bitte beachten Sie folgende Hinweise. ";
        text = "die n\xC3\xA4" "chste Abfahrt der Linie " + line_ + " nach " + destination_;
        unsigned s = static_cast<unsigned>(now.hour() * 3600 + now.minute() * 60);
        unsigned T = d->time;
        // A departure of the following day is always spoken with its clock time.
        bool far = nextDay || T < s || (T - s) / 60 > 30;
        // Example: now 8:00 (s = 28800) and a departure at 8:25 (T = 30300) give 25 minutes and
        // "in 25 Minuten". A gap above 30 minutes, such as 8:45, is spoken as a clock time
        // instead.
        unsigned minutes = far ? 0 : (T - s) / 60;
        if (far) {
            // Hours above 23 are used as stored, so a departure at 90600 s is spoken as 25:10 Uhr.
            text += " erfolgt um " + tString::fromUInt(T / 3600) + ":" + tString::fromUInt(T / 60 % 60) + " Uhr.";
        } else if (minutes == 1) {
            text += " erfolgt in einer Minute.";
        } else if (minutes >= 2) {
            text += " erfolgt in " + tString::fromUInt(minutes) + " Minuten.";
        } else {
            text += " erfolgt sofort.";
        }
    }
    // Footnotes follow the sentence, each ended with a period. notice stays empty for any language
    // other than German.
    if (!d->footnotes.empty()) {
        text += notice;
        for (const tString& f : d->footnotes) text += f + ". ";
    }
    return text;
}

void tDepartureList::loadDeparturesFromTafoXml(const tString& file) {
    tXML xml;
    bool parsed = xml.openFile(file.c_str());
    // The lists are cleared before the parse check, so they are empty even when the file fails.
    // Destination and line keep their earlier values in that case.
    clear();
    if (!parsed) return;
    tTafoXml tafo;
    tafo.readFromTafoXml(&xml);
    // If there are no plans, the selection stays unset. Every getter below then returns empty, no
    // table matches, and the lists stay empty.
    tafo.selectPlan(0);
    destination_ = tafo.getDestination();
    line_ = tafo.getLineName();
    // TAFO days 1 Monday .. 7 Sunday fill list day - 1. Each day takes only its first matching
    // table.
    for (int day = 1; day <= 7; ++day) {
        int t = tafo.getMatchingTimeTable(day);
        if (t < 0) continue;
        unsigned table = static_cast<unsigned>(t);
        for (unsigned r = 0; r < tafo.getTimeTableDepartureCount(table); ++r) {
            int first = tafo.getTimeTableDepartureHourFrom(table, r);
            int last = tafo.getTimeTableDepartureHourTo(table, r);
            // Hours of the service day make departure times: up to 47, as
            // timetables write trips after midnight as 24:xx, 25:xx.  A
            // hostile row could otherwise ask for billions of hours.
            if (first < 0) first = 0;
            if (last > 47) last = 47;
            for (int h = first; h <= last; ++h) {
                for (unsigned k = 0; k < tafo.getTimeTableDepartureMinuteCount(table, r); ++k) {
                    int m = tafo.getTimeTableDepartureMinute(table, r, k);
                    // Minutes outside 0..59 are skipped. h = 25 and m = 10 give (25 * 60 + 10) *
                    // 60 = 90600 seconds.
                    if (m < 0 || m > 59) continue;
                    tDeparture* d = addDeparture(static_cast<unsigned char>(day - 1),
                                                 static_cast<unsigned>((h * 60 + m) * 60));
                    for (uint16_t id : tafo.getTimeTableDepartureFootnotes(table, r, k)) {
                        // A footnote id with no text in the plan is dropped rather than stored as
                        // an empty entry.
                        tString text = tafo.getFootnoteByFootnoteId(id);
                        if (!text.empty()) d->footnotes.push_back(text);
                    }
                }
            }
        }
    }
}

/*
 * Answers questions about the one selected plan of a TAFO document read into tTafoXmlData. Every
 * getter goes through the bounds-checked chain plan(), timeTable(), getMinuteSet() and minute().
 * Each returns empty, 0 or -1 when the selection, table, row or minute does not exist, so the
 * selectPlan call after reading decides what all of them see. Footnote ids are turned into letters
 * for display, or into texts by lookup.
 */
#include "tTafoXml.h"

namespace {

tString letterOf(unsigned id) { return tString(1, static_cast<char>(id + 96)); }

} // namespace

tTafoXml::tTafoXml(bool debug) : debug_(debug), data_(new tTafoXmlData) {}

tTafoXml::~tTafoXml() = default;

unsigned tTafoXml::getPlanCnt() const { return static_cast<unsigned>(data_->plans.size()); }

void tTafoXml::selectPlan(unsigned index) {
    // An index past the end is ignored, so with no plans the earlier selection stays in place.
    if (index < data_->plans.size()) data_->selectedPlan = static_cast<int>(index);
}

// Each generated getter copies one field of the selected plan, or returns an empty string while
// plan() is null.
#define PLAN_TEXT(method, field)                         \
    tString tTafoXml::method() const {                   \
        const tTafoXmlData::tstPlans* p = data_->plan(); \
        return p ? p->field : tString();                 \
    }
PLAN_TEXT(getLineName, line)
PLAN_TEXT(getValidity, validity)
PLAN_TEXT(getConstructionWorkInfo, constructionInfo)
PLAN_TEXT(getDirection, direction)
PLAN_TEXT(getDestination, destination)
PLAN_TEXT(getStation, station)
PLAN_TEXT(getStationDescription, stationDescription)
#undef PLAN_TEXT

int tTafoXml::getTafoNr() const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    return p ? p->stopNumber : 0;
}

// The notification belongs to the whole document rather than to a plan, so it needs no selection.
tString tTafoXml::getNotification() const { return data_->notification; }

unsigned tTafoXml::getStationListCnt() const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    return p ? static_cast<unsigned>(p->stations.size()) : 0;
}

tString tTafoXml::getNameOfStationInList(unsigned i) const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    // The station getters share one rule: an index at or past the count gives an empty text, or
    // position 0.
    return p && i < p->stations.size() ? p->stations[i].name : tString();
}

tString tTafoXml::getMinuteOfStationInList(unsigned i) const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    return p && i < p->stations.size() ? p->stations[i].minute : tString();
}

int tTafoXml::getPositionOfStationInList(unsigned i) const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    return p && i < p->stations.size() ? p->stations[i].position : 0;
}

unsigned tTafoXml::getFootnoteCnt() const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    return p ? static_cast<unsigned>(p->footnotes.size()) : 0;
}

tString tTafoXml::getFootnoteText(unsigned i) const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    return p && i < p->footnotes.size() ? p->footnotes[i].text : tString();
}

tString tTafoXml::getFootnotePictureName(unsigned i) const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    return p && i < p->footnotes.size() ? p->footnotes[i].picture : tString();
}

tString tTafoXml::getFootnoteIndexStr(unsigned i) const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    // The letter comes from the footnote's id, not from the index i. After sortFootnotes, index 0
    // holds the smallest id.
    return p && i < p->footnotes.size() ? letterOf(p->footnotes[i].id) : tString();
}

tString tTafoXml::getFootnoteByFootnoteId(unsigned id) const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    if (!p) return tString();
    // A linear search; when ids repeat, only the first in list order is found.
    for (const auto& f : p->footnotes) {
        if (f.id == id) return f.text;
    }
    return tString();
}

unsigned tTafoXml::getTimeTableCnt() const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    return p ? static_cast<unsigned>(p->timetables.size()) : 0;
}

tString tTafoXml::getTimeTableHeadline(unsigned t) const {
    const tTafoXmlData::tstTimeTable* table = data_->timeTable(t);
    return table ? table->headline : tString();
}

tString tTafoXml::getHourText() const {
    // Only table 0 is read, so the hour and minute texts of other tables cannot be reached through
    // these two getters.
    const tTafoXmlData::tstTimeTable* table = data_->timeTable(0);
    return table ? table->hourText : tString();
}

tString tTafoXml::getMinuteText() const {
    const tTafoXmlData::tstTimeTable* table = data_->timeTable(0);
    return table ? table->minuteText : tString();
}

int tTafoXml::getMatchingTimeTable(int day) const {
    const tTafoXmlData::tstPlans* p = data_->plan();
    if (!p) return -1;
    for (size_t t = 0; t < p->timetables.size(); ++t) {
        const auto& table = p->timetables[t];
        // A table with no day class never matches.
        if (table.firstDay == -1) continue;
        // When lastDay is set, the day must fall in the inclusive range, so firstDay 1 and lastDay
        // 5 match days 1 to 5. Otherwise only firstDay itself matches. The first matching table in
        // order wins for every day it covers.
        bool match = table.lastDay != -1 ? (table.firstDay <= day && day <= table.lastDay) : day == table.firstDay;
        if (match) return static_cast<int>(t);
    }
    return -1;
}

unsigned tTafoXml::getTimeTableDepartureCount(unsigned t) const {
    const tTafoXmlData::tstTimeTable* table = data_->timeTable(t);
    return table ? static_cast<unsigned>(table->hours.size()) : 0;
}

int tTafoXml::getTimeTableDepartureHourFrom(unsigned t, unsigned r) const {
    const tTafoXmlData::tstTimeTable* table = data_->timeTable(t);
    // The 0 returned for a missing table or row is also a real hour, so callers bound r by
    // getTimeTableDepartureCount rather than test the result.
    return table && r < table->hours.size() ? table->hours[r].firstHour : 0;
}

int tTafoXml::getTimeTableDepartureHourTo(unsigned t, unsigned r) const {
    const tTafoXmlData::tstTimeTable* table = data_->timeTable(t);
    return table && r < table->hours.size() ? table->hours[r].lastHour : 0;
}

unsigned tTafoXml::getTimeTableDepartureMinuteCount(unsigned t, unsigned r) const {
    const tTafoXmlData::tstMinuteSet* set = data_->getMinuteSet(t, r);
    return set ? static_cast<unsigned>(set->minutes.size()) : 0;
}

int tTafoXml::getTimeTableDepartureMinute(unsigned t, unsigned r, unsigned k) const {
    const tTafoXmlData::tstMinute* m = data_->minute(t, r, k);
    return m ? m->minute : 0;
}

std::vector<uint16_t> tTafoXml::getTimeTableDepartureFootnotes(unsigned t, unsigned r, unsigned k) const {
    std::vector<uint16_t> ids;
    const tTafoXmlData::tstMinute* m = data_->minute(t, r, k);
    if (m) {
        // Each id is narrowed to 16 bits, so an id above 65535 keeps only its low 16 bits.
        for (unsigned id : m->footnoteRefs) ids.push_back(static_cast<uint16_t>(id));
    }
    return ids;
}

tString tTafoXml::getTimeTableDepartureMinuteIndexes(unsigned t, unsigned r, unsigned k) const {
    tString letters;
    // Footnote ids 1 and 3 give "ac"; a minute without references gives an empty string.
    for (uint16_t id : getTimeTableDepartureFootnotes(t, r, k)) letters += letterOf(id);
    return letters;
}

unsigned tTafoXml::getTimeTableMaxMinuteCount() const {
    unsigned most = 0;
    // Only the tables of the selected plan are counted. With no selection the loops do not run and
    // 0 is returned.
    for (unsigned t = 0; t < getTimeTableCnt(); ++t) {
        for (unsigned r = 0; r < getTimeTableDepartureCount(t); ++r) {
            unsigned n = getTimeTableDepartureMinuteCount(t, r);
            if (n > most) most = n;
        }
    }
    return most;
}

tString tTafoXml::getTextById(unsigned id) const {
    switch (id) {
    case 1: return getLineName();
    case 2: return getValidity();
    // The construction text gets a leading space even when it is empty, so id 3 never returns an
    // empty string.
    case 3: return " " + getConstructionWorkInfo();
    case 4: return getDirection();
    case 5: return getDestination();
    case 6: return getStationDescription();
    case 7: return getStation();
    default: return tString();
    }
}

tString tTafoXml::getTextIdDescription(unsigned id) {
    switch (id) {
    case 1: return "Liniennummer";
    case 2: return "G\xFCltigkeit";
    case 3: return "Baustelleninformation";
    case 4: return "Richtungstext";
    case 5: return "Zielhaltestelle";
    case 6: return "Haltestellentext";
    case 7: return "Name der aktuellen Haltestlle";
    default: return tString();
    }
}

tString tTafoXml::sPrintDebug() const {
    tString out;
    // Rows of every plan are listed, not only the selected one, followed by the shared minute
    // sets. Each entry ends with a carriage return; a minute 5 with footnotes 1 and 2 prints as "
    // 5(f1,f2,)".
    for (const auto& plan : data_->plans) {
        for (const auto& table : plan.timetables) {
            for (const auto& h : table.hours) {
                out += "HourSet (minSetId: " + tString::fromInt(h.minuteSetId) + "): start: " +
                       tString::fromInt(h.firstHour) + "; stop: " + tString::fromInt(h.lastHour) + "\r";
            }
        }
    }
    for (const auto& set : data_->minuteSets) {
        out += "minuteset (id: " + tString::fromInt(set.id) + "): ";
        for (const auto& m : set.minutes) {
            out += " " + tString::fromInt(m.minute) + "(";
            for (unsigned ref : m.footnoteRefs) out += "f" + tString::fromUInt(ref) + ",";
            out += ")";
        }
        out += "\r";
    }
    return out;
}

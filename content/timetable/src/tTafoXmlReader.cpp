// Reading TAFO plans from a parsed document into tTafoXmlData.
#include "tTafoXml.h"

#include "kt/tXML.h"

#include <climits>
#include <cstdio>

namespace {

// Day names of the headlines, examined in this order.
struct DayName {
    // Lowercase text searched for inside the lowercased headline.
    const char* name;
    // Day number, 1 for Monday through 7 for Sunday; both Saturday names give 6.
    int day;
};
// This order decides the range, not the headline's wording: the first name found becomes firstDay
// and each later one overwrites lastDay, so "Freitag und Montag" still gives 1 to 5.
const DayName kDayNames[] = {
    {"montag", 1}, {"dienstag", 2}, {"mittwoch", 3}, {"donnerstag", 4},
    {"freitag", 5}, {"samstag", 6}, {"sonnabend", 6}, {"sonntag", 7},
};

// Saturates instead of wrapping, so an hour attribute such as 99999999999 becomes INT_MAX.
int clampInt(int64_t v) {
    if (v < INT_MIN) return INT_MIN;
    if (v > INT_MAX) return INT_MAX;
    return static_cast<int>(v);
}

// Matches by substring of the lowercased headline, so "MONTAG bis SAMSTAG" yields 1 and 6.
// firstDay is set only while it is still -1. A headline naming one day sets only firstDay, and one
// naming none leaves both untouched.
void daysFromHeadline(tTafoXmlData::tstTimeTable& table) {
    tString lower = table.headline.toLower();
    for (const DayName& d : kDayNames) {
        if (!lower.contains(d.name)) continue;
        if (table.firstDay == -1) table.firstDay = d.day;
        else table.lastDay = d.day;
    }
}

// Takes the reference id of plan field 1, object 1, and reads the Nr of the Linie element with
// that idnr. When Nr is empty it falls back to LinKuerzel, which gives "7N" for the second test
// plan.
tString lineOf(const tXMLNode& plan, tTafoXmlData& data) {
    tString ref = data.getPlanfieldRefId(plan, 1, 1);
    // The reference is placed between single quotes in the queries below. One containing a quote
    // could close that literal and change what is selected, so such ids, like empty ones, give an
    // empty line.
    if (ref.empty() || ref.find('\'') != tString::npos) return tString();
    tString line = plan.first(".//Linie[@idnr='%s']/Nr", ref.c_str()).textUTF8();
    if (line.empty()) line = plan.first(".//Linie[@idnr='%s']/LinKuerzel", ref.c_str()).textUTF8();
    return line;
}

// Appends one station per Perle in document order. Position is 1 for PeLoc L_LESS and 2 for
// L_EQUAL; otherwise it is 4 when PKstCod reads NACH and 3 for anything else.
void readStations(const tXMLNode& planNode, tTafoXmlData::tstPlans& plan) {
    for (const tXMLNode& perle : planNode.select("Perlgr/PSWeg/Perle")) {
        tTafoXmlData::tstStation s;
        s.name = perle.first("HptName").textUTF8();
        s.minute = perle.first("Minute").textUTF8();
        tString loc = perle.attrUTF8("PeLoc");
        if (loc == "L_LESS") s.position = 1;
        else if (loc == "L_EQUAL") s.position = 2;
        else s.position = perle.first("PKstCod").textUTF8() == "NACH" ? 4 : 3;
        plan.stations.push_back(s);
    }
}

// A note whose text contains three spaces becomes several footnotes, one per part, all with the
// same id and picture; "a   b" with FussId 2 gives two entries with id 2. A missing, negative or
// too large FussId gives id 0.
void readFootnotes(const tXMLNode& planNode, tTafoXmlData::tstPlans& plan) {
    for (const tXMLNode& note : planNode.select("Fussblock/Fussnote")) {
        int64_t id = note.attrIntDef("FussId", 0);
        tString text = note.first("FussText").textUTF8();
        tString picture = note.first("Bild/Datei").textUTF8();
        tStringList parts;
        if (text.contains("   ")) parts.separateString(text, "   ", false);
        else parts.push_back(text);
        for (const tString& part : parts) {
            tTafoXmlData::tstFootnote f;
            f.id = id < 0 || id > UINT_MAX ? 0u : static_cast<unsigned>(id);
            f.text = part;
            f.picture = picture;
            plan.footnotes.push_back(f);
        }
    }
}

// Minute text that is not a number becomes 0. A FussRef that is missing (default -1), negative or
// beyond unsigned range is dropped rather than stored.
void readMinutes(const tXMLNode& row, tTafoXmlData::tstMinuteSet& set) {
    for (const tXMLNode& minuteText : row.select("MinuteText")) {
        tTafoXmlData::tstMinute m;
        m.minute = minuteText.first("Minute").text().toIntDef(0);
        for (const tXMLNode& footnote : minuteText.select("Fussobjekt")) {
            int64_t ref = footnote.attrIntDef("FussRef", -1);
            if (ref < 0 || ref > UINT_MAX) continue;
            m.footnoteRefs.push_back(static_cast<unsigned>(ref));
        }
        set.minutes.push_back(m);
    }
}

// Only Stunde rows with Takt 1 become hours. Each row spans firstHour to lastHour: Std=5 with
// Text="7" covers 5 to 7. An empty or single-space Text, or one that is not a number, keeps a
// one-hour row.
void readTimeTables(const tXMLNode& planNode, tTafoXmlData& data, tTafoXmlData::tstPlans& plan) {
    for (const tXMLNode& tableNode : planNode.select("AbfZeitTab")) {
        tTafoXmlData::tstTimeTable table;
        // Headline and unit texts use text() rather than textUTF8(), and the tests see their
        // ISO-8859-1 bytes unchanged.
        table.headline = tableNode.first("Tagesart/Zeile").text();
        table.minuteText = tableNode.first("Einheit/Zeile").text();
        table.hourText = tableNode.first("Einheit/StdTitel/Zeile").text();
        // Must follow the headline assignment, since the days come from that text.
        daysFromHeadline(table);
        for (const tXMLNode& row : tableNode.select("Stunde")) {
            if (row.attrIntDef("Takt", 0) != 1) continue;
            tTafoXmlData::tstHour hour;
            hour.firstHour = clampInt(row.attrIntDef("Std", 0));
            hour.lastHour = hour.firstHour;
            tString text = row.attrUTF8("Text");
            if (!text.empty() && text != " ") hour.lastHour = text.toIntDef(hour.firstHour);
            tTafoXmlData::tstMinuteSet set;
            readMinutes(row, set);
            // addMinuteSet hands back the id of an equal stored set, or stores this one, so rows
            // with the same minutes and references share one id.
            hour.minuteSetId = data.addMinuteSet(set);
            table.hours.push_back(hour);
        }
        plan.timetables.push_back(table);
    }
}

} // namespace

// Returns false only when there is no data object, no document, or a document that did not load. A
// document without any /AFP/Plan still returns true.
bool tTafoXml::readFromTafoXml(tXML* document) {
    if (!data_ || !document || !document->fileOk()) return false;
    tTafoXmlData& data = *data_;
    int p = 0;
    for (const tXMLNode& planNode : document->select("/AFP/Plan")) {
        // Set to the plan's 1-based position before its fields are read, and left at the last
        // plan's number afterwards.
        data.selectedPlan = ++p;
        tTafoXmlData::tstPlans plan;
        plan.line = lineOf(planNode, data);
        // A missing or non-numeric HptNr gives 0.
        plan.stopNumber = planNode.first("KopfBlock/Haltepunkt/HptNr").text().toIntDef(0);
        plan.validity = data.getPlanfieldRefContent(planNode, 2, 1);
        plan.constructionInfo = data.getPlanfieldRefContent(planNode, 3, 1);
        plan.direction = data.getPlanfieldRefContent(planNode, 11, 1);
        plan.destination = data.getPlanfieldRefContent(planNode, 11, 2);
        plan.station = data.getPlanfieldRefContent(planNode, 13, 1);
        plan.stationDescription = data.getPlanfieldRefContent(planNode, 13, 2);
        readStations(planNode, plan);
        readFootnotes(planNode, plan);
        readTimeTables(planNode, data, plan);
        data.plans.push_back(std::move(plan));
    }
    // Runs once, after all plans, over the footnotes they collected.
    data.sortFootnotes();
    // The listing is printed only when debug_ is set.
    if (debug_) std::fputs(sPrintDebug().c_str(), stdout);
    return true;
}

// Reading TAFO plans from a parsed document into tTafoXmlData.
#include "tTafoXml.h"

#include "kt/tXML.h"

#include <climits>
#include <cstdio>

namespace {

// Day names of the headlines, examined in this order.
struct DayName {
    const char* name;
    int day;
};
const DayName kDayNames[] = {
    {"montag", 1}, {"dienstag", 2}, {"mittwoch", 3}, {"donnerstag", 4},
    {"freitag", 5}, {"samstag", 6}, {"sonnabend", 6}, {"sonntag", 7},
};

int clampInt(int64_t v) {
    if (v < INT_MIN) return INT_MIN;
    if (v > INT_MAX) return INT_MAX;
    return static_cast<int>(v);
}

void daysFromHeadline(tTafoXmlData::tstTimeTable& table) {
    tString lower = table.headline.toLower();
    for (const DayName& d : kDayNames) {
        if (!lower.contains(d.name)) continue;
        if (table.firstDay == -1) table.firstDay = d.day;
        else table.lastDay = d.day;
    }
}

tString lineOf(tXML* xml, tTafoXmlData& data) {
    tString ref = data.getPlanfieldRefId(xml, 1, 1);
    if (ref.empty() || ref.find('\'') != tString::npos) return tString();
    int p = data.selectedPlan;
    tString line = xml->GetXUTF8("//Plan[%i]//Linie[@idnr='%s']/Nr", p, ref.c_str());
    if (line.empty()) line = xml->GetXUTF8("//Plan[%i]//Linie[@idnr='%s']/LinKuerzel", p, ref.c_str());
    return line;
}

void readStations(tXML* xml, int p, tTafoXmlData::tstPlans& plan) {
    int n = xml->GetXCnt("//Plan[%i]/Perlgr/PSWeg/Perle", p);
    for (int i = 1; i <= n; ++i) {
        tTafoXmlData::tstStation s;
        s.name = xml->GetXUTF8("//Plan[%i]/Perlgr/PSWeg/Perle[%i]/HptName", p, i);
        s.minute = xml->GetXUTF8("//Plan[%i]/Perlgr/PSWeg/Perle[%i]/Minute", p, i);
        tString loc = xml->GetXAttrUTF8("PeLoc", "//Plan[%i]/Perlgr/PSWeg/Perle[%i]", p, i);
        if (loc == "L_LESS") s.position = 1;
        else if (loc == "L_EQUAL") s.position = 2;
        else s.position = xml->GetXUTF8("//Plan[%i]/Perlgr/PSWeg/Perle[%i]/PKstCod", p, i) == "NACH" ? 4 : 3;
        plan.stations.push_back(s);
    }
}

void readFootnotes(tXML* xml, int p, tTafoXmlData::tstPlans& plan) {
    int n = xml->GetXCnt("//Plan[%i]/Fussblock/Fussnote", p);
    for (int i = 1; i <= n; ++i) {
        int64_t id = xml->GetXAttrIntDef("FussId", 0, "//Plan[%i]/Fussblock/Fussnote[%i]", p, i);
        tString text = xml->GetXUTF8("//Plan[%i]/Fussblock/Fussnote[%i]/FussText", p, i);
        tString picture = xml->GetXUTF8("//Plan[%i]/Fussblock/Fussnote[%i]/Bild/Datei", p, i);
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

void readMinutes(tXML* xml, int p, int t, int r, tTafoXmlData::tstMinuteSet& set) {
    int n = xml->GetXCnt("//Plan[%i]/AbfZeitTab[%i]/Stunde[%i]/MinuteText", p, t, r);
    for (int k = 1; k <= n; ++k) {
        tTafoXmlData::tstMinute m;
        m.minute = xml->GetX("//Plan[%i]/AbfZeitTab[%i]/Stunde[%i]/MinuteText[%i]/Minute", p, t, r, k).toIntDef(0);
        int refs = xml->GetXCnt("//Plan[%i]/AbfZeitTab[%i]/Stunde[%i]/MinuteText[%i]/Fussobjekt", p, t, r, k);
        for (int j = 1; j <= refs; ++j) {
            int64_t ref = xml->GetXAttrIntDef(
                "FussRef", -1, "//Plan[%i]/AbfZeitTab[%i]/Stunde[%i]/MinuteText[%i]/Fussobjekt[%i][@FussRef]", p, t,
                r, k, j);
            if (ref < 0 || ref > UINT_MAX) continue;
            m.footnoteRefs.push_back(static_cast<unsigned>(ref));
        }
        set.minutes.push_back(m);
    }
}

void readTimeTables(tXML* xml, int p, tTafoXmlData& data, tTafoXmlData::tstPlans& plan) {
    int n = xml->GetXCnt("//Plan[%i]/AbfZeitTab", p);
    for (int t = 1; t <= n; ++t) {
        tTafoXmlData::tstTimeTable table;
        table.headline = xml->GetX("//Plan[%i]/AbfZeitTab[%i]/Tagesart/Zeile", p, t);
        table.minuteText = xml->GetX("//Plan[%i]/AbfZeitTab[%i]/Einheit/Zeile", p, t);
        table.hourText = xml->GetX("//Plan[%i]/AbfZeitTab[%i]/Einheit/StdTitel/Zeile", p, t);
        daysFromHeadline(table);
        int rows = xml->GetXCnt("//Plan[%i]/AbfZeitTab[%i]/Stunde", p, t);
        for (int r = 1; r <= rows; ++r) {
            if (xml->GetXAttrIntDef("Takt", 0, "//Plan[%i]/AbfZeitTab[%i]/Stunde[%i]", p, t, r) != 1) continue;
            tTafoXmlData::tstHour hour;
            hour.firstHour = clampInt(xml->GetXAttrIntDef("Std", 0, "//Plan[%i]/AbfZeitTab[%i]/Stunde[%i]", p, t, r));
            hour.lastHour = hour.firstHour;
            tString text = xml->GetXAttrUTF8("Text", "//Plan[%i]/AbfZeitTab[%i]/Stunde[%i]", p, t, r);
            if (!text.empty() && text != " ") hour.lastHour = text.toIntDef(hour.firstHour);
            tTafoXmlData::tstMinuteSet set;
            readMinutes(xml, p, t, r, set);
            hour.minuteSetId = data.addMinuteSet(set);
            table.hours.push_back(hour);
        }
        plan.timetables.push_back(table);
    }
}

} // namespace

bool tTafoXml::readFromTafoXml(tXML* document) {
    if (!data_ || !document || !document->fileOk()) return false;
    tTafoXmlData& data = *data_;
    int plans = document->GetXCnt("/AFP/Plan");
    for (int p = 1; p <= plans; ++p) {
        data.selectedPlan = p;
        tTafoXmlData::tstPlans plan;
        plan.line = lineOf(document, data);
        plan.stopNumber = document->GetX("//Plan[%i]/KopfBlock/Haltepunkt/HptNr", p).toIntDef(0);
        plan.validity = data.getPlanfieldRefContent(document, 2, 1);
        plan.constructionInfo = data.getPlanfieldRefContent(document, 3, 1);
        plan.direction = data.getPlanfieldRefContent(document, 11, 1);
        plan.destination = data.getPlanfieldRefContent(document, 11, 2);
        plan.station = data.getPlanfieldRefContent(document, 13, 1);
        plan.stationDescription = data.getPlanfieldRefContent(document, 13, 2);
        readStations(document, p, plan);
        readFootnotes(document, p, plan);
        readTimeTables(document, p, data, plan);
        data.plans.push_back(std::move(plan));
    }
    data.sortFootnotes();
    if (debug_) std::fputs(sPrintDebug().c_str(), stdout);
    return true;
}

#pragma once
// Stop timetables in the TAFO XML format ("/AFP/Plan"): one or more printed
// plans of a line at a stop, each with its header texts, the route, the
// footnotes and one departure table per class of days.  tTafoXml reads a
// parsed document into tTafoXmlData and answers questions about the selected
// plan.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kt/tString.h"

class tXML;
class tXMLNode;

class tTafoXmlData {
public:
    // One stop on the route.
    struct tstStation {
        tString name;
        tString minute;     // travel-time text
        int position = 0;   // 1 "L_LESS", 2 "L_EQUAL", else 4 stop code "NACH", 3 any other code
    };
    struct tstFootnote {
        unsigned id = 0;
        tString text;
        tString picture;    // an image file name
    };
    // One departure minute with the ids of the footnotes that apply to it.
    struct tstMinute {
        int minute = 0;
        std::vector<unsigned> footnoteRefs;
    };
    // Equal sets are stored once; the id is the position in the list of sets.
    struct tstMinuteSet {
        int id = -1;
        std::vector<tstMinute> minutes;
    };
    // One row of a departure table: the set's minutes apply to every hour
    // from the first to the last.
    struct tstHour {
        int minuteSetId = -1;
        int firstHour = 0;
        int lastHour = 0;
    };
    struct tstTimeTable {
        tString headline;     // the class of days, ISO-8859-1
        tString minuteText;   // the unit line, ISO-8859-1
        tString hourText;     // the hour column's title, ISO-8859-1
        std::vector<tstHour> hours;
        int firstDay = -1;    // 1 Monday .. 7 Sunday, -1 none
        int lastDay = -1;
    };
    struct tstPlans {
        int stopNumber = 0;
        tString line;
        tString validity;
        tString constructionInfo;
        tString direction;
        tString destination;
        tString station;
        tString stationDescription;
        std::vector<tstStation> stations;
        std::vector<tstTimeTable> timetables;
        std::vector<tstFootnote> footnotes;
    };

    std::vector<tstMinuteSet> minuteSets;   // shared by all plans and tables
    std::vector<tstPlans> plans;
    int selectedPlan = -1;
    tString notification;

    // While reading, selectedPlan holds the 1-based number of the plan read.
    // The "oref" of object `object` of plan field `field` of the plan
    // element; empty when none.
    tString getPlanfieldRefId(const tXMLNode& plan, int field, int object);
    // The text of the plan's element the reference names; empty without
    // reference.
    tString getPlanfieldRefContent(const tXMLNode& plan, int field, int object);
    // The id of the equal stored set, or of the newly appended copy.
    int addMinuteSet(tstMinuteSet& set);
    // The minute set of row r of table t of the selected plan, or null.
    const tstMinuteSet* getMinuteSet(unsigned t, unsigned r) const;
    // Each plan's footnotes by ascending id, equal ids keeping their order.
    void sortFootnotes();

    // The selected plan, or null when no valid plan is selected.
    const tstPlans* plan() const;
    const tstTimeTable* timeTable(unsigned t) const;
    const tstMinute* minute(unsigned t, unsigned r, unsigned k) const;

private:
    // The stored sets by content (their position in minuteSets), so that a
    // long timetable finds equal sets without comparing with every one;
    // rebuilt when minuteSets was changed from outside.
    std::unordered_map<std::string, size_t> minuteSetIndex_;
    size_t indexedSets_ = 0;
};

class tTafoXml {
public:
    // debug: after reading, write the listing of sPrintDebug() to standard output.
    explicit tTafoXml(bool debug = false);
    ~tTafoXml();
    tTafoXml(const tTafoXml&) = delete;
    tTafoXml& operator=(const tTafoXml&) = delete;

    // Reads every plan; false when the document is missing or unusable.
    // Afterwards no plan is selected: call selectPlan first.
    bool readFromTafoXml(tXML* document);

    unsigned getPlanCnt() const;
    // Selects plan index (from 0) when it exists, else keeps the selection.
    void selectPlan(unsigned index);

    // Texts of the selected plan; empty when no valid plan is selected.
    tString getLineName() const;
    tString getValidity() const;
    tString getConstructionWorkInfo() const;
    tString getDirection() const;
    tString getDestination() const;
    tString getStation() const;
    tString getStationDescription() const;
    int getTafoNr() const;
    tString getNotification() const;

    unsigned getStationListCnt() const;
    tString getNameOfStationInList(unsigned i) const;
    tString getMinuteOfStationInList(unsigned i) const;
    int getPositionOfStationInList(unsigned i) const;

    unsigned getFootnoteCnt() const;
    tString getFootnoteText(unsigned i) const;
    tString getFootnotePictureName(unsigned i) const;
    // One letter: the character with code id + 96 ("a" for id 1).
    tString getFootnoteIndexStr(unsigned i) const;
    // The text of the first footnote with that id; empty when none.
    tString getFootnoteByFootnoteId(unsigned id) const;

    unsigned getTimeTableCnt() const;
    tString getTimeTableHeadline(unsigned t) const;
    // Hour and minute texts of the selected plan's first table.
    tString getHourText() const;
    tString getMinuteText() const;
    // The first table covering day (1 Monday .. 7 Sunday); -1 when none.
    int getMatchingTimeTable(int day) const;
    unsigned getTimeTableDepartureCount(unsigned t) const;
    int getTimeTableDepartureHourFrom(unsigned t, unsigned r) const;
    int getTimeTableDepartureHourTo(unsigned t, unsigned r) const;
    unsigned getTimeTableDepartureMinuteCount(unsigned t, unsigned r) const;
    int getTimeTableDepartureMinute(unsigned t, unsigned r, unsigned k) const;
    std::vector<uint16_t> getTimeTableDepartureFootnotes(unsigned t, unsigned r, unsigned k) const;
    // The footnote ids of minute k as letters (id + 96 each).
    tString getTimeTableDepartureMinuteIndexes(unsigned t, unsigned r, unsigned k) const;
    unsigned getTimeTableMaxMinuteCount() const;

    // 1 line, 2 validity, 3 " " + construction information, 4 direction,
    // 5 destination, 6 station description, 7 station; else empty.
    tString getTextById(unsigned id) const;
    static tString getTextIdDescription(unsigned id);

    // A listing of all hour rows and minute sets, for debugging.
    tString sPrintDebug() const;

    const tTafoXmlData& data() const { return *data_; }

private:
    bool debug_;
    std::unique_ptr<tTafoXmlData> data_;
};

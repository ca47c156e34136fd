#include "tTafoXml.h"

#include "kt/tXML.h"

#include <algorithm>

namespace {

// A reference goes into an XPath literal in single quotes; one holding a
// quote could change the query, so it names nothing.
bool usableReference(const tString& ref) { return !ref.empty() && ref.find('\'') == tString::npos; }

bool sameMinutes(const tTafoXmlData::tstMinuteSet& a, const tTafoXmlData::tstMinuteSet& b) {
    if (a.minutes.size() != b.minutes.size()) return false;
    for (size_t i = 0; i < a.minutes.size(); ++i) {
        if (a.minutes[i].minute != b.minutes[i].minute) return false;
        if (a.minutes[i].footnoteRefs != b.minutes[i].footnoteRefs) return false;
    }
    return true;
}

} // namespace

tString tTafoXmlData::getPlanfieldRefId(const tXMLNode& plan, int field, int object) {
    return plan.first("PlanFeld[@Pidnr=%i]/Objekt[%i][@oref]", field, object).attrUTF8("oref");
}

tString tTafoXmlData::getPlanfieldRefContent(const tXMLNode& plan, int field, int object) {
    tString ref = getPlanfieldRefId(plan, field, object);
    if (!usableReference(ref)) return tString();
    return plan.first("descendant::*[attribute::idnr='%s']", ref.c_str()).textUTF8();
}

int tTafoXmlData::addMinuteSet(tstMinuteSet& set) {
    for (const tstMinuteSet& s : minuteSets) {
        if (sameMinutes(s, set)) return s.id;
    }
    set.id = static_cast<int>(minuteSets.size());
    minuteSets.push_back(set);
    return set.id;
}

const tTafoXmlData::tstPlans* tTafoXmlData::plan() const {
    if (selectedPlan < 0 || static_cast<size_t>(selectedPlan) >= plans.size()) return nullptr;
    return &plans[static_cast<size_t>(selectedPlan)];
}

const tTafoXmlData::tstTimeTable* tTafoXmlData::timeTable(unsigned t) const {
    const tstPlans* p = plan();
    if (!p || t >= p->timetables.size()) return nullptr;
    return &p->timetables[t];
}

const tTafoXmlData::tstMinuteSet* tTafoXmlData::getMinuteSet(unsigned t, unsigned r) const {
    const tstTimeTable* table = timeTable(t);
    if (!table || r >= table->hours.size()) return nullptr;
    int id = table->hours[r].minuteSetId;
    if (id < 0 || static_cast<size_t>(id) >= minuteSets.size()) return nullptr;
    return &minuteSets[static_cast<size_t>(id)];
}

const tTafoXmlData::tstMinute* tTafoXmlData::minute(unsigned t, unsigned r, unsigned k) const {
    const tstMinuteSet* set = getMinuteSet(t, r);
    if (!set || k >= set->minutes.size()) return nullptr;
    return &set->minutes[k];
}

void tTafoXmlData::sortFootnotes() {
    for (tstPlans& p : plans) {
        std::stable_sort(p.footnotes.begin(), p.footnotes.end(),
                         [](const tstFootnote& a, const tstFootnote& b) { return a.id < b.id; });
    }
}

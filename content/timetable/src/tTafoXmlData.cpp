/*
 * Holds the parsed TAFO plans and the helpers used while reading them: XPath lookups of plan-field
 * references, and minute sets stored once each through a content index. It also holds
 * bounds-checked accessors chained as minute() to getMinuteSet() to timeTable() to plan(); each
 * returns null on any out-of-range index.
 */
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

// Equal for equal sets: each minute with the number and values of its
// footnote references.
std::string contentKey(const tTafoXmlData::tstMinuteSet& set) {
    std::string key;
    // Each value is appended as its 8 raw bytes. Storing the footnote count keeps sets apart:
    // minute 5 with footnote 1 gives 5,1,1, and minutes 5 and 1 without footnotes give 5,0,1,0.
    // Without the counts, both would be 5,1.
    auto add = [&key](int64_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (const tTafoXmlData::tstMinute& m : set.minutes) {
        add(m.minute);
        add(static_cast<int64_t>(m.footnoteRefs.size()));
        for (unsigned ref : m.footnoteRefs) add(ref);
    }
    return key;
}

} // namespace

tString tTafoXmlData::getPlanfieldRefId(const tXMLNode& plan, int field, int object) {
    // Objekt[%i] is XPath's 1-based position among the field's objects, and that object is taken
    // only when it has an oref.
    return plan.first("PlanFeld[@Pidnr=%i]/Objekt[%i][@oref]", field, object).attrUTF8("oref");
}

tString tTafoXmlData::getPlanfieldRefContent(const tXMLNode& plan, int field, int object) {
    tString ref = getPlanfieldRefId(plan, field, object);
    if (!usableReference(ref)) return tString();
    // Any descendant of the plan whose idnr equals the reference is taken.
    return plan.first("descendant::*[attribute::idnr='%s']", ref.c_str()).textUTF8();
}

int tTafoXmlData::addMinuteSet(tstMinuteSet& set) {
    // indexedSets_ counts the sets already in the index. If minuteSets is now shorter, sets were
    // removed from outside and the index is rebuilt from scratch; the loop then indexes any sets
    // appended from outside.
    if (indexedSets_ > minuteSets.size()) {
        minuteSetIndex_.clear();
        indexedSets_ = 0;
    }
    for (; indexedSets_ < minuteSets.size(); ++indexedSets_)
        minuteSetIndex_.emplace(contentKey(minuteSets[indexedSets_]), indexedSets_);

    std::string key = contentKey(set);
    const auto it = minuteSetIndex_.find(key);
    // A match returns the stored set's id and leaves minuteSets unchanged. A new set gets its
    // position as id, and this id is also written into the caller's set.
    if (it != minuteSetIndex_.end() && sameMinutes(minuteSets[it->second], set)) return minuteSets[it->second].id;
    set.id = static_cast<int>(minuteSets.size());
    minuteSets.push_back(set);
    minuteSetIndex_.emplace(std::move(key), indexedSets_++);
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
        // stable_sort keeps footnotes with equal ids in file order, so getFootnoteByFootnoteId
        // still finds the first of them.
        std::stable_sort(p.footnotes.begin(), p.footnotes.end(),
                         [](const tstFootnote& a, const tstFootnote& b) { return a.id < b.id; });
    }
}

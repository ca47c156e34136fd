/*
 * Fakes the scheduler behind the schedule actions on one global, `fake`: its local schedules are
 * the data the actions change, and `changes` lists each request as a line of text. The methods
 * table is built once, and since its lambdas go through the global, resetting `fake` in SetUp
 * refreshes it; calls() builds a new table on each call. Most mutating calls record the request
 * before checking the index, so a recorded line does not prove success. changeEntry records only
 * after the action's edit accepts a copy of the entry.
 */
#include "schedule_fake.h"

#include "core/tFrameList.h"

namespace schedtest {

tFake fake;

namespace {

webstatus::tScheduleRecord* schedule(uint32_t index) {
    // Null for an index past the end, e.g. index 2 when there are two schedules.
    return index < fake.local.size() ? &fake.local[index] : nullptr;
}

} // namespace

tstPkGeneralMethods& methods() {
    static tstPkGeneralMethods m = [] {
        tstPkGeneralMethods t;
        t.getCurrentSchedule = [] { return fake.current; };
        t.saveConfig = [](const char* reason) {
            fake.changes.push_back(tString("save ") + reason);
            return true;
        };
        t.addDeviceEvent = [](tePkEvent event, const tStringList& args) {
            // Events are recorded by number alone, with a marker when arguments are present.
            fake.changes.push_back("event " + tString::fromInt(event) + (args.empty() ? "" : " with arguments"));
            return true;
        };
        t.sched_addNewLocalSchedulEntry = [](uint32_t index) {
            fake.changes.push_back("add " + tString::fromUInt(index));
            return schedule(index) != nullptr;
        };
        t.listAvailableImages = [](bool) { return fake.images; };
        t.filePresent = [](const tString& name, tString*, bool) { return fake.present.count(name) != 0; };
        t.user_hasRight = [](int, teUserRight) { return fake.userMay; };
        t.getFrameList = [](tFrameList* out, bool) {
            out->add("first frame", 0);
            out->add("second frame", 1);
            // Two frames, numbered 0 and 1; the count 2 is returned.
            return 2;
        };
        return t;
    }();
    return m;
}

webstatus::tScheduleCalls calls() {
    webstatus::tScheduleCalls c;
    c.localSchedules = [](std::vector<webstatus::tScheduleRecord>* out) {
        // With the scheduler switched off, both schedule lists fail.
        if (!fake.scheduler) return false;
        *out = fake.local;
        return true;
    };
    c.centralSchedules = [](pk_messageSetSchedulesReq* out) {
        if (!fake.scheduler) return false;
        *out = fake.central;
        return true;
    };
    c.setCurrent = [](const tString& name) {
        fake.changes.push_back("setCurrent " + name);
        // Accepts only a local schedule's name; the request is recorded either way.
        for (const auto& s : fake.local)
            if (s.name == name) {
                fake.current = name;
                return true;
            }
        return false;
    };
    c.changeEntry = [](uint32_t s, uint32_t e, const webstatus::tScheduleEntryEdit& edit) {
        webstatus::tScheduleRecord* sched = schedule(s);
        if (!sched || e >= sched->entries.size()) return false;
        webstatus::tScheduleEntryRecord changed = sched->entries[e];
        // The edit works on a copy, so a refused edit leaves the stored entry and the record of
        // changes as they were.
        if (!edit(changed)) return false;
        sched->entries[e] = changed;
        fake.changes.push_back("change " + tString::fromUInt(s) + " " + tString::fromUInt(e));
        return true;
    };
    c.rename = [](uint32_t index, const tString& name) {
        fake.changes.push_back("rename " + tString::fromUInt(index) + " " + name);
        return schedule(index) != nullptr;
    };
    c.remove = [](uint32_t index) {
        fake.changes.push_back("remove " + tString::fromUInt(index));
        return schedule(index) != nullptr;
    };
    c.removeEntry = [](uint32_t s, uint32_t e) {
        fake.changes.push_back("removeEntry " + tString::fromUInt(s) + " " + tString::fromUInt(e));
        return schedule(s) != nullptr;
    };
    return c;
}

webstatus::tScheduleEntryRecord entry(webstatus::tScheduleEntryRecord::Kind kind, uint32_t dayTime, const char* file,
                                      uint8_t weekdays) {
    webstatus::tScheduleEntryRecord e;
    e.kind = kind;
    e.dayTime = dayTime;
    e.file = file;
    e.weekdays = weekdays;
    // Date entries get a fixed day, month and year; the day, 14, differs from the 24 the change
    // form sends, so a test can tell which one was kept.
    if (kind == webstatus::tScheduleEntryRecord::DATE) {
        e.day = 14;
        e.month = 12;
        e.year = 2026;
    }
    return e;
}

} // namespace schedtest

/*
 * Renders the schedule page as pieces appended to the caller's list. The local part, present only
 * when calls_.localSchedules exists and succeeds, holds an upload form, a current-schedule
 * selector, and per schedule its rename and remove forms, one edit form and image cell per entry,
 * and an add-entry button, followed by an add-schedule button. A read-only table of the central
 * schedules follows when calls_.centralSchedules fills the message. Schedules and entries are
 * identified in the forms by their 1-based position in the returned vectors, so the ids depend on
 * the order that call delivers. Text from files and the server is escaped through htmlText,
 * htmlAttr and the imagesmarkup helpers.
 */
#include "pk_wp_schedule.h"

#include "core/pk_lang.h"
#include "core/pk_user.h"
#include "core/tFrameList.h"
#include "file_texts.h"
#include "file_types.h"
#include "images_markup.h"
#include "kt/tTime.h"
#include "protocol/pk_messageSchedules.h"
#include "webcore/pk_web_dropDownLists.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"
#include "webcore/pk_web_timeInputs.h"
#include "webstatus/status_calls.h"

using H = pk_web_htmlHelper;
using webstatus::tScheduleEntryRecord;
using webstatus::tScheduleRecord;

namespace {

const char* const kCrLf = "\r\n";

tString scheduleText(unsigned phrase) { return pk_lang::get(static_cast<tePkLangPhrase>(phrase)); }
tString countText(uint64_t n) { return tString::fromUInt(n); }
tString signedNumber(int64_t n) { return tString::fromInt(n); }

// All three kind radios of one entry form share "selSchedExec", so exactly one kind is submitted,
// with the values written here ("date", "weekly", "dayly").
tString radio(const char* value, bool checked) {
    return tString("<input type=\"radio\" name=\"selSchedExec\" value=\"") + value + "\"" +
           (checked ? " checked=\"checked\"" : "") + ">";
}

// Both ids are 1-based positions: schedule n and entry m in the vectors shown on the page.
tString hiddenIds(unsigned schedule, unsigned entry) {
    return H::inputHiddenInt("idSched", schedule) + H::inputHiddenInt("idEntry", entry);
}

// The file name the rename form shows: without its extension, which the
// form adds back as ".txt".
tString withoutExtension(const tString& name) {
    // A leading dot alone keeps the whole name, so ".txt" stays ".txt" rather than becoming empty.
    // "a.b.txt" becomes "a.b", and a name without a dot is unchanged.
    const size_t dot = name.rfind('.');
    return dot == tString::npos || dot == 0 ? name : tString(name.substr(0, dot));
}

// Bit 0 is Monday through bit 6, Sunday, with captions from phrases 452 to 458. For example,
// weekdays 0x41 checks Monday and Sunday.
tString weekdayTable(uint8_t weekdays) {
    static const char* const kKeys[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    tString captions, boxes;
    for (unsigned day = 0; day < 7; ++day) {
        captions += H::td(scheduleText(452 + day));
        boxes += H::td(H::inputCheckBox(kKeys[day], (weekdays >> day) & 1u));
    }
    return "<table border=\"0\">" + H::tr(captions) + H::tr(boxes) + "</table>";
}

} // namespace

bool pk_wp_schedule::isAllowed(mg_connection* conn) { return webstatus::userHasRight(methods_, conn, rightSched); }

// Without the schedule right nothing is appended to list.
bool pk_wp_schedule::pageContentList(mg_connection* conn, tStringList& list) {
    if (!isAllowed(conn)) return false;
    list.push_back(pk_web_pages::responseHead_(conn, pk_web_pages::hlSchedule, {"utils.js"}, {}, true, true));
    getPageContent(list);
    list.push_back(pk_web_pages::responseTail(methods_, false, conn));
    return true;
}

void pk_wp_schedule::getPageContent(tStringList& list) const {
    std::vector<tScheduleRecord> schedules;
    if (calls_.localSchedules && calls_.localSchedules(&schedules)) localSchedules(schedules, list);
    listCentralSchedules_lockSchdCent(list);
}

void pk_wp_schedule::localSchedules(const std::vector<tScheduleRecord>& schedules, tStringList& list) const {
    tFrameList frames;
    // A missing getFrameList leaves the frame list empty for the display drop-downs.
    if (methods_->getFrameList) methods_->getFrameList(&frames, true);

    list.push_back("<h1>" + scheduleText(140) + "</h1><form action=\"/upload/sched.act\" method=\"post\" "
                   "enctype=\"multipart/form-data\"><b>" + scheduleText(149) + "</b><input type=\"file\" name=\"file\"/>"
                   "<input type=\"submit\" value=\"upload\"/></form><br><h1>" + scheduleText(145) + "</h1><h2>" + scheduleText(147) +
                   "</h2><form action=\"/sched/currentSchedule.act\" accept-charset=\"utf-8\">"
                   "<select name=\"currentSchedule\" size=\"1\">");
    // The current schedule is matched by exact name. If no schedule matches, no option is marked
    // selected and the browser shows the first one.
    const tString current = methods_->getCurrentSchedule ? methods_->getCurrentSchedule() : tString();
    for (const tScheduleRecord& s : schedules)
        list.push_back(tString("<option") + (s.name == current ? " selected" : "") + ">" + H::htmlText(s.name) +
                       "</option>" + kCrLf);
    list.push_back("</select>" + H::submitDefault() + "</form>");

    list.push_back(H::h(scheduleText(148), 2) + "<table border=\"1\" cellpadding=\"3\" cellspacing=\"2\">");
    // The header row appears only when there are schedules. The add-schedule button row below is
    // always written.
    if (!schedules.empty()) list.push_back(H::tr(H::th(scheduleText(144)) + H::th(scheduleText(143))));
    for (unsigned n = 1; n <= schedules.size(); ++n) {
        const tScheduleRecord& s = schedules[n - 1];
        // The rename form sends the name without extension and the 1-based id. The button id
        // "idSchedName<n>" is unique per schedule on the page.
        list.push_back("<tr><td valign=\"top\"><form action=\"/sched/changeName.act\" accept-charset=\"utf-8\">"
                       "<input name=\"name\" value=\"" + H::htmlAttr(withoutExtension(s.name)) +
                       "\" type=\"text\"/>.txt<br>" + H::inputHiddenInt("id", n) + "<input id=\"idSchedName" +
                       countText(n) + "\" type=\"submit\" value=\"" + H::htmlAttr(scheduleText(174)) +
                       "\"/></form><br><form action=\"/sched/remove.act\" accept-charset=\"utf-8\">" +
                       H::inputHiddenInt("idSched", n) + H::submit(scheduleText(132)) + "</form></td><td><table border=\"1\">");
        for (unsigned m = 1; m <= s.entries.size(); ++m) {
            list.push_back(entryForm(n, m, s.entries[m - 1], frames));
            list.push_back(imageCell(s.entries[m - 1]));
        }
        list.push_back("<tr><td colspan=\"2\"><form action=\"/sched/addEntryNew.act\" accept-charset=\"utf-8\">" +
                       H::inputHiddenInt("idSched", n) + H::submit(scheduleText(1)) + "</form></td></tr></table></td></tr>");
    }
    // The new-schedule button posts through a script call and reloads the page in its callback, so
    // the new schedule shows up in the list.
    list.push_back("<tr><td colspan=\"2\"><button type=\"button\" onclick=\"comm_action( 'addNewSchedule',"
                   "{sched:'new'},function(data){location.reload(true);});\">" + scheduleText(2) + "</button></td></tr></table>");
}

tString pk_wp_schedule::entryForm(unsigned schedule, unsigned entry, const tScheduleEntryRecord& e,
                                  const tFrameList& frames) const {
    // An entry that is neither daily nor weekly checks the date radio.
    const bool daily = e.kind == tScheduleEntryRecord::DAILY, weekly = e.kind == tScheduleEntryRecord::WEEKLY;
    pk_web_htmlDropDown_hourAndMinute time("Sched", e.dayTime);
    const pk_web_htmlDropDown_frameSelection display(frames, e.logicalDisplay);
    // The change form and the remove form carry the same hidden pair of ids, so both act on the
    // same entry.
    return tString("<tr><form action=\"/sched/change.act\" accept-charset=\"utf-8\">") + kCrLf +
           "<td><table border=\"0\"><tr><td>" + scheduleText(12) + ": </td><td>" + radio("date", !daily && !weekly) +
           "</td><td>" + pk_web_htmlDropDown_date("Sched", e.day, e.month, e.year).pk_web_htmlHelper() +
           "</td></tr><tr><td>" + scheduleText(447) + ": </td><td>" + radio("weekly", weekly) + "</td><td>" +
           weekdayTable(e.weekdays) + "</td></tr><tr><td>" + scheduleText(245) + ": </td><td>" + radio("dayly", daily) +
           "</td></tr><tr><td>" + scheduleText(10) + ": </td><td colspan=\"2\">" + time.pk_web_htmlHelper() +
           "</td></tr><tr><td>" + scheduleText(61) + ": </td><td colspan=\"2\">" + getImageDropDown(&e) + "</td></tr><tr><td>" +
           scheduleText(489) + ": </td><td colspan=\"2\">" + display.pk_web_htmlHelper(true) +
           "</td></tr><tr><td colspan=\"3\">" + hiddenIds(schedule, entry) + H::submitDefault() +
           "</form><form action=\"/sched/entryRemove.act\" accept-charset=\"utf-8\">" + kCrLf +
           hiddenIds(schedule, entry) + H::submit(scheduleText(132)) + "</form></td></tr></table></td>";
}

tString pk_wp_schedule::imageCell(const tScheduleEntryRecord& e) const {
    using namespace imagesmarkup;
    // The file counts as present only when its name is non-empty and filePresent confirms it.
    // Otherwise the cell shows the name followed by phrase 113.
    const bool present = !e.file.empty() && methods_->filePresent && methods_->filePresent(e.file, nullptr, false);
    if (!present) return "<td>" + H::htmlText(e.file) + " (" + scheduleText(113) + ")</td>" + kCrLf;
    // The encoded segment feeds both the pop-up URL, where jsArg also escapes it for the script
    // string, and the image source. The alt text uses the raw name through attr.
    const tString link = urlSegment(e.file);
    return "<td><a href=\"#\"" + attr("onclick", "window.open('/file/" + jsArg(link) +
                                                     "', '', 'scrollbars=0, width=800, height=600');") +
           "><img width=\"200\"" + attr("src", "file/" + link) + attr("alt", e.file) + "/></a></td>" + kCrLf;
}

// A null entry gives a select with no options. Otherwise an empty first option lets the user
// choose no image. Then each listed path is reduced to its file name, with empty paths and
// unsupported image types skipped, and the option equal to the entry's file is selected.
tString pk_wp_schedule::getImageDropDown(const tScheduleEntryRecord* entry) const {
    tString out = tString("<select name=\"currentImage\" size=\"1\">") + kCrLf;
    if (entry) {
        out += tString("<option></option>") + kCrLf;
        const tStringList images = methods_->listAvailableImages ? methods_->listAvailableImages(false) : tStringList();
        for (const tString& path : images) {
            if (path.empty()) continue;
            const tString name = path.fileName();
            if (!ovra::img_isSupported(name)) continue;
            out += tString("<option") + (name == entry->file ? " selected" : "") + ">" + H::htmlText(name) +
                   "</option>" + kCrLf;
        }
    }
    return out + "</select>";
}

void pk_wp_schedule::listCentralSchedules_lockSchdCent(tStringList& list) const {
    pk_messageSetSchedulesReq store(0);
    // Without the call, or when it fails, no central table is written.
    if (!calls_.centralSchedules || !calls_.centralSchedules(&store)) return;
    const int64_t now = tTime::nowUncritical();
    tString head = "<th colspan=\"2\">" + scheduleText(92) + "</th>";
    // The header is nine columns: name spanning 2, plus these seven. Schedule rows use the same
    // split, and entry rows fill it as 1 + 1 + 1 + 3 + 1 + 1 + 1.
    for (unsigned phrase : {191u, 169u, 79u, 489u, 121u, 43u, 62u}) head += H::th(scheduleText(phrase));
    list.push_back("<h2>" + scheduleText(146) + "</h2>" + kCrLf + "<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">" +
                   H::tr(head));
    for (unsigned i = 0; i < store.scheduleCount(); ++i) {
        const pk_messageSchedule* s = store.getSchedule(i);
        // The start time is shown both as text and as its raw number. The expiry column is judged
        // against the single now read above.
        list.push_back(H::tr("<td colspan=\"2\">" + H::htmlText(s->name) + "</td>" + H::td(signedNumber(s->id)) +
                             H::td(webstatus::timeText(s->start) + "(" + signedNumber(s->start) + ")") +
                             H::td(s->loop() ? "1" : "0") + H::td(countText(s->logicalDisplay)) +
                             H::td(signedNumber(s->overallDuration())) + H::td(s->scheduleExpired(now) ? "1" : "0")));
        for (unsigned k = 0; k < s->entryCount(); ++k) {
            const pk_messageScheduleEntry* e = s->getScheduleEntry(k);
            list.push_back("<tr><td>entry " + countText(k + 1) + "</td><td>" + H::htmlText(e->name) + "</td><td>" +
                           signedNumber(e->id) + "</td><td colspan=\"3\"></td><td>" + signedNumber(e->duration_s) +
                           "</td><td>" + (e->handled ? "1" : "0") + "</td><td>" + countText(e->imageId) + "</td></tr>");
        }
    }
    list.push_back("</table>");
}

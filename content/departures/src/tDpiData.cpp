/*
 * Implements the departure list. load reads a "/dpi" file into new tDpiDeparture objects, drops
 * repeats through a set, and swaps the result in under lock_. The getters, adders, sort, reduce
 * and clear each take lock_ for their own work. set, compare and getXml work on a Snapshot, a copy
 * taken under the lock, and build their results after releasing it. The addDeparture taking texts
 * calls departurePresent while already holding lock_, so the code relies on lock_ letting the same
 * thread take it again. The clock is read before the lock is taken.
 */
#include "tDpiData.h"

#include "kt/tTime.h"
#include "kt/tXML.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace {

// The "cat" attribute: the category number as written by getXml, or a name.
tDpiDeparture::teCategory categoryOf(const tString& text) {
    // Numbers are tried first, as getXml writes them, so "2" gives CAT_TRAM. Text that is no
    // number gives -1 and is matched by name, so "Tram" also gives CAT_TRAM. A number outside the
    // enum, such as "3", falls to parseCategory and gives CAT_NONE.
    switch (text.toIntDef(-1)) {
    case tDpiDeparture::CAT_NONE: return tDpiDeparture::CAT_NONE;
    case tDpiDeparture::CAT_BUS: return tDpiDeparture::CAT_BUS;
    case tDpiDeparture::CAT_TRAM: return tDpiDeparture::CAT_TRAM;
    case tDpiDeparture::CAT_METRO: return tDpiDeparture::CAT_METRO;
    default: return tDpiData::parseCategory(text);
    }
}

// True when a must go after b.
bool goesAfter(const tDpiDeparture& a, const tDpiDeparture& b) {
    // Minutes compare as numbers, so "5" comes before "12", and text that is no number counts as
    // 0. Equal minutes compare lines as text, so "112" comes before "42".
    int ta = a.getTime().toIntDef(0);
    int tb = b.getTime().toIntDef(0);
    if (ta != tb) return ta > tb;
    return a.getLine().compare(b.getLine()) > 0;
}

} // namespace

tDpiData::tDpiData() : lock_("tDpiData", true) {}

tDpiData::tDpiData(const tString& xmlFile) : lock_("tDpiData", true) { load(xmlFile); }

// clear empties the departures under the lock before the members are destroyed.
tDpiData::~tDpiData() { clear(); }

bool tDpiData::load(const tString& xmlFile) {
    // The new list is read aside and put in place in one step under the
    // lock: a reader on another thread sees the old list or the new one,
    // never an empty list in between.  A file that does not read leaves
    // the list empty.
    tXML xml;
    // clear removes only the departures, so a failed load keeps the old time, city and district.
    if (xmlFile.empty() || !xml.openFile(xmlFile.c_str()) || !xml.fileOk()) {
        clear();
        return false;
    }

    // Without a location element, city and district keep their previous values, because they are
    // assigned below only when the element exists.
    const tXMLNode location = xml.first("/dpi/location");
    tString city, district;
    if (location) {
        city = location.attrUTF8("city");
        district = location.attrUTF8("district");
    }
    const std::vector<tXMLNode> nodes = xml.select("/dpi/departures/departure");
    // Duplicates are found in the set, not by scanning the list for each
    // departure: a long list loads in linear time.
    std::set<std::tuple<tString, tString, tString, int>> seen;
    std::vector<std::unique_ptr<tDpiDeparture>> read;
    read.reserve(nodes.size());
    for (const tXMLNode& node : nodes) {
        auto d = std::make_unique<tDpiDeparture>(node.attrUTF8("lineShort"), node.attrUTF8("destination"),
                                                 node.attrUTF8("timeMinutes"), categoryOf(node.attrUTF8("cat")));
        if (!seen.emplace(d->getLine(), d->getDestination(), d->getTime(), d->getCategory()).second) continue;
        // The jid is read only for departures that are kept.
        d->addJourneyId(node.attrUTF8("jid"));
        read.push_back(std::move(d));
    }
    // Read before the lock is taken, so the clock is not consulted while other threads wait.
    const tString time = currentTime();
    tLockGuard g(lock_, "load");
    if (location) {
        city_ = city;
        district_ = district;
    }
    // A file with no departures leaves the time as it was, even though the list becomes empty.
    if (!read.empty()) time_ = time;
    departures_.swap(read);  // the old list goes with read, after the lock
    return true;
}

tDpiDeparture::teCategory tDpiData::parseCategory(tString name) {
    // Empty text gives CAT_NONE at once. Otherwise the lower-cased text is compared, so "SUBWAY"
    // gives CAT_METRO and "ferry" gives CAT_NONE.
    if (name.empty()) return tDpiDeparture::CAT_NONE;
    tString l = name.toLower();
    if (l == "bus") return tDpiDeparture::CAT_BUS;
    if (l == "tram") return tDpiDeparture::CAT_TRAM;
    if (l == "metro" || l == "subway") return tDpiDeparture::CAT_METRO;
    return tDpiDeparture::CAT_NONE;
}

bool tDpiData::getDeparture(unsigned index, tDpiDeparture& out) {
    tLockGuard g(lock_, "getDeparture");
    // The departure is copied into out under the lock, so out stays valid after other threads
    // change the list.
    if (index >= departures_.size()) return false;
    out = *departures_[index];
    return true;
}

bool tDpiData::getFirstDeparture(tDpiDeparture& out) { return getDeparture(0, out); }

unsigned tDpiData::getDepartureCount() {
    tLockGuard g(lock_, "getDepartureCount");
    return static_cast<unsigned>(departures_.size());
}

// The copy is made before the lock is taken, and it includes the journey id.
bool tDpiData::addDeparture(const tDpiDeparture* d) {
    if (!d) return false;
    auto copy = std::make_unique<tDpiDeparture>(*d);
    tLockGuard g(lock_, "addDeparture");
    departures_.push_back(std::move(copy));
    return true;
}

bool tDpiData::addDeparture(const tString& line, const tString& destination, const tString& time,
                            bool allowDuplicate, tDpiDeparture::teCategory category, const tString& journeyId) {
    const tString now = currentTime();
    tLockGuard g(lock_, "addDeparture");
    // The list's time is stamped even when the departure is refused as a duplicate.
    time_ = now;
    // departurePresent takes lock_ again on this thread and compares four fields, leaving out the
    // journey id.
    if (!allowDuplicate && departurePresent(line, destination, time, category)) return false;
    auto d = std::make_unique<tDpiDeparture>(line, destination, time, category);
    d->addJourneyId(journeyId);
    departures_.push_back(std::move(d));
    return true;
}

bool tDpiData::addDeparture(const tString& line, const tString& destination, const tString& time,
                            bool allowDuplicate, const tString& categoryName, const tString& journeyId) {
    return addDeparture(line, destination, time, allowDuplicate, parseCategory(categoryName), journeyId);
}

bool tDpiData::departurePresent(const tString& line, const tString& destination, const tString& time,
                                tDpiDeparture::teCategory category) {
    tLockGuard g(lock_, "departurePresent");
    // A linear scan: each checked add costs the length of the list, so building n entries this way
    // grows with n squared.
    for (const auto& d : departures_) {
        if (d->getLine() == line && d->getDestination() == destination && d->getTime() == time &&
            d->getCategory() == category)
            return true;
    }
    return false;
}

tString tDpiData::currentTime() {
    tTime now = tTime::now();
    // Two digits each, so 9:05 gives "09:05".
    return tString::sprintfmt("%02u:%02u", static_cast<unsigned>(now.hour()), static_cast<unsigned>(now.minute()));
}

void tDpiData::updateTime() {
    const tString now = currentTime();
    tLockGuard g(lock_, "updateTime");
    time_ = now;
}

tString tDpiData::getTime() const {
    tLockGuard g(lock_, "getTime");
    return time_;
}

tString tDpiData::getCity() const {
    tLockGuard g(lock_, "getCity");
    return city_;
}

tString tDpiData::getDistrict() const {
    tLockGuard g(lock_, "getDistrict");
    return district_;
}

void tDpiData::sort() {
    tLockGuard g(lock_, "sort");
    std::stable_sort(departures_.begin(), departures_.end(),
                     [](const std::unique_ptr<tDpiDeparture>& a, const std::unique_ptr<tDpiDeparture>& b) {
                         // The order is "a before b when b goes after a". stable_sort keeps
                         // departures with the same minutes and line in their present order.
                         return goesAfter(*b, *a);
                     });
}

void tDpiData::reduce(int count) {
    tLockGuard g(lock_, "reduce");
    // A negative count keeps none. reduce(3) on five departures keeps the first three; on two
    // departures it changes nothing.
    size_t keep = count < 0 ? 0 : static_cast<size_t>(count);
    if (departures_.size() > keep) departures_.resize(keep);
}

void tDpiData::clear() {
    tLockGuard g(lock_, "clear");
    // Only the departures go; time, city and district stay.
    departures_.clear();
}

tDpiData::Snapshot tDpiData::snapshot() const {
    tLockGuard g(lock_, "snapshot");
    Snapshot r;
    r.departures.reserve(departures_.size());
    // Each departure is copied by value, so the snapshot does not change with later changes to the
    // list.
    for (const auto& d : departures_) r.departures.push_back(*d);
    r.time = time_;
    r.city = city_;
    r.district = district_;
    return r;
}

void tDpiData::set(const tDpiData& other) {
    // Setting a list from itself returns at once.
    if (&other == this) return;
    // Only one list's lock at a time: two lists set from each other on two
    // threads cannot wait for each other.
    Snapshot copy = other.snapshot();
    std::vector<std::unique_ptr<tDpiDeparture>> departures;
    departures.reserve(copy.departures.size());
    for (const auto& d : copy.departures) departures.push_back(std::make_unique<tDpiDeparture>(d));
    tLockGuard g(lock_, "set");
    departures_ = std::move(departures);
    time_ = copy.time;
    city_ = copy.city;
    district_ = copy.district;
}

bool tDpiData::compare(const tDpiData& other, bool ignoreTime) {
    Snapshot mine = snapshot();
    Snapshot theirs = other.snapshot();
    // The times are compared first, unless ignored, then the counts, before any sorting is done.
    if (!ignoreTime && mine.time != theirs.time) return false;
    if (mine.departures.size() != theirs.departures.size()) return false;
    const auto before = [](const tDpiDeparture& a, const tDpiDeparture& b) { return goesAfter(b, a); };
    // Both copies are sorted by the same key as sort, so equal lists line up entry by entry
    // whatever their order.
    std::stable_sort(mine.departures.begin(), mine.departures.end(), before);
    std::stable_sort(theirs.departures.begin(), theirs.departures.end(), before);
    for (size_t i = 0; i < mine.departures.size(); ++i) {
        // tDpiDeparture::compare checks all five fields, the journey id included.
        if (!mine.departures[i].compare(theirs.departures[i])) return false;
    }
    return true;
}

bool tDpiData::getXml(const tString& name, tBlob* blob) {
    if (!blob || name.empty()) return false;
    tXML xml;
    xml.createRoot("dpi");
    xml.setFileName(name.c_str());
    // The blob is cleared before the check, so a false return from here on leaves it empty.
    blob->clear();
    if (!xml.fileOk()) return false;

    // The content is copied once, so the document is built without holding the lock.
    const Snapshot content = snapshot();
    xml.AddXAttr("/dpi", "ver", "1.1");
    xml.AddXUTF8("/dpi", "time", content.time.c_str());
    xml.AddXUTF8("/dpi", "location", "");
    xml.AddXAttrUTF8("/dpi/location", "city", content.city.c_str());
    xml.AddXAttrUTF8("/dpi/location", "district", content.district.c_str());
    xml.AddXUTF8("/dpi", "departures", "");
    // Each departure is written through its own node: looking the new one up
    // as "departure[last()]" walked the whole list again for every entry.
    const tXMLNode list = xml.first("/dpi/departures");
    for (const tDpiDeparture& d : content.departures) {
        const tXMLNode departure = list.addChildUTF8("departure");
        departure.setAttrUTF8("lineShort", d.getLine().c_str());
        departure.setAttrUTF8("destination", d.getDestination().c_str());
        departure.setAttrUTF8("timeMinutes", d.getTime().c_str());
        // The category is written as its number, which categoryOf reads back first on load.
        departure.setAttrUTF8("cat", tString::fromInt(d.getCategory()).c_str());
        departure.setAttrUTF8("jid", d.getJourneyId().c_str());
    }
    tString text = xml.toText();
    blob->setBlob(text.data(), text.size());
    return true;
}

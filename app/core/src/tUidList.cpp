/*
 * Holds 64-bit ids in insertion order, with 0 as the no-id value: the constructor and the addValid
 * variants drop it, and get returns it past the end. The add variants differ only in whether zeros
 * and repeats are filtered, while both assignments copy values unfiltered. checksum hashes the
 * distinct ids in sortValues order, so repeated ids don't change it.
 */
#include "core/tUidList.h"

#include <algorithm>
#include <utility>

#include "kt/sha1.h"

tUidList::tUidList(unsigned long long a, unsigned long long b) {
    addValidAndOnce(a);
    addValidAndOnce(b);
}

tUidList& tUidList::operator=(const std::vector<unsigned long long>& values) {
    values_ = values;
    return *this;
}

tUidList& tUidList::operator=(const tUidList& other) {
    if (&other != this) values_ = other.values_;
    return *this;
}

unsigned long long tUidList::get(unsigned int index) const {
    return index < values_.size() ? values_[index] : 0;
}

void tUidList::erase(unsigned int pos) {
    if (pos < values_.size()) values_.erase(values_.begin() + pos);
}

bool tUidList::contains(unsigned long long id) const {
    return std::find(values_.begin(), values_.end(), id) != values_.end();
}

void tUidList::addOnce(unsigned long long id) {
    if (!contains(id)) values_.push_back(id);
}

void tUidList::addValid(unsigned long long id) {
    if (id != 0) values_.push_back(id);
}

void tUidList::addValidAndOnce(unsigned long long id) {
    if (id != 0 && !contains(id)) values_.push_back(id);
}

void tUidList::addValidAndOnce(const tUidList& other) {
    // Merging a list into itself is skipped, as pushing into values_ while looping over it could
    // invalidate the loop.
    if (&other == this) return;
    for (unsigned long long id : other.values_) addValidAndOnce(id);
}

tString tUidList::checksum() const {
    std::vector<unsigned long long> ids;
    for (unsigned long long id : values_)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    std::sort(ids.begin(), ids.end(), [](unsigned long long a, unsigned long long b) {
        return sortValues(b, a);
    });
    // The decimal forms are joined without a separator, so {1, 23} and
    // {1, 2, 3} hash alike.  The central server computes exactly this text:
    // a separator here would make every checksum disagree with the server's.
    tString text;
    for (unsigned long long id : ids) text += tString::fromUInt64(id);
    SHA1 sha;
    sha.Input(text.data(), text.size());
    return sha.Result();
}

/*
 * Keeps frame sets in insertion order: add appends one with the given name and id and returns it
 * for filling in, and get returns null past the end.
 */
#include "core/tFrameList.h"

tFrameList::tFrameSet& tFrameList::add(const tString& name, uint32_t id) {
    entries_.emplace_back();
    tFrameSet& frame = entries_.back();
    frame.name = name;
    frame.id = id;
    return frame;
}

tFrameList::tFrameSet* tFrameList::get(unsigned int index) {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

const tFrameList::tFrameSet* tFrameList::get(unsigned int index) const {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

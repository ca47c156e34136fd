/*
 * Keeps remote file entries in insertion order; erasing one shifts the later indexes down, and
 * erase and get fail on indexes past the end.
 */
#include "core/tRemoteFileList.h"

void tRemoteFileList::add(const tString& link, unsigned char frame, bool update) {
    entries_.push_back(tRemoteFile{link, update, frame});
}

bool tRemoteFileList::eraseAndDeleteLink(unsigned int index) {
    if (index >= entries_.size()) return false;
    entries_.erase(entries_.begin() + index);
    return true;
}

const tRemoteFile* tRemoteFileList::get(unsigned int index) const {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

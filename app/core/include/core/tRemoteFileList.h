#pragma once
// Images fetched from remote links, in order.  Entries are values of the
// list, so a copy of the list is a deep copy.
#include <cstdint>
#include <vector>

#include "kt/tString.h"

struct tRemoteFile {
    tString link;         // where the image is fetched from
    bool update = false;  // fetch it again when it changes
    uint8_t frame = 0;    // logical display it is shown on
};

class tRemoteFileList {
public:
    // Duplicates are allowed.
    void add(const tString& link, unsigned char frame, bool update);
    // False, changing nothing, when index is past the end.
    bool eraseAndDeleteLink(unsigned int index);
    void clear() { entries_.clear(); }

    unsigned int count() const { return static_cast<unsigned int>(entries_.size()); }
    // Null past the end.
    const tRemoteFile* get(unsigned int index) const;

private:
    std::vector<tRemoteFile> entries_;
};

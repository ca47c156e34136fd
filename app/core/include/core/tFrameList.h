#pragma once
// Frames (logical displays and user frames) with a realtime time-out each.
// Entries are values of the list, so a copy of the list is a deep copy.
#include <cstdint>
#include <vector>

#include "kt/tString.h"
#include "kt/tTime.h"

class tFrameList {
public:
    struct tFrameSet {
        tString name;
        uint32_t id = 0;  // index of the display-unit array, or the user frame's id
        tTimeout timer{tTimeout::SECONDS};
        tString text;
        uint16_t timeout = 120;  // s
    };

    // Appends a frame and returns it; the reference lives until the list changes.
    tFrameSet& add(const tString& name, uint32_t id);
    void clear() { entries_.clear(); }

    unsigned int count() const { return static_cast<unsigned int>(entries_.size()); }
    // Null past the end.
    tFrameSet* get(unsigned int index);
    const tFrameSet* get(unsigned int index) const;

private:
    std::vector<tFrameSet> entries_;
};

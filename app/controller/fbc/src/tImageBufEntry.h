#pragma once
// One cached rendering: the panel framebuffers of one file for one logical
// display (or frame), with what the file was when it was rendered.
#include <cstdint>
#include <memory>

#include "core/tFbcontainer.h"
#include "epdc_framebuffer.h"
#include "kt/tString.h"

struct tImageBufEntry {
    tString file;  // as handed to the cache
    tString sha1;  // of the content at rendering time
    int64_t lastUse = 0;
    int64_t changeTime = 0;  // of the file at rendering time, or adopted when only the time moved
    uint8_t logicalDisplay = 0;  // or a frame id
    std::unique_ptr<epdc_framebuffer> fb[tFbcontainer::PORT_COUNT];  // null: port unused or not assigned

    tString name() const { return file.fileName(); }
    unsigned memoryConsumption() const {
        unsigned bytes = 4;
        for (const auto& f : fb)
            if (f) bytes += f->memoryConsumption();
        return bytes;
    }
};

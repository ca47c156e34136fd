#pragma once
// MOT files being put together from their body segments, keyed by the
// transport id of the header that announced them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kt/tBlob.h"
#include "kt/tString.h"

struct tMotFileSegment {
    tBlob data;
    unsigned short number = 0;
};

class tMotFile {
public:
    // A broadcast file may claim up to 256 MiB; we hold no more than this.
    static constexpr size_t kMaxBytes = 4u << 20;

    tMotFile(tString name, unsigned short transportId, uint32_t bodySize = 0);

    // False for a null blob, a number already held or a file that would grow
    // past kMaxBytes.
    bool addSegment(const tBlob* data, unsigned short number, bool last);
    const tMotFileSegment* get(unsigned short number) const;
    bool segmentPresent(unsigned short number) const { return get(number) != nullptr; }
    bool complete() const;
    bool getFile(tBlob* out) const;
    void clear();

    const tString& name() const { return name_; }
    unsigned short transportId() const { return transportId_; }
    uint32_t bodySize() const { return bodySize_; }
    int64_t creationTime() const { return creationTime_; }
    unsigned short lastSegmentNumber() const { return last_; }
    size_t segmentCount() const { return segments_.size(); }

private:
    tString name_;
    unsigned short transportId_;
    uint32_t bodySize_;
    int64_t creationTime_;
    unsigned short last_ = 0xFFFF;
    size_t bytes_ = 0;
    std::vector<std::unique_ptr<tMotFileSegment>> segments_;
};

class dab_mot_files {
public:
    // Files under reception at once; the oldest gives way to a new header.
    static constexpr size_t kMaxFiles = 32;

    // A header sent again for a pending file with the same name and body size
    // keeps that file and its segments; a different one replaces it.  False
    // for an empty name or a repeat that changed nothing.
    bool add(tString name, unsigned short transportId, uint32_t bodySize = 0);
    bool add(const tBlob* data, unsigned short transportId, unsigned short segment, bool last);
    tMotFile* fileForTransportId(unsigned short id) const;
    tMotFile* get(size_t index) const { return index < files_.size() ? files_[index].get() : nullptr; }
    size_t size() const { return files_.size(); }
    void remove(tMotFile* file);
    void clear() { files_.clear(); }
    // Logs every file with its segment count and the totals (level 0).
    void printState() const;

private:
    std::vector<std::unique_ptr<tMotFile>> files_;
};

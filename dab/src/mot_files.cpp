/*
 * Collects MOT file bodies segment by segment and hands them out whole. dab_mot_files owns up to
 * kMaxFiles tMotFile objects, and each one is found by the transport id of the header that created
 * it. A header first registers a file with add(name, id, size). The segments for that id then go
 * in through add(blob, id, segment, last). Once complete() holds, getFile() joins the stored
 * segments in number order. A repeated header keeps a pending file, while a changed header
 * replaces it along with every segment it held.
 */
#include "mot_files.h"

#include <algorithm>

#include "kt/clock.h"

// The creation time is kept in whole seconds of the monotonic clock, so a change to the wall clock
// cannot age a file early or late.
tMotFile::tMotFile(tString name, unsigned short transportId, uint32_t bodySize)
    : name_(std::move(name)), transportId_(transportId), bodySize_(bodySize),
      creationTime_(kt::clock().monotonicMs() / 1000) {}

bool tMotFile::addSegment(const tBlob* data, unsigned short number, bool last) {
    if (!data || segmentPresent(number)) return false;
    // Subtracting on the limit side avoids an overflow: bytes_ never goes above kMaxBytes, so
    // kMaxBytes - bytes_ cannot wrap. With 4 MiB - 10 bytes already held, an 11-byte segment is
    // refused.
    if (data->size() > kMaxBytes - bytes_) return false;
    auto segment = std::make_unique<tMotFileSegment>();
    segment->data = *data;
    segment->number = number;
    bytes_ += data->size();
    segments_.push_back(std::move(segment));
    // A later segment that also carries the last flag overwrites last_ with its own number.
    if (last) last_ = number;
    return true;
}

const tMotFileSegment* tMotFile::get(unsigned short number) const {
    for (const auto& s : segments_)
        if (s->number == number) return s.get();
    return nullptr;
}

bool tMotFile::complete() const {
    // A file is complete only when the last number is known, exactly last_ + 1 segments are held,
    // and every number from 0 to last_ is among them. For example, with last_ = 2 the file needs
    // segments 0, 1 and 2; holding 0, 2 and 5 fails the count check.
    if (last_ == 0xFFFF || segments_.size() != size_t(last_) + 1) return false;
    for (unsigned n = 0; n <= last_; ++n)
        if (!segmentPresent(static_cast<unsigned short>(n))) return false;
    return true;
}

bool tMotFile::getFile(tBlob* out) const {
    if (!out || !complete()) return false;
    out->clear();
    // The bytes are appended in segment number order, whatever order the segments arrived in;
    // complete() has already ensured that get() finds each number.
    for (unsigned n = 0; n <= last_; ++n) {
        const tBlob& d = get(static_cast<unsigned short>(n))->data;
        out->append(d.getBuf(), d.size());
    }
    return true;
}

void tMotFile::clear() {
    segments_.clear();
    bytes_ = 0;
    // 0xFFFF means that no last segment has been seen yet, so complete() stays false until one
    // arrives.
    last_ = 0xFFFF;
}

bool dab_mot_files::add(tString name, unsigned short transportId, uint32_t bodySize) {
    if (name.empty()) return false;
    auto same = std::find_if(files_.begin(), files_.end(),
                             [&](const std::unique_ptr<tMotFile>& f) { return f->transportId() == transportId; });
    if (same != files_.end()) {
        // A repeat with the same name and body size returns false and leaves the file alone. Any
        // difference removes the old file together with its segments before the new one is added.
        if ((*same)->name() == name && (*same)->bodySize() == bodySize) return false;
        files_.erase(same);
    }
    // The front entry is the earliest one added, so it gives way when the list is full.
    if (files_.size() >= kMaxFiles) files_.erase(files_.begin());
    files_.push_back(std::make_unique<tMotFile>(std::move(name), transportId, bodySize));
    return true;
}

bool dab_mot_files::add(const tBlob* data, unsigned short transportId, unsigned short segment, bool last) {
    tMotFile* file = fileForTransportId(transportId);
    // A duplicate segment, or a segment for an unknown transport id, is refused here before it
    // reaches addSegment.
    if (!data || !file || file->segmentPresent(segment)) return false;
    return file->addSegment(data, segment, last);
}

tMotFile* dab_mot_files::fileForTransportId(unsigned short id) const {
    for (const auto& f : files_)
        if (f->transportId() == id) return f.get();
    return nullptr;
}

void dab_mot_files::remove(tMotFile* file) {
    files_.erase(std::remove_if(files_.begin(), files_.end(),
                                [&](const std::unique_ptr<tMotFile>& f) { return f.get() == file; }),
                 files_.end());
}

/*
 * Keeps bytes in a vector that can be set, appended, loaded whole from a file up to a size limit,
 * or saved by atomic replacement of the file.
 */
#include "kt/tBlob.h"

#include "kt/tFile.h"

void tBlob::setBlob(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    // A null pointer empties the blob whatever length says.
    bytes_.assign(p, p + (p ? length : 0));
}

void tBlob::append(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (p) bytes_.insert(bytes_.end(), p, p + length);
}

bool tBlob::loadFromFile(const char* path, size_t maxBytes) {
    int64_t len = tFileInfo::size(path);
    // Files that cannot be stat'ed, or that are larger than maxBytes, are refused before any read.
    if (len < 0 || static_cast<uint64_t>(len) > maxBytes) return false;
    tFile f(tFile::READ, path);
    if (!f.isOpen()) return false;
    std::vector<uint8_t> buf(static_cast<size_t>(len));
    size_t got = 0;
    while (got < buf.size()) {
        long n = f.read(buf.data() + got, buf.size() - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    // bytes_ changes only after the whole file was read, so every failure leaves the old content.
    bytes_.swap(buf);
    return true;
}

bool tBlob::saveToFile(const char* path) const {
    return tFile::writeFileAtomic(path, bytes_.data(), bytes_.size());
}

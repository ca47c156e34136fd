// libFuzzer entry: MSC data groups through the header parsers and the MOT
// reassembly.  The input is a run of data groups, each behind a two-byte
// big-endian length, fed into one file list as the library thread would.
#include <cstddef>
#include <cstdint>

#include "data_group.h"
#include "mot_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dab_mot_files files;
    size_t pos = 0;
    while (pos + 2 <= size) {
        size_t n = size_t(data[pos] << 8 | data[pos + 1]);
        pos += 2;
        if (n > size - pos) n = size - pos;
        tDabMscDataGroupHeader group(data + pos, n);
        tDabSessionHeader session(&group, data + pos, n);
        tDabSegmentationHeader segmentation(&session, data + pos, n);
        tDabMotHeader mot(&segmentation, data + pos, n);
        receiveMotBlock(&files, data + pos, n, nullptr, nullptr);
        pos += n;
    }
    tBlob out;
    for (size_t i = 0; files.get(i); ++i) files.get(i)->getFile(&out);
    return 0;
}

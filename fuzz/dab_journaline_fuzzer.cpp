// libFuzzer entry: one Journaline object (header, optional deflate, JML
// markup), then written into the object store twice (the second time it
// replaces the first).  Byte 0 chooses the extended header size the caller
// claims.
#include <cstddef>
#include <cstdint>

#include "journaline.h"
#include "kt/tXML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t info[4] = {0, uint8_t(data[0] & 0x07), 0, 0};
    const tBlob headerInfo(info, sizeof info);
    tDabJournalineObject object(&headerInfo, data + 1, size - 1, (data[0] & 0x80) != 0);
    (void)object.title();
    (void)object.body();
    tXML store;
    store.createRoot("dab");
    object.storeObject(&store, 1, 2);
    object.storeObject(&store, 1, 2);
    (void)store.toText();
    return 0;
}

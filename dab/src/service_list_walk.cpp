/*
 * Turns the raw digital service list into services and their components, checking each read
 * against the length the chip reported. The service count comes from byte 2. Entries start at byte
 * 6, and each one is a 24-byte header followed by 4 bytes per component. An entry or component
 * that would run past the end sets truncated and stops the walk.
 */
#include "service_list_walk.h"

#include <cstring>

#include "chip_buffers.h"

namespace {
// The first entry starts 6 bytes in; the count byte sits at offset 2, inside that leading part.
constexpr size_t kFirstEntry = 6;
constexpr size_t kEntryHeader = 24;
constexpr size_t kComponentSize = 4;
}  // namespace

tServiceListWalk walkServiceList(const uint8_t* list, size_t length) {
    tServiceListWalk walk;
    if (!list) return walk;
    // With fewer than 3 bytes there is no count to read. The result is flagged truncated only if
    // some bytes were present.
    if (length < 3) {
        walk.truncated = length > 0;
        return walk;
    }
    const unsigned announced = list[2];
    size_t pos = kFirstEntry;
    // In each entry, bytes 0 to 3 hold the little-endian sid, bits 1 to 5 of byte 4 hold pty, the
    // low nibble of byte 5 holds the component count, and bytes 8 to 23 hold the label. Each
    // component has a little-endian cid in bytes 0 and 1 and its flags in byte 2.
    for (unsigned n = 0; n < announced; ++n) {
        if (pos + kEntryHeader > length) {
            walk.truncated = true;
            break;
        }
        const uint8_t* entry = list + pos;
        tListService service;
        service.sid = le32At(entry);
        service.pty = uint8_t((entry[4] >> 1) & 0x1F);
        memcpy(service.label, entry + 8, sizeof service.label);
        const unsigned components = entry[5] & 0x0F;
        pos += kEntryHeader;
        for (unsigned c = 0; c < components; ++c) {
            if (pos + kComponentSize > length) {
                walk.truncated = true;
                break;
            }
            tListComponent component;
            component.cid = uint16_t(list[pos] | (list[pos + 1] << 8));
            component.flags = list[pos + 2];
            service.components.push_back(component);
            pos += kComponentSize;
        }
        walk.services.push_back(std::move(service));
        // A service cut short is kept with the components that fit. For example, with length 30
        // and one announced entry, the header fills bytes 6 to 29, and the first component would
        // need bytes 30 to 33; the service is kept with no components and truncated is set.
        if (walk.truncated) break;
    }
    return walk;
}

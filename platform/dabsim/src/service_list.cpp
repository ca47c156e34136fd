// The service list as the chip sends it: version (u16), number of services,
// three reserved bytes, then per service its id (u32), programme type (byte 4
// bits 5..1), component count (byte 5 bits 3..0), two reserved bytes, the
// 16-character label and four bytes per component (id u16, flags, reserved).
#include <algorithm>

#include "dabsim/script.h"
#include "labels.h"

namespace dabsim {

std::vector<uint8_t> serviceListBytes(const Ensemble& ensemble) {
    std::vector<uint8_t> out(6, 0);
    putLe16(out, 0, ensemble.listVersion);
    out[2] = uint8_t(std::min<size_t>(ensemble.services.size(), 255));
    size_t services = 0;
    for (const Service& s : ensemble.services) {
        if (++services > 255) break;
        size_t components = std::min<size_t>(s.components.size(), 15);
        size_t at = out.size();
        out.resize(at + 24 + 4 * components, 0);
        putLe32(out, at, s.sid);
        out[at + 4] = uint8_t((s.pty & 0x1F) << 1);
        out[at + 5] = uint8_t(components);
        putLabel(out, at + 8, s.label);
        for (size_t c = 0; c < components; ++c) {
            putLe16(out, at + 24 + 4 * c, s.components[c].cid);
            out[at + 24 + 4 * c + 2] = s.components[c].flags;
        }
    }
    return out;
}

} // namespace dabsim

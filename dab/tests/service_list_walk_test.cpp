// The walk over service list bytes stops at the bytes that were read.
#include <gtest/gtest.h>

#include "service_list_walk.h"

namespace {

// count services announced; entries of the given component counts follow.
std::vector<uint8_t> listBytes(uint8_t announced, const std::vector<unsigned>& components) {
    // The 6-byte header carries the announced service count at byte 2. Each entry is 24 header
    // bytes plus 4 bytes per component. Entry byte 0-1 hold the low SID bits, counting up from
    // 0xA001, byte 5 holds the component count, and each component's first byte is its id c + 1.
    std::vector<uint8_t> out(6, 0);
    out[2] = announced;
    uint32_t sid = 0xA000;
    for (unsigned n : components) {
        size_t at = out.size();
        out.resize(at + 24 + 4 * n, 0);
        out[at] = uint8_t(++sid);
        out[at + 1] = uint8_t(sid >> 8);
        out[at + 4] = 0x0A;  // programme type 5
        out[at + 5] = uint8_t(n);
        for (unsigned c = 0; c < n; ++c) out[at + 24 + 4 * c] = uint8_t(c + 1);
    }
    return out;
}

TEST(ServiceListWalk, StopsAtTheBytesRead) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t cut;  // bytes removed from the end
        size_t services;
        size_t lastComponents;
        bool truncated;
    };
    // listBytes(2, {1, 2}) is 6 + 28 + 32 = 66 bytes. Cutting 2 bytes leaves the second service
    // with 1 of its 2 components. Cutting 4 * 2 + 10 = 18 bytes leaves only 14 of the second
    // entry's 24 header bytes, so only the first service, with 1 component, is kept. An announced
    // count above the number of entries present also marks the walk truncated.
    const Case cases[] = {
        {"whole list", listBytes(2, {1, 2}), 0, 2, 2, false},
        {"entry without components", listBytes(1, {0}), 0, 1, 0, false},
        {"count promises more services", listBytes(5, {1, 1}), 0, 2, 1, true},
        {"last component cut", listBytes(2, {1, 2}), 2, 2, 1, true},
        {"entry header cut", listBytes(2, {1, 2}), 4 * 2 + 10, 1, 1, true},
        {"header only", listBytes(3, {}), 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        bytes.resize(bytes.size() - c.cut);
        const tServiceListWalk walk = walkServiceList(bytes.data(), bytes.size());
        ASSERT_EQ(walk.services.size(), c.services) << c.what;
        EXPECT_EQ(walk.truncated, c.truncated) << c.what;
        if (c.services) {
            EXPECT_EQ(walk.services.back().components.size(), c.lastComponents) << c.what;
        }
    }
}

// The SID is read as 4 little-endian bytes: 0x01, 0xA0, 0x12, 0x34 give 0x3412A001. The component
// flags are byte 2 of the 4-byte component record.
TEST(ServiceListWalk, DecodesEntryFields) {
    std::vector<uint8_t> bytes = listBytes(1, {1});
    bytes[6 + 2] = 0x12;
    bytes[6 + 3] = 0x34;
    bytes[6 + 8] = 'X';
    bytes[6 + 24 + 2] = 0x81;
    const tServiceListWalk walk = walkServiceList(bytes.data(), bytes.size());
    ASSERT_EQ(walk.services.size(), 1u);
    EXPECT_EQ(walk.services[0].sid, 0x3412A001u);
    EXPECT_EQ(walk.services[0].pty, 5);
    EXPECT_EQ(walk.services[0].label[0], 'X');
    EXPECT_EQ(walk.services[0].components[0].cid, 1);
    EXPECT_EQ(walk.services[0].components[0].flags, 0x81);
    // A null pointer yields no services even with a nonzero length.
    EXPECT_TRUE(walkServiceList(nullptr, 100).services.empty());
}

}  // namespace

// The framebuffer container: one owned copy per port, nothing kept for
// ports past the last.
#include <gtest/gtest.h>

#include "core/tFbcontainer.h"

namespace {

// An 8 x 4 panel with one pixel at the level.
struct Panel : framebuffer_epson {
    // Marks a single pixel, (3, 2), with the given level, so a test can tell copies apart by
    // reading that pixel back.
    explicit Panel(unsigned char level) : framebuffer_epson(8, 4, false) { setPixel(3, 2, level); }
};

TEST(FbContainer, NewContainerHoldsNothing) {
    tFbcontainer container;
    // Ports past the last one are probed too: getFramebuffer answers null for them as well.
    for (uint8_t port = 0; port < 6; ++port) EXPECT_EQ(container.getFramebuffer(port), nullptr);
}

TEST(FbContainer, HoldsACopyThatOutlivesTheSource) {
    tFbcontainer container;
    {
        Panel source(7);
        container.addFramebufferCopy(2, &source);
        ASSERT_NE(container.getFramebuffer(2), nullptr);
        // A different address shows the container made its own copy instead of keeping the
        // caller's pointer.
        EXPECT_NE(container.getFramebuffer(2), &source);
        // Changing the source afterwards must not reach the stored copy. Once the scope ends, the
        // source is destroyed, and the later read still needs valid data.
        source.setPixel(3, 2, 1);
    }
    EXPECT_EQ(container.getFramebuffer(2)->getPixel(3, 2), 7);
    EXPECT_EQ(container.getFramebuffer(0), nullptr);
}

TEST(FbContainer, SecondCopyForAPortReplacesTheFirst) {
    tFbcontainer container;
    Panel first(3);
    Panel second(12);
    container.addFramebufferCopy(1, &first);
    // The second add for port 1 replaces the first. The level read back, 12 and not 3, shows which
    // copy is kept.
    container.addFramebufferCopy(1, &second);
    EXPECT_EQ(container.getFramebuffer(1)->getPixel(3, 2), 12);
}

TEST(FbContainer, PortsPastTheLastAndNullFramebuffersChangeNothing) {
    tFbcontainer container;
    Panel fb(5);
    container.addFramebufferCopy(0, &fb);
    // Ports 4 and 255 are past the last and are dropped. A null source for port 0 must leave its
    // earlier copy, level 5, in place.
    container.addFramebufferCopy(4, &fb);
    container.addFramebufferCopy(255, &fb);
    container.addFramebufferCopy(0, nullptr);
    EXPECT_EQ(container.getFramebuffer(4), nullptr);
    ASSERT_NE(container.getFramebuffer(0), nullptr);
    EXPECT_EQ(container.getFramebuffer(0)->getPixel(3, 2), 5);
}

TEST(FbContainer, ClearReleasesEverySlot) {
    tFbcontainer container;
    Panel fb(5);
    for (uint8_t port = 0; port < tFbcontainer::PORT_COUNT; ++port) container.addFramebufferCopy(port, &fb);
    container.clear();
    for (uint8_t port = 0; port < tFbcontainer::PORT_COUNT; ++port) EXPECT_EQ(container.getFramebuffer(port), nullptr);
}

} // namespace

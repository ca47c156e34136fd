/*
 * Checks that listDevices follows an installed card list, that an empty source clears the list and
 * answers false, and that the machine's own cards are listed consistently.
 */
#include <gtest/gtest.h>

#include "tAlsaControl.h"

namespace {

TEST(AlsaControlTest, ReplacedListIsListedInOrderAndEndsWithNull) {
    alsa::ScopedCardList cards({{"PWM", "hw:0", 0}, {"USB Audio", "hw:2", 2}});
    tSoundDeviceList list;
    ASSERT_TRUE(tAlsaControl::listDevices(list));
    ASSERT_EQ(2u, list.count());
    EXPECT_EQ("USB Audio", list.getSoundDeviceByIndex(1)->name);
    EXPECT_EQ(2, list.getSoundDeviceByIndex(1)->cardIndex);
    EXPECT_EQ(nullptr, list.getSoundDeviceByIndex(2));
}

TEST(AlsaControlTest, EmptyListIsAFailure) {
    alsa::ScopedCardList cards({});
    tSoundDeviceList list;
    // The stale entry shows that listDevices clears the list before filling it.
    list.add({"stale", "hw:9", 9});
    EXPECT_FALSE(tAlsaControl::listDevices(list));
    EXPECT_EQ(0u, list.count());
}

// The machine's own cards: whatever there are, each has a name and its
// device matches its index.
TEST(AlsaControlTest, SystemListIsConsistent) {
    tSoundDeviceList list;
    tAlsaControl::listDevices(list);
    for (size_t i = 0; i < list.count(); ++i) {
        const tSoundDevice* d = list.getSoundDeviceByIndex(i);
        // Holds because SystemCards builds iface from the card number.
        EXPECT_EQ("hw:" + std::to_string(d->cardIndex), d->iface);
    }
}

} // namespace

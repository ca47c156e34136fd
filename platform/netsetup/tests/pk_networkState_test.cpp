// The live interface list: what a refresh keeps, and the system's own list
// read through getifaddrs and the kernel's statistics files.
#include <gtest/gtest.h>

#include "pk_networkState.h"
#include "testsupport/temp_dir.h"

namespace {

// A list the test sets, or a failure.
struct FixedSource : netsetup::InterfaceSource {
    // Points at the test's own vector and flag, so the test can change the list or force a failure
    // between refreshes.
    std::vector<tNetworkInterface>* list_;
    bool* fail_;
    FixedSource(std::vector<tNetworkInterface>* list, bool* fail) : list_(list), fail_(fail) {}
    bool list(std::vector<tNetworkInterface>* out) override {
        // A failure leaves out untouched.
        if (*fail_) return false;
        *out = *list_;
        return true;
    }
};

tNetworkInterface live(const char* name, const char* address, uint64_t tx, uint64_t rx) {
    tNetworkInterface i{tString(name)};
    i.setAddress(address);
    i.setTraffic(tx, rx);
    return i;
}

TEST(NetworkState, RefreshReplacesTheListAndAFailureKeepsIt) {
    std::vector<tNetworkInterface> list = {live("lo", "127.0.0.1", 1, 2), live("eth0", "10.0.0.5", 300, 400)};
    bool fail = false;
    pk_networkState state(std::unique_ptr<netsetup::InterfaceSource>(new FixedSource(&list, &fail)));
    // The list is empty until the first refresh, so index 0 is out of range; a null out is
    // allowed.
    EXPECT_FALSE(state.getInterfaceByIndex(0, nullptr));  // nothing before the first refresh
    ASSERT_TRUE(state.refresh());
    EXPECT_EQ(state.count(), 2u);

    tNetworkInterface got;
    ASSERT_TRUE(state.getInterfaceByIndex(1, &got));
    EXPECT_EQ(got.name(), "eth0");
    EXPECT_EQ(got.txBytes(), 300u);
    EXPECT_EQ(got.rxBytes(), 400u);
    // Index 2 equals the count of two, so it is out of range.
    EXPECT_FALSE(state.getInterfaceByIndex(2, &got));
    ASSERT_TRUE(state.getInterface("lo", &got));
    EXPECT_EQ(got.address(), "127.0.0.1");
    // Called with a name only, as an existence check.
    EXPECT_TRUE(state.getInterface("eth0"));
    EXPECT_FALSE(state.getInterface("ppp0"));

    list = {live("ppp0", "10.64.1.2", 5, 6)};
    fail = true;
    // The source fails, so the earlier two-entry list stays.
    EXPECT_FALSE(state.refresh());
    EXPECT_TRUE(state.getInterface("eth0"));  // the last good list stays
    fail = false;
    // A successful refresh replaces the list entirely, which is why eth0 is gone afterwards.
    ASSERT_TRUE(state.refresh());
    EXPECT_EQ(state.count(), 1u);
    EXPECT_TRUE(state.getInterface("ppp0"));
    EXPECT_FALSE(state.getInterface("eth0"));
}

TEST(NetworkState, SystemListHasTheLoopbackWithItsAddress) {
    pk_networkState state;
    ASSERT_TRUE(state.refresh());
    tNetworkInterface lo;
    ASSERT_TRUE(state.getInterface("lo", &lo));
    EXPECT_EQ(lo.address(), "127.0.0.1");
    EXPECT_EQ(lo.netmask(), "255.0.0.0");
    EXPECT_EQ(lo.hwAddress(), "00:00:00:00:00:00");
    // The loopback has no point-to-point flag, so that field stays empty.
    EXPECT_TRUE(lo.pointToPoint().empty());
}

TEST(NetworkState, TrafficCountersComeFromTheStatisticsFiles) {
    // The temporary directory serves as the statistics root, and only lo gets files in it.
    testsupport::TempDir sys("ovra-net");
    sys.dir("lo/statistics");
    // Checks that the counter is parsed as a 64-bit value.
    sys.file("lo/statistics/tx_bytes", "5000000000\n");  // beyond 32 bits, as on a long-running sign
    sys.file("lo/statistics/rx_bytes", "garbage\n");
    pk_networkState state(netsetup::systemInterfaces(sys.path()));
    ASSERT_TRUE(state.refresh());
    tNetworkInterface lo;
    ASSERT_TRUE(state.getInterface("lo", &lo));
    EXPECT_EQ(lo.txBytes(), 5000000000ull);
    EXPECT_EQ(lo.rxBytes(), 0u);  // unreadable counts as nothing
    for (unsigned i = 0; i < state.count(); ++i) {
        tNetworkInterface other;
        ASSERT_TRUE(state.getInterfaceByIndex(i, &other));
        if (other.name() != "lo") {
            // Every other host interface has no statistics files under this root, so its counters
            // read 0.
            EXPECT_EQ(other.txBytes(), 0u) << other.name();  // no statistics files here
        }
    }
}

} // namespace

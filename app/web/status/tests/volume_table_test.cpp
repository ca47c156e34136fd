/*
 * Checks that parseVolumes turns df output plus mount output into volume rows, and that
 * usedPercent works on those rows. The df text supplies the device, block figures and mount point.
 * The mount text supplies systemType, which is the part after "type", kept with its leading space.
 * The cases fix which lines become rows, which label each row gets, and how bad or oversized
 * figures become -1.
 */
#include "volume_table.h"

#include <gtest/gtest.h>

namespace {

// The proc line has no df counterpart.
const char* const kMount =
    "/dev/mmcblk0p2 on / type ext4 (rw,relatime)\n"
    "proc on /proc type proc (rw,nosuid)\n"
    "/dev/mmcblk1p1 on /mnt/luvorn type vfat (rw,noatime)\n";

TEST(VolumeTable, DfRowsOfRootAndCardsWithTheirMountTypes) {
    // Only the root and card rows survive, so tabs, runs of spaces and the trailing \r must all
    // act as separators.
    const tString df =
        "Filesystem     1K-blocks  Used Available Use% Mounted on\n"
        "/dev/mmcblk0p2      1000   250       750  25% /\n"
        "tmpfs             100000     0    100000   0% /dev/shm\n"
        "/dev/mmcblk1p1\t 4000 \t 1000 3000 25% /mnt/luvorn\r\n";
    const std::vector<webstatus::tVolumeRow> rows = webstatus::parseVolumes(df, kMount);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "root");
    // Block figures are multiplied by 1000, so 250 of 1000 gives 25 percent.
    EXPECT_EQ(rows[0].used, 250000);
    EXPECT_EQ(rows[0].size, 1000000);
    EXPECT_EQ(webstatus::usedPercent(rows[0]), 25);
    EXPECT_EQ(rows[0].mountPoint, "/");
    EXPECT_EQ(rows[0].systemType, " ext4 (rw,relatime)");
    EXPECT_EQ(rows[1].label, "work");
    EXPECT_EQ(rows[1].mountPoint, "/mnt/luvorn");
    EXPECT_EQ(rows[1].systemType, " vfat (rw,noatime)");
}

TEST(VolumeTable, RootDeviceLineIsRoot) {
    // There is no header here, and systemType still comes from the mount line for /.
    const auto rows = webstatus::parseVolumes("/dev/root 1000 250 750 25% /\n", kMount);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "root");
    EXPECT_EQ(rows[0].systemType, " ext4 (rw,relatime)");
}

TEST(VolumeTable, RootFileSystemOnAnyDeviceIsRoot) {
    // /dev/vda on / is labelled root, while /dev/vdb on /srv gives no row.
    const auto rows = webstatus::parseVolumes(
        "Filesystem 1K-blocks Used Available Use% Mounted on\n/dev/vda 2000 500 1500 25% /\n"
        "/dev/vdb 2000 500 1500 25% /srv\n",
        "/dev/vda on / type ext4 (rw)\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "root");
    EXPECT_EQ(rows[0].size, 2000000);
    EXPECT_EQ(rows[0].systemType, " ext4 (rw)");
}

TEST(VolumeTable, ShortAndNonNumericLinesGiveNoFigures) {
    struct Case {
        const char* df;
        int64_t used, size, percent;
    };
    // Here -1 marks a missing figure. A block count that overflows gives size -1, yet used 1 still
    // gives 1000. The last count is the largest whose product with 1000 fits in int64, so it gives
    // 100 percent. A zero size gives percent -1.
    for (const Case& c : {Case{"/dev/mmcblk0p1 x y\n", -1, -1, -1}, Case{"/dev/mmcblk0p1\n", -1, -1, -1},
                          Case{"/dev/mmcblk0p1 0 0 0 0% /\n", 0, 0, -1},
                          Case{"/dev/mmcblk0p1 99999999999999999999 1 0 0% /\n", 1000, -1, -1},
                          Case{"/dev/mmcblk0p1 9223372036854775 9223372036854775 0 0% /\n", 9223372036854775000,
                               9223372036854775000, 100}}) {
        // With empty mount text, systemType stays empty.
        const auto rows = webstatus::parseVolumes(c.df, "");
        ASSERT_EQ(rows.size(), 1u) << c.df;
        EXPECT_EQ(rows[0].used, c.used) << c.df;
        EXPECT_EQ(rows[0].size, c.size) << c.df;
        EXPECT_EQ(webstatus::usedPercent(rows[0]), c.percent) << c.df;
        EXPECT_EQ(rows[0].systemType, "") << c.df;
    }
}

} // namespace

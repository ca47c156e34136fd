// Image id lists: the list operations' edges and the checksum that must
// match the central server's.
#include <gtest/gtest.h>

#include "core/tUidList.h"
#include "kt/sha1.h"

namespace {

// Computes the expected digest straight from the SHA1 class, so each case's value does not come
// through tUidList.
tString sha1Of(const std::string& text) {
    SHA1 sha;
    sha.Input(text.data(), text.size());
    return sha.Result();
}

// Ids are deduplicated and sorted as numbers, then written in decimal with no separator. For
// example, 12, 3, 12 becomes "312". Because of this, {1, 23} and {1, 2, 3} give the same checksum.
TEST(UidList, ChecksumHashesTheSortedDistinctDecimalIdsJoined) {
    struct Case {
        std::vector<unsigned long long> ids;
        std::string hashed;
    } cases[] = {
        {{12, 3, 12}, "312"},
        {{3, 12}, "312"},
        {{1, 23}, "123"},
        {{1, 2, 3}, "123"},
        {{}, ""},
        {{0, 7}, "07"},
        {{18446744073709551615ull, 9223372036854775808ull, 5},
         "5" "9223372036854775808" "18446744073709551615"},
    };
    for (const Case& c : cases) EXPECT_EQ(tUidList(c.ids).checksum(), sha1Of(c.hashed)) << c.hashed;
    EXPECT_EQ(tUidList().checksum(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(UidList, ConstructorFromTwoIdsKeepsOnlyValidDistinctOnes) {
    // Zero is dropped as not a valid id, and equal ids are kept once. Two different ids keep their
    // given order, 7 then 5.
    tUidList a(0, 5);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], 5u);
    tUidList b(5, 5);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(tUidList(0, 0).size(), 0u);
    tUidList c(7, 5);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0], 7u);
    EXPECT_EQ(c[1], 5u);
}

TEST(UidList, AccessAndEraseOutsideTheListChangeNothing) {
    tUidList l(std::vector<unsigned long long>{4, 0, 4});
    // Reads past the end give 0, and erase past the end is ignored.
    EXPECT_EQ(l.get(l.size()), 0u);
    EXPECT_EQ(l[100], 0u);
    l.erase(l.size());
    EXPECT_EQ(l.size(), 3u);
    // The vector constructor kept both the 0 and the duplicate 4. Erasing index 0 leaves 0 and 4.
    l.erase(0);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], 0u);
    EXPECT_EQ(l[1], 4u);
}

TEST(UidList, AddOperationsSkipWhatTheyExclude) {
    tUidList l;
    // push_back keeps everything, addOnce skips present values, addValid skips 0, and
    // addValidAndOnce skips both. Of these nine calls, the first two, addValid(3) and
    // addValidAndOnce(9) store a value.
    l.push_back(0);
    l.push_back(3);
    l.addOnce(3);
    l.addOnce(0);
    l.addValid(0);
    l.addValid(3);
    l.addValidAndOnce(3);
    l.addValidAndOnce(0);
    l.addValidAndOnce(9);
    EXPECT_EQ(l.size(), 4u);  // 0, 3, 3, 9
    EXPECT_TRUE(l.contains(9));
    EXPECT_FALSE(l.contains(8));

    tUidList other(std::vector<unsigned long long>{9, 0, 11, 11, 12});
    // Of 9, 0, 11, 11 and 12, only one 11 and the 12 are new valid ids, giving six.
    l.addValidAndOnce(other);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[4], 11u);
    EXPECT_EQ(l[5], 12u);

    l.addValidAndOnce(l);  // a list added to itself changes nothing
    EXPECT_EQ(l.size(), 6u);
}

TEST(UidList, AssignmentCopiesAndSelfAssignmentKeepsValues) {
    tUidList a(std::vector<unsigned long long>{1, 2});
    tUidList b;
    b = a;
    a.push_back(3);
    EXPECT_EQ(b.size(), 2u);
    // set with itself must keep the values, not clear them first.
    b.set(b);
    EXPECT_EQ(b.size(), 2u);
    b = std::vector<unsigned long long>{8};
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], 8u);
}

TEST(UidList, LargestIdSortsLastAsUnsigned) {
    unsigned long long big = 18446744073709551615ull, one = 1;
    // sortValues is true for (largest, 1) and false for (1, largest) and for equal values. It is a
    // strict comparison that treats the largest id as unsigned.
    EXPECT_TRUE(tUidList::sortValues(big, one));
    EXPECT_FALSE(tUidList::sortValues(one, big));
    EXPECT_FALSE(tUidList::sortValues(one, one));
}

} // namespace

// Image chains: the id rule, unique names, editing by id and the
// navigation through chains and child chains.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "core/tImageChainList.h"

namespace {

// A chain per id wanted, named "c<id>".
tImageChainList chainsWithIds(std::initializer_list<int> ids) {
    tImageChainList l;
    // EXPECT_TRUE is used here because ASSERT_* cannot be used in a function that returns a value.
    // A failed add is reported, but the list is still returned.
    for (int id : ids) EXPECT_TRUE(l.addImageChain("c" + std::to_string(id), id));
    return l;
}

// Returns the ids in stored order, so tests can see both id changes and the reordering done by
// navigation.
std::vector<int> chainIds(const tImageChainList& l) {
    std::vector<int> ids;
    for (size_t i = 0; i < l.chainCount(); ++i) ids.push_back(l.chain(i)->id);
    return ids;
}

struct Position {
    int chain, entry;
    bool operator==(const Position& o) const { return chain == o.chain && entry == o.entry; }
};
std::ostream& operator<<(std::ostream& os, const Position& p) { return os << p.chain << "/" << p.entry; }
// Takes a snapshot of the navigation cursor, the current chain id and entry id, so it can be
// compared in one check.
Position at(const tImageChainList& l) { return {l.currentChainId, l.currentEntryId}; }

TEST(ImageChainList, IdRule) {
    struct Case {
        std::initializer_list<int> existing;
        int wanted, expected;
    };
    // Example: with existing ids 0, 1 and 3 and no wish (-1), the lowest free id, 2, is taken. A
    // wish for a taken id (1) also falls back to 2. A free wish (7 or 5) is kept.
    const Case cases[] = {
        {{}, -1, 0},      {{0, 1, 3}, -1, 2}, {{0, 1, 3}, 1, 2}, {{0, 1, 3}, 7, 7}, {{}, 5, 5},
        // A negative id would give a chain nothing can reach: it is no wish.
        {{}, -5, 0},      {{0, 1, 3}, -5, 2},
    };
    for (const Case& k : cases) {
        tImageChainList l = chainsWithIds(k.existing);
        ASSERT_TRUE(l.addImageChain("new", k.wanted));
        // The new chain is last in stored order, so its id is read there.
        EXPECT_EQ(l.chain(l.chainCount() - 1)->id, k.expected) << k.wanted;

        // The entries of a chain follow the same rule.
        for (int id : k.existing) ASSERT_TRUE(l.addImageChainEntry(k.expected, "e" + std::to_string(id) + ".png", id, -1));
        ASSERT_TRUE(l.addImageChainEntry(k.expected, "new.png", k.wanted, -1));
        const tImageChain& c = *l.findChain(k.expected);
        EXPECT_EQ(c.entry(c.entryCount() - 1)->id, k.expected) << k.wanted;
    }
}

TEST(ImageChainList, NamesAreUniqueWhereTheyMustBe) {
    tImageChainList l = chainsWithIds({0, 1});
    // A taken name is refused even with a free id, and nothing is added.
    EXPECT_FALSE(l.addImageChain("c0", 5));
    EXPECT_EQ(l.chainCount(), 2u);

    // The third argument -1 asks for the lowest free id. The fourth sets the entry's childChainId.
    EXPECT_TRUE(l.addImageChainEntry(0, "a.png", -1, 1));
    // Names only need to be unique within one chain: the same name in chain 1 is accepted.
    EXPECT_FALSE(l.addImageChainEntry(0, "a.png", -1, -1));
    EXPECT_TRUE(l.addImageChainEntry(1, "a.png", -1, -1));
    EXPECT_EQ(l.findChain(0)->entryCount(), 1u);
    EXPECT_EQ(l.findChain(0)->entry(0)->childChainId, 1);

    // Entries name image files: a path is refused.
    for (const char* name : {"../cfg.xml", "/etc/passwd", "sub/a.png", ""})
        EXPECT_FALSE(l.addImageChainEntry(1, name, -1, -1)) << name;
    // Adding to a chain id that does not exist, or to -1, fails.
    EXPECT_FALSE(l.addImageChainEntry(7, "b.png", -1, -1));
    EXPECT_FALSE(l.addImageChainEntry(-1, "b.png", -1, -1));
}

TEST(ImageChainList, RenameCannotMakeTwoChainsOfOneName) {
    tImageChainList l = chainsWithIds({0, 1});
    ASSERT_TRUE(l.addImageChainEntry(1, "a.png", -1, -1));
    // Renaming chain 1 to chain 0's name fails and leaves both the name and the wished id
    // unapplied.
    EXPECT_FALSE(l.changeImageChainById(1, "c0", 4));
    EXPECT_EQ(l.findChain(1)->name, "c1");

    // A copy therefore keeps every chain.
    const tImageChainList copy = l;
    ASSERT_EQ(chainIds(copy), (std::vector<int>{0, 1}));
    EXPECT_EQ(copy.findChain(1)->entryCount(), 1u);

    // Its own name and an id among the others: chain 0's id is free for it.
    EXPECT_TRUE(l.changeImageChainById(1, "c1", 0));
    EXPECT_EQ(chainIds(l), (std::vector<int>{0, 1}));
    EXPECT_TRUE(l.changeImageChainById(1, "lines", -1));
    EXPECT_EQ(l.findChain(1)->name, "lines");
    EXPECT_EQ(l.findChain(1)->entryCount(), 1u);
    // A free wished id is applied. Chain 0 becomes 9 but keeps its stored place ahead of chain 1.
    EXPECT_TRUE(l.changeImageChainById(0, "first", 9));
    EXPECT_EQ(chainIds(l), (std::vector<int>{9, 1}));
    // Unknown chain ids, -1 and 3, fail.
    EXPECT_FALSE(l.changeImageChainById(-1, "x", 2));
    EXPECT_FALSE(l.changeImageChainById(3, "x", 2));
}

TEST(ImageChainList, EditAndRemoveById) {
    tImageChainList l = chainsWithIds({0, 1});
    ASSERT_TRUE(l.addImageChainEntry(0, "a.png", -1, -1));
    ASSERT_TRUE(l.addImageChainEntry(0, "b.png", -1, -1));

    EXPECT_TRUE(l.changeImageChainEntryById(0, 0, 1, 1));  // 1 is b's: a gets the lowest free
    EXPECT_EQ(l.findChain(0)->entry(0)->id, 0);
    EXPECT_EQ(l.findChain(0)->entry(0)->childChainId, 1);
    EXPECT_EQ(l.findChain(0)->entry(0)->name, "a.png");
    // Entry 0 takes the free id 5. From here on, lookups must use 5.
    EXPECT_TRUE(l.changeImageChainEntryById(0, 0, -1, 5));
    EXPECT_EQ(l.findChain(0)->entry(0)->id, 5);
    // Each pair is chain/entry: chain -1, entry -1, a missing chain 2, and entry 4, which no entry
    // holds. Every one fails.
    const int bad[][2] = {{-1, 5}, {0, -1}, {2, 5}, {0, 4}};
    for (const auto& b : bad) EXPECT_FALSE(l.changeImageChainEntryById(b[0], b[1], -1, -1)) << b[0] << "/" << b[1];

    // Entry 4 never existed and -1 is no id. Only the entry now numbered 5, a.png, is removed.
    EXPECT_FALSE(l.removeImageChainEntryById(0, 4));
    EXPECT_FALSE(l.removeImageChainEntryById(0, -1));
    EXPECT_TRUE(l.removeImageChainEntryById(0, 5));
    ASSERT_EQ(l.findChain(0)->entryCount(), 1u);
    EXPECT_EQ(l.findChain(0)->entry(0)->name, "b.png");

    EXPECT_FALSE(l.removeImageChainById(-1));
    EXPECT_FALSE(l.removeImageChainById(4));
    EXPECT_TRUE(l.removeImageChainById(0));
    EXPECT_EQ(chainIds(l), (std::vector<int>{1}));
    // Chain 0 is gone, so its entries went with it and removing b.png's id 1 from it fails.
    EXPECT_FALSE(l.removeImageChainEntryById(0, 1));
}

TEST(ImageChainList, CopiesShareNothingAndKeepThePosition) {
    tImageChainList l = chainsWithIds({3});
    ASSERT_TRUE(l.addImageChainEntry(3, "a.png", -1, -1));
    l.currentChainId = 3;
    l.currentEntryId = 0;
    tImageChainList copy;
    // The target already holds a chain, so the assignment must replace the old contents, not add
    // to them.
    ASSERT_TRUE(copy.addImageChain("old", -1));
    copy = l;
    EXPECT_EQ(at(copy), (Position{3, 0}));
    EXPECT_EQ(chainIds(copy), (std::vector<int>{3}));
    // Adding to the copy leaves the source chain at one entry, so the two lists do not share
    // chains.
    ASSERT_TRUE(copy.addImageChainEntry(3, "b.png", -1, -1));
    EXPECT_EQ(l.findChain(3)->entryCount(), 1u);
    const tImageChainList& same = copy;
    // Self-assignment through a const reference must keep both entries.
    copy = same;
    EXPECT_EQ(copy.findChain(3)->entryCount(), 2u);
}

// Chain 2 holds a.png (id 7), b.png (0) and c.png (3), a.png leading to chain 5.
tImageChainList browsable() {
    // Chain 5 is added before chain 2 and the entry ids are out of order (7, 0, 3). This makes id
    // order differ from stored order.
    tImageChainList l;
    EXPECT_TRUE(l.addImageChain("five", 5));
    EXPECT_TRUE(l.addImageChain("two", 2));
    EXPECT_TRUE(l.addImageChainEntry(2, "a.png", 7, 5));
    EXPECT_TRUE(l.addImageChainEntry(2, "b.png", 0, -1));
    EXPECT_TRUE(l.addImageChainEntry(2, "c.png", 3, -1));
    EXPECT_TRUE(l.addImageChainEntry(5, "x.png", 4, -1));
    EXPECT_TRUE(l.addImageChainEntry(5, "y.png", 1, -1));
    return l;
}

TEST(ImageChainList, FirstSortsTheChainsAndSelectsTheLowestEntry) {
    tImageChainList l = browsable();
    // nav_first puts chain 2 ahead of 5 and picks the lowest entry id, 0 (b.png), not the first
    // stored entry.
    EXPECT_EQ(l.nav_first(), "b.png");
    EXPECT_EQ(at(l), (Position{2, 0}));
    EXPECT_EQ(chainIds(l), (std::vector<int>{2, 5}));
    // The stored entry order stays.
    EXPECT_EQ(l.findChain(2)->entry(0)->name, "a.png");

    tImageChainList empty;
    // On an empty list, navigation returns the empty name and leaves the cursor at -1/-1.
    EXPECT_EQ(empty.nav_first(), "");
    EXPECT_EQ(empty.nav_next(), "");
    EXPECT_EQ(at(empty), (Position{-1, -1}));
    tImageChainList noImages = chainsWithIds({1, 0});
    // Chains without entries give no image, yet the call still sorts them from 1, 0 to 0, 1.
    EXPECT_EQ(noImages.nav_next(), "");
    EXPECT_EQ(at(noImages), (Position{-1, -1}));
    EXPECT_EQ(chainIds(noImages), (std::vector<int>{0, 1}));
}

TEST(ImageChainList, NextAndPreviousWrapAround) {
    struct Case {
        Position from;
        bool next;
        const char* image;
        Position to;
    };
    // In chain 2 the ids are 0, 3 and 7, so next from 7 wraps to 0 and previous from 0 wraps to 7.
    // With chain 99 unknown, the first chain is used but entry id 3 is kept, so next gives 7
    // (a.png).
    const Case cases[] = {
        {{-1, -1}, true, "b.png", {2, 0}},  // nothing selected: the first image
        {{2, 0}, true, "c.png", {2, 3}},
        {{2, 7}, true, "b.png", {2, 0}},
        {{2, 0}, false, "a.png", {2, 7}},
        {{2, 7}, false, "c.png", {2, 3}},
        {{99, 3}, true, "a.png", {2, 7}},   // no chain 99: the list's first chain
        {{2, -1}, true, "c.png", {2, 3}},   // no entry yet: from the lowest
        {{5, 1}, true, "x.png", {5, 4}},
        {{5, 4}, true, "y.png", {5, 1}},
        {{2, 4}, true, "", {2, 4}},         // no such entry: nothing moves
    };
    for (const Case& k : cases) {
        tImageChainList l = browsable();
        // nav_first runs first so the chains are sorted before the cursor is set by hand.
        l.nav_first();
        l.currentChainId = k.from.chain;
        l.currentEntryId = k.from.entry;
        EXPECT_EQ(k.next ? l.nav_next() : l.nav_prev(), k.image) << k.from;
        EXPECT_EQ(at(l), k.to) << k.from;
    }

    // A single entry wraps onto itself in both directions.
    tImageChainList one = chainsWithIds({0});
    ASSERT_TRUE(one.addImageChainEntry(0, "only.png", -1, -1));
    EXPECT_EQ(one.nav_first(), "only.png");
    EXPECT_EQ(one.nav_next(), "only.png");
    EXPECT_EQ(one.nav_prev(), "only.png");
    EXPECT_EQ(at(one), (Position{0, 0}));
}

TEST(ImageChainList, LevelUpAndDown) {
    tImageChainList l = browsable();
    l.currentChainId = 2;
    l.currentEntryId = 7;
    // a.png leads to chain 5, so LevelUp enters chain 5 at its lowest entry id, 1 (y.png).
    EXPECT_EQ(l.nav_LevelUp(), "y.png");
    EXPECT_EQ(at(l), (Position{5, 1}));
    EXPECT_EQ(l.nav_LevelUp(), "");  // y.png leads nowhere
    EXPECT_EQ(at(l), (Position{5, 1}));
    // LevelDown looks for the entry whose child is the current chain, 5, and returns to it: chain
    // 2, entry 7.
    EXPECT_EQ(l.nav_LevelDown(), "a.png");
    EXPECT_EQ(at(l), (Position{2, 7}));
    EXPECT_EQ(l.nav_LevelDown(), "");  // no image leads to chain 2
    EXPECT_EQ(at(l), (Position{2, 7}));

    // The child chain is gone: nothing moves.
    tImageChainList gone = browsable();
    // With chain 5 removed, a.png's child id points at no chain.
    ASSERT_TRUE(gone.removeImageChainById(5));
    gone.currentChainId = 2;
    gone.currentEntryId = 7;
    EXPECT_EQ(gone.nav_LevelUp(), "");
    EXPECT_EQ(at(gone), (Position{2, 7}));
    // The child chain has no images: the chain stays, the entry becomes 0.
    ASSERT_TRUE(l.removeImageChainEntryById(5, 1));
    ASSERT_TRUE(l.removeImageChainEntryById(5, 4));
    // An empty name is returned even though the cursor moves, from 2/7 to 2/0.
    EXPECT_EQ(l.nav_LevelUp(), "");
    EXPECT_EQ(at(l), (Position{2, 0}));

    tImageChainList fresh = browsable();
    // With no cursor set, LevelUp falls back to the first image. LevelDown does the same after the
    // cursor is reset to -1/-1.
    EXPECT_EQ(fresh.nav_LevelUp(), "b.png");
    fresh.currentChainId = fresh.currentEntryId = -1;
    EXPECT_EQ(fresh.nav_LevelDown(), "b.png");
    EXPECT_EQ(at(fresh), (Position{2, 0}));
}

} // namespace

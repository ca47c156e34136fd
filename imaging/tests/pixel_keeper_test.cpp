/*
 * Tests a process-wide cache of freed pixel arrays: tImageMin::keepFreedPixels and
 * pixel_keeper::setBudget set its budget in bytes, give hands an array over, and takeKept returns
 * a held array of exactly the asked pixel count, or null. When the budget is exceeded, arrays held
 * longest are dropped first, and at most sixteen are held whatever the budget. The fixture sets
 * the budget back to zero after each test so no held array carries into the next one. Arrays taken
 * back belong to the caller again and are deleted here; arrays given and never taken are left to
 * the cache.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "../src/pixel_keeper.h"
#include "tImage.h"

namespace {

// Counts are pixels of four bytes each, so MiB pixels make a 4 MiB array and MiB / 2 a 2 MiB one.
constexpr size_t MiB = size_t(1) << 20;
constexpr size_t kFour = MiB;      // pixels of a 4 MiB array
constexpr size_t kTwo = MiB / 2;   // pixels of a 2 MiB array

class PixelKeeper : public ::testing::Test {
protected:
    void TearDown() override { tImageMin::keepFreedPixels(0); }
};

TEST_F(PixelKeeper, ANewPictureOfTheSameSizeTakesTheFreedArray) {
    tImageMin::keepFreedPixels(24 * MiB);
    const uint32_t* first = nullptr;
    {
        // 1280 x 960 = 1,228,800 pixels, about 4.7 MiB, well inside the 24 MiB budget, so the
        // destroyed picture's array is held.
        tImage picture(1280, 960);
        first = picture.pixels();
    }
    tImage other(960, 1280);  // same pixel count, turned
    // Matching goes by pixel count, not shape, so the turned 960 x 1280 picture gets the same
    // pointer.
    EXPECT_EQ(other.pixels(), first);
    // init still whitens a kept array.
    EXPECT_EQ(other.getPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(other.getPixel(959, 1279), 0xFFFFFFFFu);
}

TEST_F(PixelKeeper, OtherSizesAndSmallArraysAreNotKept) {
    pixel_keeper::setBudget(24 * MiB);
    uint32_t* four = new uint32_t[kFour];
    pixel_keeper::give(four, kFour);
    // A 2 MiB request does not match the 4 MiB array; only an exact count does.
    EXPECT_EQ(pixel_keeper::takeKept(kTwo), nullptr);
    EXPECT_EQ(pixel_keeper::takeKept(kFour), four);
    EXPECT_EQ(pixel_keeper::takeKept(kFour), nullptr);  // taken once only
    // Handed back so the cache owns it and the fixture's reset disposes of it.
    pixel_keeper::give(four, kFour);

    uint32_t* small = new uint32_t[1000];
    pixel_keeper::give(small, 1000);
    EXPECT_EQ(pixel_keeper::takeKept(1000), nullptr);
}

TEST_F(PixelKeeper, TheBudgetFreesThoseKeptLongestFirst) {
    pixel_keeper::setBudget(6 * MiB);
    uint32_t* oldest = new uint32_t[kTwo];
    uint32_t* younger = new uint32_t[kTwo];
    pixel_keeper::give(oldest, kTwo);
    pixel_keeper::give(younger, kTwo);
    // 2 + 2 + 4 = 8 MiB exceeds the 6 MiB budget, so the array given first is dropped, leaving
    // exactly 6 MiB.
    pixel_keeper::give(new uint32_t[kFour], kFour);  // 8 MiB: the oldest goes
    EXPECT_EQ(pixel_keeper::takeKept(kTwo), younger);
    EXPECT_EQ(pixel_keeper::takeKept(kTwo), nullptr);
    uint32_t* four = pixel_keeper::takeKept(kFour);
    EXPECT_NE(four, nullptr);
    delete[] four;
    delete[] younger;
}

TEST_F(PixelKeeper, AtMostSixteenArraysAreKeptWhateverTheBudget) {
    pixel_keeper::setBudget(64 * MiB);
    constexpr size_t kOne = MiB / 4;
    std::vector<uint32_t*> given;
    // 17 arrays of 1 MiB make 17 MiB, well under 64 MiB, so only the count limit of 16 drops the
    // first one given.
    for (int i = 0; i < 17; ++i) {
        given.push_back(new uint32_t[kOne]);
        pixel_keeper::give(given.back(), kOne);
    }
    // Takes come back youngest first, index 16 down to 1; index 0 is no longer held.
    for (int i = 16; i >= 1; --i) {
        uint32_t* taken = pixel_keeper::takeKept(kOne);
        EXPECT_EQ(taken, given[size_t(i)]);  // the youngest first, the first given is gone
        delete[] taken;
    }
    EXPECT_EQ(pixel_keeper::takeKept(kOne), nullptr);
}

TEST_F(PixelKeeper, AnArrayAboveTheBudgetOrABudgetOfNothingKeepsNone) {
    pixel_keeper::setBudget(3 * MiB);
    // A 4 MiB array alone exceeds the 3 MiB budget, so it is never held.
    pixel_keeper::give(new uint32_t[kFour], kFour);
    EXPECT_EQ(pixel_keeper::takeKept(kFour), nullptr);

    pixel_keeper::give(new uint32_t[kTwo], kTwo);
    // Once the budget is zero, later arrays are not held either.
    pixel_keeper::setBudget(0);  // frees what is kept
    EXPECT_EQ(pixel_keeper::takeKept(kTwo), nullptr);
    pixel_keeper::give(new uint32_t[kTwo], kTwo);
    EXPECT_EQ(pixel_keeper::takeKept(kTwo), nullptr);
}

// Four threads each create and destroy 20 pictures of 2 MiB or 4 MiB under an 8 MiB budget, so
// arrays pass between threads; writing the first and last pixel would touch memory past a
// too-small array.
TEST_F(PixelKeeper, PicturesOnSeveralThreadsShareTheKeptArrays) {
    tImageMin::keepFreedPixels(8 * MiB);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int round = 0; round < 20; ++round) {
                tImage picture(1024, t % 2 ? 512 : 1024);
                const uint32_t mark = 0xFF000000u | uint32_t(t * 100 + round);
                picture.pixels()[0] = mark;
                picture.pixels()[picture.width() * picture.height() - 1] = mark;
                ASSERT_EQ(picture.pixels()[0], mark);
            }
        });
    for (std::thread& thread : threads) thread.join();
}

}  // namespace

#pragma once
// The order of the blocks of one download.  Blocks are counted 0 to 9999
// and start at 0 again; the first block after the start sets the count.
// The block after the last one is taken; the last one again, or one of the
// half of the count behind it, is a repetition the master sends because it
// missed the acknowledgement; anything else skipped blocks.
#include <cstdint>

class tKelosBlockSequence {
public:
    enum Verdict { NEXT, REPEATED, GAP };
    static constexpr uint16_t kBlocks = 10000;

    void restart() { started_ = false; }
    Verdict check(uint16_t block) const;
    void accept(uint16_t block) {
        last_ = block;
        started_ = true;
    }

private:
    bool started_ = false;
    uint16_t last_ = 0;
};

/*
 * Classifies a block against the last accepted one, counting modulo 10000: after 9999, block 0 is
 * next, while 9999 after 0 is a repetition.
 */
#include "kelos/block_sequence.h"

tKelosBlockSequence::Verdict tKelosBlockSequence::check(uint16_t block) const {
    if (block >= kBlocks) return GAP;
    if (!started_) return NEXT;
    if (block == (last_ + 1) % kBlocks) return NEXT;
    const unsigned behind = (unsigned(last_) + kBlocks - block) % kBlocks;
    return behind < kBlocks / 2 ? REPEATED : GAP;
}

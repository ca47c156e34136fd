#pragma once
// Large pixel arrays freed by one picture and kept for the next picture of
// the same size (see tImageMin::keepFreedPixels).  Off until a budget is set.
#include <cstddef>
#include <cstdint>

namespace pixel_keeper {

// Keeps freed arrays of at least 1 MiB up to budgetBytes in all; 0 keeps
// none and frees what is kept.
void setBudget(size_t budgetBytes);

// A kept array of exactly count pixels (its pages already in memory), or
// nullptr when none is kept.
uint32_t* takeKept(size_t count);

// Frees the array, or keeps it within the budget in place of the arrays
// kept longest.
void give(uint32_t* pixels, size_t count);

}  // namespace pixel_keeper

#pragma once
// A soft exit waits for running display updates, but only so often over the
// program's whole life: a sign whose updates never end must still exit.

namespace ovra {

constexpr unsigned kMaxExitPostponements = 5;

// Counts one more wish to postpone; true while it may still be postponed.
inline bool postponeExit(unsigned& postponements) {
    ++postponements;
    return postponements <= kMaxExitPostponements;
}

} // namespace ovra

/*
 * Sends samples to the ALSA output in pieces of at most 4096 samples and stops at the first piece
 * that fails; 10000 samples go as 4096, 4096 and 1808.
 */
#include "spoken_output.h"

#include "tAlsaControl.h"

namespace speech {

bool playSamples(const std::vector<int16_t>& samples, tAlsaControl* alsa) {
    if (!alsa) return false;
    constexpr size_t kPiece = 4096;
    for (size_t at = 0; at < samples.size(); at += kPiece) {
        const size_t n = samples.size() - at < kPiece ? samples.size() - at : kPiece;
        int rc = 0;
        // The error code play reports is not used; only success matters.
        if (!alsa->play(samples.data() + at, n, &rc)) return false;
    }
    return true;
}

} // namespace speech

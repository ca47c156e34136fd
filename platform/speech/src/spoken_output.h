#pragma once
// Plays synthesised samples on an open ALSA output, in the pieces one
// write carries.
#include <cstdint>
#include <vector>

class tAlsaControl;

namespace speech {

bool playSamples(const std::vector<int16_t>& samples, tAlsaControl* alsa);

} // namespace speech

#pragma once
// ALSA devices that need no sound card: "null" drops the samples, and a
// capture device writes what is played into a RIFF WAVE file (ALSA's own
// "file" plugin in front of "null"), so tests and the demo hear the sign.
#include <string>

namespace alsa {

inline std::string captureDevice(const std::string& wavPath) {
    return "file:FILE='" + wavPath + "',FORMAT=wav";
}

} // namespace alsa

/*
 * Helpers the sound tests share. LineLog collects each line written to a tLog into a vector that
 * tests can search. installVoice creates a voice directory inside an install directory. readWave
 * and audible check what a capture device wrote: readWave fills a Wave, and audible inspects its
 * samples.
 */
#pragma once
// What the sound tests share: a log that keeps its lines, a Nuance
// installation with voices, and reading what arrived at a capture device.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "kt/tProcess.h"
#include "testsupport/temp_dir.h"
#include "wav_format.h"

namespace soundtest {

class LineLog {
public:
    // The captureless lambda becomes tLog's plain callback and finds its LineLog again through the
    // context pointer. log_ is declared last, so m_ and lines_ already exist when it is built.
    LineLog() : log_(this, [](void* self, const char* line) { static_cast<LineLog*>(self)->add(line); }) {}
    tLog* log() { return &log_; }
    // Returns a copy taken under the lock, so has() and the tests can search it while the code
    // under test keeps adding lines.
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> l(m_);
        return lines_;
    }
    bool has(const std::string& line) const {
        const std::vector<std::string> all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

private:
    void add(const char* line) {
        std::lock_guard<std::mutex> l(m_);
        lines_.push_back(line);
    }
    mutable std::mutex m_;
    std::vector<std::string> lines_;
    tLog log_;
};

// A voice directory below installDirectory/doc/languages.
inline void installVoice(const testsupport::TempDir& dir, const std::string& installDirectory,
                         const std::string& language, const std::string& voice) {
    dir.dir(installDirectory + "/doc/languages/" + language + "/" + voice);
}

struct Wave {
    wav::Format format;
    std::vector<int16_t> samples;
    std::vector<uint8_t> bytes;
};

inline bool readWave(const std::string& path, Wave& wave) {
    std::ifstream in(path, std::ios::binary);
    wave.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (!wav::parse(wave.bytes.data(), wave.bytes.size(), wave.format)) return false;
    const uint8_t* p = wave.bytes.data() + wave.format.dataOffset;
    wave.samples.resize(wave.format.dataBytes / 2);
    // Samples are 16-bit little endian, so bytes 0x34, 0x12 give 0x1234. An odd last byte of
    // dataBytes is left out by the division by 2.
    for (size_t i = 0; i < wave.samples.size(); ++i) wave.samples[i] = int16_t(p[2 * i] | p[2 * i + 1] << 8);
    return true;
}

// Speech, not silence or dither.
inline bool audible(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    return peak > 1000;
}

} // namespace soundtest

/*
 * Wraps ALSA for the rest of the program: it lists sound cards through a replaceable source, sets
 * a card's mixer volume and drives one PCM playback handle. initPcmOutputWithName opens a mono
 * output at the rate last given to setSampleRate, play feeds it and releaseResource drains and
 * closes it. playFile opens its own output at the file's rate and channels and closes it again.
 * The public PCM calls share pcm_ under m_, while the private open, write and close expect the
 * caller to hold it. Most failures are also passed as text to the Notify callback.
 */
#include "tAlsaControl.h"

#include <alsa/asoundlib.h>

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// ALSA's card list: every card that opens its control device.
class SystemCards : public tSoundCardSource {
public:
    std::vector<tSoundDevice> cards() override {
        std::vector<tSoundDevice> found;
        int card = -1;
        // Walks ALSA's card numbers from -1 upward; a card whose control device or info cannot be
        // read is left out, and the walk goes on.
        while (snd_card_next(&card) == 0 && card >= 0) {
            const std::string iface = "hw:" + std::to_string(card);
            snd_ctl_t* control = nullptr;
            if (snd_ctl_open(&control, iface.c_str(), 0) < 0) continue;
            snd_ctl_card_info_t* info = nullptr;
            if (snd_ctl_card_info_malloc(&info) == 0) {
                if (snd_ctl_card_info(control, info) == 0)
                    found.push_back(tSoundDevice{snd_ctl_card_info_get_name(info), iface, card});
                snd_ctl_card_info_free(info);
            }
            snd_ctl_close(control);
        }
        return found;
    }
};

// Read on each listDevices call, so installing or removing a source takes effect at the next
// listing; null means the system's cards.
std::atomic<tSoundCardSource*> installed{nullptr};

} // namespace

bool tAlsaControl::listDevices(tSoundDeviceList& list) {
    list.clear();
    SystemCards system;
    tSoundCardSource* source = installed.load();
    for (const tSoundDevice& device : (source ? source : &system)->cards()) list.add(device);
    return list.count() > 0;
}

void tAlsaControl::setCardSource(tSoundCardSource* source) { installed.store(source); }

namespace {

// How long ALSA may buffer ahead: short enough that releasing the output
// soon after the last sample does not wait long.
constexpr unsigned kLatencyUs = 200000;
// Largest file playFile reads whole (about six minutes at 44.1 kHz stereo).
constexpr int64_t kMaxFileBytes = 64 << 20;

// The card a device name points at, -1 when it names none.
int cardOfDevice(const std::string& device) {
    // Tried in this order, and "hw:" also matches inside "plughw:", so "plughw:2,0" yields 2
    // through the first prefix; "default:CARD=1" falls through to "CARD=" and yields 1.
    static const char* const prefixes[] = {"hw:", "plughw:", "CARD="};
    for (const char* prefix : prefixes) {
        const size_t at = device.find(prefix);
        if (at == std::string::npos) continue;
        size_t i = at + std::strlen(prefix);
        int card = 0;
        bool digits = false;
        // Digits stop being taken once the value reaches 1000, so "hw:12345" reads as 1234; a
        // prefix with no digit after it moves on to the next prefix.
        while (i < device.size() && std::isdigit(static_cast<unsigned char>(device[i])) && card < 1000) {
            card = card * 10 + (device[i++] - '0');
            digits = true;
        }
        if (digits) return card;
    }
    return -1;
}

} // namespace

tAlsaControl::tAlsaControl(Notify notify) : notify_(std::move(notify)) {}

tAlsaControl::~tAlsaControl() { releaseResource(); }

void tAlsaControl::tell(const std::string& text) const {
    if (notify_) notify_(text);
}

bool tAlsaControl::listHardware(std::vector<int>& cards, const std::string& device) const {
    cards.clear();
    const int named = cardOfDevice(device);
    // A device that names a card answers with that card alone, whether or not it is in the list.
    if (named >= 0) {
        cards.push_back(named);
        return true;
    }
    tSoundDeviceList list;
    listDevices(list);
    for (size_t i = 0; i < list.count(); ++i) cards.push_back(list.getSoundDeviceByIndex(i)->cardIndex);
    return !cards.empty();
}

bool tAlsaControl::setMasterVolumeOfDevice(const std::string& name, unsigned volume) {
    if (volume > 100) volume = 100;
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0) return false;
    bool done = false;
    if (snd_mixer_attach(mixer, name.c_str()) == 0 && snd_mixer_selem_register(mixer, nullptr, nullptr) == 0 &&
        snd_mixer_load(mixer) == 0) {
        snd_mixer_elem_t* chosen = nullptr;
        // The first element with a playback volume is kept as the fallback; a "Master" element
        // replaces it and ends the search.
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e)) {
            if (!snd_mixer_selem_has_playback_volume(e)) continue;
            if (std::strcmp(snd_mixer_selem_get_name(e), "Master") == 0) {
                chosen = e;
                break;
            }
            if (!chosen) chosen = e;
        }
        long low = 0, high = 0;
        // Scaled into the control's own range, e.g. 0..255 at 50 percent sets 0 + 255*50/100 =
        // 127.
        if (chosen && snd_mixer_selem_get_playback_volume_range(chosen, &low, &high) == 0)
            done = snd_mixer_selem_set_playback_volume_all(chosen, low + (high - low) * long(volume) / 100) == 0;
    } else {
        // Only a failed attach, register or load is told; finding no element with a volume just
        // answers false.
        tell("no mixer for " + name);
    }
    snd_mixer_close(mixer);
    return done;
}

void tAlsaControl::setSampleRate(unsigned rate) {
    std::lock_guard<std::mutex> l(m_);
    rate_ = rate;
}

bool tAlsaControl::open(const std::string& device, unsigned channels, unsigned rate, unsigned* bufferBytes) {
    // Any previous output is drained and closed first, so a handle is never left open and its
    // pending samples still play.
    close();
    int rc = snd_pcm_open(&pcm_, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (rc < 0) {
        pcm_ = nullptr;
        tell("cannot open " + device + ": " + snd_strerror(rc));
        return false;
    }
    // The 1 lets ALSA resample when the device lacks the rate; kLatencyUs bounds how far ahead the
    // buffer fills.
    rc = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                            kLatencyUs);
    if (rc < 0) {
        tell("cannot set parameters of " + device + ": " + snd_strerror(rc));
        close();
        return false;
    }
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (bufferBytes) {
        *bufferBytes = 8192;
        if (snd_pcm_get_params(pcm_, &buffer, &period) == 0 && period > 0)
            *bufferBytes = unsigned(period * channels * sizeof(int16_t));
    }
    return true;
}

bool tAlsaControl::initPcmOutputWithName(const std::string& device, unsigned* bufferBytes) {
    std::lock_guard<std::mutex> l(m_);
    return open(device, 1, rate_, bufferBytes);
}

bool tAlsaControl::write(const int16_t* samples, size_t frames, unsigned channels, int* rc) {
    if (rc) *rc = 0;
    if (!pcm_) {
        // Having no open output is reported only through rc, not through Notify.
        if (rc) *rc = -EBADFD;
        return false;
    }
    // snd_pcm_writei may take fewer frames than asked, so the loop resumes at the remainder;
    // samples advance by frames times channels because the data is interleaved.
    while (frames > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples, frames);
        // Underruns and suspends are recovered silently and the write is retried; only an error
        // that recovery cannot handle ends the call.
        if (n < 0) n = snd_pcm_recover(pcm_, int(n), 1);
        if (n < 0) {
            if (rc) *rc = int(n);
            tell(std::string("write failed: ") + snd_strerror(int(n)));
            return false;
        }
        samples += size_t(n) * channels;
        frames -= size_t(n);
    }
    return true;
}

bool tAlsaControl::play(const int16_t* samples, size_t count, int* rc) {
    std::lock_guard<std::mutex> l(m_);
    return write(samples, count, 1, rc);
}

void tAlsaControl::close() {
    if (!pcm_) return;
    // Blocks until the queued samples have played, which is why kLatencyUs is kept short.
    snd_pcm_drain(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
}

void tAlsaControl::releaseResource() {
    std::lock_guard<std::mutex> l(m_);
    close();
}

bool tAlsaControl::playFile(const std::string& file, const std::string& device) {
    struct stat info;
    if (::stat(file.c_str(), &info) != 0 || info.st_size > kMaxFileBytes) {
        tell("cannot play " + file + ": missing or too large");
        return false;
    }
    std::vector<uint8_t> bytes(size_t(info.st_size));
    FILE* f = std::fopen(file.c_str(), "rb");
    const bool read = f && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) std::fclose(f);
    wav::Format format;
    std::string why;
    if (!read || !wav::parse(bytes.data(), bytes.size(), format, &why)) {
        tell("cannot play " + file + ": " + (read ? why : "unreadable"));
        return false;
    }
    // Only 16-bit PCM with one or two channels at 4 to 192 kHz passes, which is what open and the
    // decode below handle.
    if (format.format != 1 || format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2 ||
        format.sampleRate < 4000 || format.sampleRate > 192000) {
        tell("cannot play " + file + ": not 16-bit PCM, mono or stereo");
        return false;
    }
    // A trailing partial frame is dropped: stereo with 17 data bytes gives 17/4 = 4 frames.
    const size_t frames = format.dataBytes / (2u * format.channels);
    std::vector<int16_t> samples(frames * format.channels);
    const uint8_t* p = bytes.data() + format.dataOffset;
    // Built from little-endian bytes, so the result does not depend on the host's byte order.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(p[2 * i] | p[2 * i + 1] << 8);
    // The lock is taken only for the ALSA part; because open closes first, any output from
    // initPcmOutputWithName ends here, and play then fails until the output is opened again.
    std::lock_guard<std::mutex> l(m_);
    if (!open(device, format.channels, format.sampleRate, nullptr)) return false;
    const bool played = write(samples.data(), frames, format.channels, nullptr);
    close();
    return played;
}

/*
 * Drives the speech engine for one voice: init tears down any earlier state, rebuilds the
 * parameter list and install path, gets the platform interfaces, allocates the PCM and marker
 * buffers on the engine heap, and initialises and opens an instance. process hands the engine an
 * Output record and routes every buffer through CbOutNotifyToFile. That callback writes a wave
 * file, with a zeroed header that is replaced once the data size is known, or plays the buffer on
 * ALSA when no file is given. close undoes init in reverse order and ignores handles that were
 * never opened. The byte and buffer counters are shared between process and the callback and are
 * reset for each synthesis.
 */
#include "nuance_data.h"

#include <cstdio>
#include <cstring>

#include "tAlsaControl.h"
#include "wav_format.h"

namespace {

// The engine's own settings, passed as they are at every initialisation.
struct FixedParameter {
    uint32_t id;
    uint16_t value;
};
// These six go first in this order. init appends the voice after them, so the list holds seven of
// the kMaxParameters (16) entries.
constexpr FixedParameter kFixedParameters[] = {{19, 1}, {11, 1}, {20, 3}, {7, 2}, {4, 22}, {8, 80}};
constexpr uint16_t kInitMode = 12;
// Size of the placeholder written at the start of a wave file. It is also added to the data bytes
// for the file size that is logged.
constexpr size_t kHeaderBytes = 44;
// Closing what was never opened answers this; it is no fault.
constexpr NUAN_ERROR kNotOpen = 0x80000008;

// The line is passed as an argument to "%s", so percent signs in engine text are not read as
// format codes.
void forward(void* owner, const char* line) { static_cast<tLog*>(owner)->log("%s", line); }

// Long texts are logged by their ends.
tString shownText(const tString& text) {
    // A 200-byte text shows its first 48 bytes, "[...(200 bytes)...]", then its last 48. Up to 96
    // bytes it is shown whole, so the two ends never overlap.
    if (text.size() <= 96) return text;
    return text.substr(0, 48) + "[...(" + tString::fromUInt(text.size()) + " bytes)...]" +
           text.substr(text.size() - 48);
}

} // namespace

// One per process call, passed as the callback's user pointer. writeFailed gathers every failed
// write, seek or close, so that process can report a file error.
struct tNuanceData::Output {
    tNuanceData* data;
    VPLATFORM_FILE file;
    bool writeFailed;
};

tNuanceData::tNuanceData(tLog* owner) : tLog(owner, forward) { resetParameters(); }

tNuanceData::~tNuanceData() { close(); }

void tNuanceData::resetParameters() {
    // Clearing the array also clears the text of a voice entry left by an earlier init.
    std::memset(parameters_, 0, sizeof parameters_);
    parameterCount_ = 0;
    for (const FixedParameter& p : kFixedParameters) {
        parameters_[parameterCount_].id = p.id;
        parameters_[parameterCount_].number = p.value;
        ++parameterCount_;
    }
    // Install paths are forgotten too, so a repeated init starts from none.
    installPathCount_ = 0;
}

const VE_PARAM* tNuanceData::parameters(unsigned* count) const {
    if (count) *count = parameterCount_;
    return parameters_;
}

tString tNuanceData::errorText(uint32_t code) {
    char text[256];
    if (ve_ttsGetErrorString(code, text, sizeof text) != NUAN_OK) return "unknown Error";
    return text;
}

// Always false, so callers can write `return failed(...)`.
bool tNuanceData::failed(const char* call, NUAN_ERROR code) {
    log("Nuan: Error (%s) : 0x%x (%s)", call, unsigned(code), errorText(code).c_str());
    return false;
}

bool tNuanceData::addInstallPath(const tString& path) {
    // A path that does not fit with its terminator is rejected. init then fails its check on
    // installPathCount_ being zero.
    if (installPathCount_ >= VE_MAX_INSTALL_PATHS || path.size() >= VE_MAX_STRING) {
        log("Nuan: error setting install path");
        return false;
    }
    log("Nuan: set install path: '%s'", path.c_str());
    std::snprintf(installPaths_[installPathCount_], VE_MAX_STRING, "%s", path.c_str());
    ++installPathCount_;
    return true;
}

// Ready drops first. The instance is closed before the speech handle is uninitialised, and the
// buffers are freed while install_.hHeap still holds the heap.
void tNuanceData::close() {
    ready_ = false;
    NUAN_ERROR rc = ve_ttsClose(instance_);
    if (rc == NUAN_OK) log("Nuan: closed TTS instance");
    else if (rc != kNotOpen) failed("ve_ttsClose", rc);
    rc = ve_ttsUnInitialize(speech_);
    if (rc == NUAN_OK) log("Nuan: Uninitialized");
    else if (rc != kNotOpen) failed("ve_ttsUnInitialize", rc);
    instance_ = nullptr;
    speech_ = nullptr;
    if (pcm_) vplatform_heap_Free(install_.hHeap, pcm_);
    if (markers_) vplatform_heap_Free(install_.hHeap, markers_);
    pcm_ = markers_ = nullptr;
    // Interfaces are released only after both buffers are freed, because those buffers live on the
    // heap these interfaces provide.
    if (interfaces_) vplatform_ReleaseInterfaces(&install_);
    interfaces_ = false;
    install_ = VE_INSTALL{};
}

bool tNuanceData::init(const tString& installDirectory, tAlsaControl* alsa, const tString& voice) {
    // Handles and buffers of a previous init are released before anything is rebuilt, and ready_
    // stays false until every step succeeds.
    close();
    log("Nuan: set default values");
    resetParameters();

    log("Nuan: init (voice: %s)", voice.c_str());
    addInstallPath(installDirectory);
    // An empty voice, or one too long for VE_MAX_STRING with its terminator, is not added, and
    // init fails after logging the version.
    const bool haveVoice = !voice.empty() && voice.size() < VE_MAX_STRING;
    if (haveVoice) {
        // The voice takes the slot after the fixed entries, which raises the count from 6 to 7.
        VE_PARAM& entry = parameters_[parameterCount_++];
        entry.id = VE_PARAM_VOICE;
        std::snprintf(entry.text, sizeof entry.text, "%s", voice.c_str());
    }
    alsa_ = alsa;

    VE_PRODUCT_VERSION version{};
    if (ve_ttsGetProductVersion(&version) == NUAN_OK)
        log("Nuan: Vocalizer Expressive v%d.%d.%d", version.major, version.minor, version.maint);

    if (installPathCount_ == 0 || !haveVoice) {
        if (installPathCount_ == 0) log("Nuan: no install path or broker info file specified");
        if (!haveVoice) log("Nuan: no language and/or voice specified");
        log("Nuan: checking required options failed");
        return false;
    }

    log("Nuan: initialize and output directly");
    // The resources point into installPaths_, so that array must stay unchanged while the
    // interfaces are held.
    resources_ = VPLATFORM_RESOURCES{VPLATFORM_RESOURCES_VERSION, uint16_t(installPathCount_), installPaths_};
    install_ = VE_INSTALL{VE_INSTALL_VERSION, nullptr, nullptr, nullptr};
    NUAN_ERROR rc = vplatform_GetInterfaces(&install_, &resources_);
    if (rc != NUAN_OK) return failed("vplatform_GetInterfaces", rc);
    interfaces_ = true;

    // The heap exists only after vplatform_GetInterfaces. pcmBufferSize_ is 8192 or the size set
    // by the last resizePcmBuffer.
    pcm_ = vplatform_heap_Calloc(install_.hHeap, 1, pcmBufferSize_);
    markers_ = vplatform_heap_Calloc(install_.hHeap, 1, kMarkerBytes);
    // interfaces_ stays set on this failure, so the next close or init releases them.
    if (!pcm_ || !markers_) {
        log("Nuan: Failed to allocate memory");
        return false;
    }
    rc = ve_ttsInitialize(&install_, &speech_);
    if (rc != NUAN_OK) return failed("ve_ttsInitialize", rc);
    log("Nuan: create TTS instance");
    rc = ve_ttsOpen(speech_, install_.hHeap, install_.hDataClass, &instance_);
    if (rc != NUAN_OK) return failed("ve_ttsOpen", rc);

    log("Nuan: Set TTS parameters");
    rc = ve_ttsSetParamList(instance_, parameters_, uint16_t(parameterCount_));
    if (rc != NUAN_OK) return failed("ve_ttsSetParamList", rc);
    VE_PARAM initMode{};
    initMode.id = VE_PARAM_INITMODE;
    initMode.number = kInitMode;
    // The init mode is sent on its own list, after the other parameters have been accepted.
    rc = ve_ttsSetParamList(instance_, &initMode, 1);
    if (rc != NUAN_OK) return failed("ve_ttsSetParamList: VE_PARAM_INITMODE", rc);
    ready_ = true;
    return true;
}

bool tNuanceData::resizePcmBuffer(unsigned bytes) {
    // The same size with a buffer already held keeps that buffer.
    if (bytes == pcmBufferSize_ && pcm_) return true;
    if (pcm_) vplatform_heap_Free(install_.hHeap, pcm_);
    pcmBufferSize_ = bytes;
    log("Nuan: reinit pcm buf (new size: %u)", bytes);
    // On failure pcm_ is null while the size is already the new one, and the callback then offers
    // a PCM buffer of 0 bytes.
    pcm_ = vplatform_heap_Calloc(install_.hHeap, 1, bytes);
    if (!pcm_) log("Nuan: Failed to allocate memory");
    return pcm_ != nullptr;
}

int tNuanceData::process(const tString& file, const tString& text) {
    // An empty name leaves file null, so the callback plays each buffer on ALSA instead of writing
    // it.
    Output output{this, nullptr, false};
    if (!file.empty()) {
        output.file = vplatform_file_Open(install_.hDataClass, file.c_str(), "wb");
        if (!output.file) {
            log("Nuan: Can't open %s", file.c_str());
            log("Nuan: error processing");
            return 1;
        }
    } else {
        log("Nuan: no outputfile specified");
    }
    // Only logged; the engine calls below then report the failure.
    if (!ready_) log("Nuan: not initialized");

    VE_OUTDEVINFO device{CbOutNotifyToFile, &output};
    NUAN_ERROR rc = ve_ttsSetOutDevice(instance_, &device);
    if (rc != NUAN_OK) {
        failed("ve_ttsSetOutDevice", rc);
        log("Nuan: error processing");
    } else {
        log("Nuan: process : '%s'", shownText(text).c_str());
        VE_INTEXT in{0, text.size(), text.c_str()};
        rc = ve_ttsProcessText2Speech(instance_, &in);
        if (rc != NUAN_OK) failed("ve_ttsProcessText2Speech", rc);
    }
    // The file is closed even after a failed setup or synthesis, and a failed close counts as a
    // failed write.
    if (output.file && vplatform_file_Close(output.file) != NUAN_OK) output.writeFailed = true;
    // An engine error is returned as it is; a write error replaces the result only when synthesis
    // succeeded.
    if (rc == NUAN_OK && output.writeFailed) {
        log("Nuan: Can't write %s", file.c_str());
        rc = NUAN_E_FILEERROR;
    }
    return int(rc);
}

NUAN_ERROR tNuanceData::CbOutNotifyToFile(VE_HINSTANCE, void* user, VE_CALLBACKMSG* message) {
    auto* out = static_cast<Output*>(user);
    tNuanceData* d = out->data;
    auto* buffers = static_cast<VE_OUTDATA*>(message->param);
    switch (message->message) {
    case VE_MSG_BEGINPROCESS: {
        // The counters belong to this synthesis only.
        d->bytes_ = d->buffers_ = 0;
        if (out->file) {
            // Zeros reserve the header so that PCM starts at byte 44, and the header is rewritten
            // at the end.
            const uint8_t zeros[kHeaderBytes] = {};
            if (vplatform_file_Write(out->file, zeros, sizeof zeros) != sizeof zeros) out->writeFailed = true;
        }
        d->log("Nuan: VE_MSG_BEGINPROCESS (alsa: %p)", static_cast<void*>(d->alsa_));
        break;
    }
    case VE_MSG_ENDPROCESS:
        if (out->file) {
            // For 4 buffers of 8192 bytes, bytes_ is 32768, the logged byte rate is 22050 × 1 × 2
            // = 44100 and the file size is 32812.
            const std::vector<uint8_t> header = wav::header(kChannels, kSampleRate, kBitsPerSample, d->bytes_);
            if (vplatform_file_Seek(out->file, 0, SEEK_SET) != NUAN_OK ||
                vplatform_file_Write(out->file, header.data(), header.size()) != header.size())
                out->writeFailed = true;
            d->log("Nuan: RIFF header (sr: %u, ch: %u, bps: %u, dbs: %u, byteps: %u, fsz: %u)", kSampleRate,
                   unsigned(kChannels), unsigned(kBitsPerSample), d->bytes_,
                   kSampleRate * kChannels * (kBitsPerSample / 8), unsigned(d->bytes_ + kHeaderBytes));
        } else {
            d->log("Nuan: end direct output");
            // Direct output ends here, so the sound card is released at the end of each synthesis.
            if (d->alsa_) d->alsa_->releaseResource();
        }
        break;
    case VE_MSG_OUTBUFREQ:
        if (buffers) {
            buffers->pcm = d->pcm_;
            // A missing buffer is offered with size 0 rather than with a stale size.
            buffers->pcmBytes = d->pcm_ ? d->pcmBufferSize_ : 0;
            buffers->markers = d->markers_;
            buffers->markerBytes = d->markers_ ? kMarkerBytes : 0;
        }
        break;
    case VE_MSG_OUTBUFDONE: {
        // Empty buffers are neither counted nor written.
        if (!buffers || buffers->pcmBytes == 0) break;
        ++d->buffers_;
        d->bytes_ += uint32_t(buffers->pcmBytes);
        if (out->file) {
            if (vplatform_file_Write(out->file, buffers->pcm, buffers->pcmBytes) != buffers->pcmBytes)
                out->writeFailed = true;
        } else if (d->alsa_) {
            int rc = 0;
            // Mono 16-bit samples: 8192 bytes are 4096 samples.
            if (!d->alsa_->play(static_cast<const int16_t*>(buffers->pcm), buffers->pcmBytes / 2, &rc))
                d->log("Nuan: alsa failed (%d - %s, cb: #%u, buf len: %u)", rc, std::strerror(rc < 0 ? -rc : rc),
                       d->buffers_, unsigned(buffers->pcmBytes));
        }
        break;
    }
    default:
        d->log("Nuan: callback event: %d", int(message->message));
        break;
    }
    // Always OK to the engine; file problems go through writeFailed and ALSA problems only to the
    // log.
    return NUAN_OK;
}

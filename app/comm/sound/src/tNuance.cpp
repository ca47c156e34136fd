/*
 * Wraps tNuanceData, the synthesiser, behind one mutex. init builds a fresh data object and
 * remembers the install directory, the ALSA control and the voice, so play and prepare can rerun
 * init while the last attempt has failed. Both paths pass through usable(), and file output goes
 * through synthesiseInto, which renames its result only on success. play either streams live to
 * the ALSA device, matching the PCM buffer to what the device granted, or plays a wave file and
 * synthesises it first when absent. Log lines go to the owning tLog through forwardLine.
 */
#include "sound/tNuance.h"

#include "kt/tFile.h"
#include "nuance_data.h"
#include "tAlsaControl.h"

namespace {

// owner is the tLog given to the constructor. Each line is passed with "%s", so percent signs
// inside the line are not read as format directives.
void forwardLine(void* owner, const char* line) { static_cast<tLog*>(owner)->log("%s", line); }

} // namespace

tNuance::tNuance(tLog* owner) : tLog(owner, forwardLine) {}

tNuance::~tNuance() { clear(); }

// installDirectory_, alsa_ and voice_ are kept. usable() refuses to run until init builds a data
// object again.
void tNuance::clear() {
    std::lock_guard<std::mutex> l(m_);
    data_.reset();
    initialised_ = false;
}

bool tNuance::init(const tString& installDirectory, tAlsaControl* alsa, const tString& voice) {
    std::lock_guard<std::mutex> l(m_);
    log("Nuan: init");
    data_.reset();
    installDirectory_ = installDirectory;
    alsa_ = alsa;
    voice_ = voice;
    log("Nuan: set default values");
    data_ = std::make_unique<tNuanceData>(this);
    initialised_ = data_->init(installDirectory_, alsa_, voice_);
    return initialised_;
}

// The caller holds m_. Returns null when no data object exists. A data object whose init failed
// gets one more init with the stored settings on each call, so play can succeed once the voice
// becomes available.
tNuanceData* tNuance::usable() {
    if (!data_) {
        log("Nuan: not inited, can't run");
        return nullptr;
    }
    if (!initialised_) {
        log("Nuan: not inited, reinit");
        initialised_ = data_->init(installDirectory_, alsa_, voice_);
        if (!initialised_) {
            log("Nuan: reinit, failed");
            return nullptr;
        }
    }
    return data_.get();
}

// A half-written file never carries the final name: a later job would
// play it as finished speech.
int tNuance::synthesiseInto(const tString& file, const tString& text) {
    // The caller must have checked usable(). A successful synthesis whose rename fails is reported
    // as NUAN_E_FILEERROR, and the partial file is removed on both failure paths.
    const tString partial = file + "~";
    const int rc = data_->process(partial, text);
    if (rc != 0) {
        tFile::removeFile(partial.c_str());
        return rc;
    }
    if (!tFile::renameFile(partial.c_str(), file.c_str())) {
        log("Nuan: Can't rename %s", partial.c_str());
        tFile::removeFile(partial.c_str());
        return int(NUAN_E_FILEERROR);
    }
    return 0;
}

// Returns 0 on success, -1 when the engine cannot be used, and otherwise the synthesiser's code or
// a NUAN_E_ code.
int tNuance::play(const tString& file, const tString& text, const tString& device, bool live) {
    std::lock_guard<std::mutex> l(m_);
    tNuanceData* data = usable();
    if (!data) return -1;
    log("Nuan: play file '%s' (live: %s)", file.c_str(), live ? "true" : "false");
    if (live) {
        // initPcmOutputWithName may change size to what the device accepts. The data buffer is
        // resized to match before synthesising, and the empty file name means no wave file is
        // written. If the resize fails, nothing is spoken and NUAN_E_NOMEM is returned.
        unsigned size = data->pcmBufferSize();
        if (!alsa_ || !alsa_->initPcmOutputWithName(device, &size)) {
            log("Nuan: can't open sound output '%s'", device.c_str());
            return int(NUAN_E_FILEERROR);
        }
        int rc = int(NUAN_E_NOMEM);
        if (size == data->pcmBufferSize() || data->resizePcmBuffer(size)) rc = data->process("", text);
        // The output is released whatever process returned.
        alsa_->releaseResource();
        return rc;
    }
    // An existing file at this name is played as it is; synthesis runs only when the name is
    // absent.
    if (tFileInfo::exists(file.c_str())) {
        log("Nuan: required text allready synthesized, just play");
    } else {
        const int rc = synthesiseInto(file, text);
        if (rc != 0) return rc;
    }
    return alsa_ && alsa_->playFile(file, device) ? 0 : int(NUAN_E_FILEERROR);
}

int tNuance::prepare(const tString& file, const tString& text) {
    std::lock_guard<std::mutex> l(m_);
    if (!usable()) return -1;
    log("Nuan: prepare file '%s'", file.c_str());
    return synthesiseInto(file, text);
}

tString tNuance::getError(int code) { return tNuanceData::errorText(uint32_t(code)); }

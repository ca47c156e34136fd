#pragma once
// The engine side of tNuance: the platform and engine handles, the fixed
// parameter list, the buffers the engine fills and the output callback
// that writes a wave file or plays on the sound card.
#include <cstdint>

#include "kt/tProcess.h"
#include "kt/tString.h"
#include "ve_tts.h"

class tAlsaControl;

class tNuanceData : public tLog {
public:
    static constexpr unsigned kMarkerBytes = 4000;
    static constexpr uint16_t kChannels = 1;
    static constexpr uint32_t kSampleRate = 22050;
    static constexpr uint16_t kBitsPerSample = 16;
    static constexpr unsigned kMaxParameters = 16;

    // Lines go to owner's log (the tNuance, which outlives this object).
    explicit tNuanceData(tLog* owner);
    ~tNuanceData();

    // Closes, then opens and configures the engine; true only when ready.
    bool init(const tString& installDirectory, tAlsaControl* alsa, const tString& voice);
    void close();
    bool ready() const { return ready_; }

    // Synthesises text into file, or with an empty name to the ALSA
    // output opened by the caller.  0 or an error code.
    int process(const tString& file, const tString& text);
    // Takes a new PCM buffer size (the ALSA output's); false when the
    // buffer cannot be allocated.
    bool resizePcmBuffer(unsigned bytes);
    unsigned pcmBufferSize() const { return pcmBufferSize_; }

    // The engine's text of code, or "unknown Error".
    static tString errorText(uint32_t code);
    // The parameters sent at initialisation (tests read them).
    const VE_PARAM* parameters(unsigned* count) const;

private:
    struct Output;
    static NUAN_ERROR CbOutNotifyToFile(VE_HINSTANCE instance, void* user, VE_CALLBACKMSG* message);
    void resetParameters();
    bool addInstallPath(const tString& path);
    bool failed(const char* call, NUAN_ERROR code);

    tAlsaControl* alsa_ = nullptr;  // not owned; the tNuance's, which outlives this
    unsigned pcmBufferSize_ = 8192;
    bool ready_ = false;
    VE_PARAM parameters_[kMaxParameters];
    unsigned parameterCount_ = 0;
    char installPaths_[VE_MAX_INSTALL_PATHS][VE_MAX_STRING];
    unsigned installPathCount_ = 0;
    VPLATFORM_RESOURCES resources_{};
    VE_INSTALL install_{};
    bool interfaces_ = false;
    void* pcm_ = nullptr;      // engine heap
    void* markers_ = nullptr;  // engine heap
    VE_HSPEECH speech_ = nullptr;
    VE_HINSTANCE instance_ = nullptr;
    // Counters of the running synthesis.
    uint32_t bytes_ = 0;
    uint32_t buffers_ = 0;
};

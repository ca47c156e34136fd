#pragma once
// The Nuance Vocalizer wrapper of the sound thread: one engine instance
// with the chosen voice, synthesising a text into a wave file (ahead of
// time) or straight to the sound card, and playing wave files.  play and
// prepare may come from two threads; they take turns on the one instance.
#include <memory>
#include <mutex>

#include "kt/tProcess.h"
#include "kt/tString.h"

class tAlsaControl;
class tNuanceData;

class tNuance : public tLog {
public:
    // Lines go to owner's log; owner outlives this object.
    explicit tNuance(tLog* owner);
    ~tNuance();
    tNuance(const tNuance&) = delete;
    tNuance& operator=(const tNuance&) = delete;

    // Opens the engine with voice from the installation below
    // installDirectory; alsa (not owned) must outlive this object.  False
    // while the engine is not ready, so the caller (or the next play or
    // prepare) tries again.
    bool init(const tString& installDirectory, tAlsaControl* alsa, const tString& voice);
    // 0 success, -1 not initialised, else the engine's or the file's error.
    int play(const tString& file, const tString& text, const tString& device, bool live);
    // Synthesises text into file ("<file>~" renamed when complete).
    int prepare(const tString& file, const tString& text);
    tString getError(int code);
    static tString version() { return "1.0.0.0"; }
    void clear();

private:
    // The engine data ready to synthesise, re-initialised when the last
    // try failed; null (logged) when it cannot be.
    tNuanceData* usable();
    int synthesiseInto(const tString& file, const tString& text);

    std::mutex m_;
    std::unique_ptr<tNuanceData> data_;
    bool initialised_ = false;
    tString installDirectory_;
    tAlsaControl* alsa_ = nullptr;  // not owned, see init
    tString voice_;
};

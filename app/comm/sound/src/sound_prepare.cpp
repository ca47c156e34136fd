// Speech of images synthesised ahead of time, and the wave files it lives in.
#include <cctype>

#include "core/system_state.h"
#include "kt/clock.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "sound/pk_sound.h"
#include "sound/tNuance.h"
#include "tAlsaControl.h"

namespace {

// keepPreparedFile keeps at most this many entries; the eleventh entry deletes the oldest file.
constexpr size_t kMaxPreparedFiles = 10;
// The prepare script may take this long when the caller waits for it.
constexpr int kPrepareScriptMs = 120000;

} // namespace

// One counter shared by all instances keeps numbered names distinct. Being 16-bit, it wraps from
// 65535 back to 0.
uint16_t pk_sound::su16Idx = 0;

// Image names come from outside: only a safe base name of plain
// characters names a wave file or goes to a script.
tString pk_sound::getFileName(const tString& image) const {
    // For "../up/evil name.png", fileName gives "evil name.png". The extension is cut at the last
    // dot to give "evil name", and the space becomes "_", giving "evil_name".
    tString name = image.fileName();
    const size_t dot = name.find_last_of('.');
    // A name such as ".wav" keeps its only dot rather than becoming empty.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '.' && c != '-' && c != '_') c = '_';
    }
    // A leading "-" would read as an option to the scripts.
    if (!name.empty() && name[0] == '-') name[0] = '_';
    // A name that isSafeBaseName rejects, or one longer than 200 characters, falls back to "tts".
    if (!kt::isSafeBaseName(name) || name.size() > 200) return "tts";
    return name;
}

// A numbered name puts the counter before the extension, so stop.png with counter 3 gives
// <temp>stop3.wav and two texts for one image get different files. No separator is added, so
// tempDirectory_ must end with "/".
tString pk_sound::getNuanceFileName(const tString& image, bool numbered) {
    tString name = tempDirectory_ + getFileName(image);
    if (numbered) name += tString::fromUInt(su16Idx++);
    return name + ".wav";
}

// Returns the file of the first entry for exactly this text whose file still exists, or an empty
// string. An entry whose file has vanished is skipped but stays in the list.
tString pk_sound::preparedFileFor(const tString& text) {
    std::lock_guard<std::mutex> l(preparedLock_);
    for (const PreparedFile& p : prepared_)
        if (p.text == text && tFileInfo::exists(p.file.c_str())) return p.file;
    return "";
}

// The list is kept oldest first: the new entry goes to the back. Once the list holds more than 10
// entries, the front entry's file is deleted and the entry dropped, so the 11th prepare removes
// the first file.
void pk_sound::keepPreparedFile(const tString& text, const tString& file) {
    std::lock_guard<std::mutex> l(preparedLock_);
    prepared_.push_back(PreparedFile{text, file});
    if (prepared_.size() <= kMaxPreparedFiles) return;
    log("snd : remove old tts entry");
    if (tFileInfo::exists(prepared_.front().file.c_str())) tFile::removeFile(prepared_.front().file.c_str());
    prepared_.erase(prepared_.begin());
}

// High power is requested for the whole preparation and released on every path past the empty-text
// check. Nuance synthesises into a numbered wave file under engineLock_, skipping live mode and
// texts already prepared. The script engine hands the text and the safe name to aritts_prepare.sh,
// either waiting up to 120 s or starting it without waiting. Other engines need nothing.
void pk_sound::prepareTtsJob(const tString& text, const tString& image, bool wait) {
    if (text.empty()) {
        log("snd : no tts text to prepare for image %s", image.c_str());
        return;
    }
    enterHighPower();
    const int64_t startMs = kt::clock().monotonicMs();
    const int engine = engine_.load();
    if (engine == PK_TTS_NUANCE) {
        std::lock_guard<std::mutex> l(engineLock_);
        if (!nuance_ || nuanceLive()) {
            log("snd : no tts preparation required/possible");
        } else {
            // The rate is set before the prepared-file lookup, so it is set even when the text
            // turns out to be prepared already.
            alsa_->setSampleRate(22050);
            if (!preparedFileFor(text).empty()) {
                log("snd : tts allready prepared");
            } else {
                const tString file = getNuanceFileName(image, true);
                log("snd : prepare nuan audio file for image %s (wait: %s)", image.c_str(), wait ? "true" : "false");
                const int rc = nuance_->prepare(file, text);
                // On failure a journal event records the text and the engine's error text for the
                // returned code, and no file is kept.
                if (rc != 0) {
                    log("snd : tts preparation failed");
                    if (methods_->events_addEvent_) {
                        tStringList details;
                        details.push_back("string: '" + text + "'");
                        details.push_back("error: " + nuance_->getError(rc));
                        methods_->events_addEvent_("synthesize tts failed", 1, 1, &details, "");
                    }
                    tFile::removeFile(file.c_str());
                } else {
                    keepPreparedFile(text, file);
                    const int64_t ms = kt::clock().monotonicMs() - startMs;
                    // The division by text.size() cannot be by zero, because empty text returned
                    // earlier.
                    log("snd : tts preparation ready (%llu ms, %d char, %02f ms/char)",
                        static_cast<unsigned long long>(ms), int(text.size()), double(ms) / double(text.size()));
                }
            }
        }
    } else if (engine == PK_TTS_ARISTECH) {
        const tString name = getFileName(image);
        log("snd : prepare aritts audio file for image %s (wait: %s)", name.c_str(), wait ? "true" : "false");
        // The text and the name are passed as separate argument entries rather than joined into
        // one command string.
        const std::vector<std::string> argv = {scriptPath("aritts_prepare.sh"), text, name};
        if (wait) {
            const kt::CommandResult result = kt::commandRunner().run(argv, kPrepareScriptMs);
            if (result.status != 0) log("snd : aritts prepare failed (%d)", result.status);
        } else if (!kt::commandRunner().start(argv)) {
            log("snd : aritts prepare could not start");
        }
    } else {
        log("snd : no tts preparation required");
    }
    leaveHighPower();
}

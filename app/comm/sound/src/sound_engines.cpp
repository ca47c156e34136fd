// Choosing the speech engine, its language and the installed voices.
#include "kt/tFile.h"
#include "sound/pk_sound.h"
#include "sound/tNuance.h"
#include "tAcapella.h"
#include "tAlsaControl.h"
#include "tPicoTts.h"

namespace {

// Index i holds the language for tePkTtsLang value i, as languageText reads it. Each string also
// names the lingware subdirectory Pico loads from.
const char* const kLanguages[] = {"de-DE", "en-GB", "en-US", "es-ES", "fr-FR", "it-IT"};

// Returns nullptr for any value outside the table, such as a negative value or 6, so the caller
// must choose a fallback or fail. Value 1 gives "en-GB".
const char* languageText(tePkTtsLang language) {
    const int index = int(language);
    return index >= 0 && index < int(sizeof kLanguages / sizeof *kLanguages) ? kLanguages[index] : nullptr;
}

} // namespace

// No separator is added, so workDirectory_ must end with "/". nuance_getAvailableVoices appends
// "/doc/languages" to this path.
tString pk_sound::nuanceDirectory() const { return workDirectory_ + "tts/nuance"; }

// Drops queued jobs, deletes every prepared wave file that still exists, and releases all three
// engine objects. The job lock and the prepared-file lock are taken one after the other, not
// nested.
void pk_sound::clear() {
    {
        tLockGuard guard(jobLock_, "clear");
        jobs_.clear();
    }
    {
        std::lock_guard<std::mutex> l(preparedLock_);
        for (const PreparedFile& p : prepared_)
            if (tFileInfo::exists(p.file.c_str())) tFile::removeFile(p.file.c_str());
        prepared_.clear();
    }
    pico_.reset();
    acapela_.reset();
    nuance_.reset();
}

// engineLock_ is held across clear and creation, so the Nuance branch of prepareTtsJob, which
// takes the same lock, cannot run against a half-built engine. engine_ is stored only for a known
// type. An unknown type returns after clear, leaving every engine released and engine_ at its old
// value.
void pk_sound::initEngine(tePkTtsEngineType type, tePkTtsLang language, const tString& voice) {
    std::lock_guard<std::mutex> l(engineLock_);
    clear();
    switch (type) {
    case PK_TTS_PICO:
        pico_ = std::make_unique<tPicoTts>();
        // A language missing from the table or from disk is logged inside loadPicoLanguage, and
        // the Pico object is kept either way.
        loadPicoLanguage(language);
        break;
    case PK_TTS_ACAPELLA: {
        const char* text = languageText(language);
        // An unknown language falls back to the first table entry, "de-DE".
        acapela_ = std::make_unique<tAcapella>(this, text ? text : kLanguages[0]);
        acapela_->init();
        break;
    }
    case PK_TTS_NUANCE: {
        // The web page offers "<voice>_(<language>)".
        const tString name = voice.strBefor("_");
        nuance_ = std::make_unique<tNuance>(this);
        // A failed first init is tried once more with the same arguments. tNuance also retries
        // init on each later use while it stays uninitialised.
        if (!nuance_->init(nuanceDirectory(), alsa_.get(), name)) nuance_->init(nuanceDirectory(), alsa_.get(), name);
        break;
    }
    // The script engine needs no object here.
    case PK_TTS_ARISTECH:
        log("snd : script tts engine selected");
        break;
    default:
        log("snd : unknown tts engine %d", int(type));
        return;
    }
    engine_.store(type);
}

void pk_sound::pico_setLanguage(tePkTtsLang language) {
    std::lock_guard<std::mutex> l(engineLock_);
    if (!pico_) {
        log("snd : system not initialized");
        return;
    }
    loadPicoLanguage(language);
}

// The caller holds engineLock_ and has created pico_; initEngine and pico_setLanguage both do
// this. For en-GB the function looks in lingwareDirectory_/en-GB for files matching "ta.bin" and
// "sg.bin", such as en-GB_ta.bin, and hands the first of each to Pico.
bool pk_sound::loadPicoLanguage(tePkTtsLang language) {
    const char* text = languageText(language);
    if (!text) {
        log("snd : unknown language %u", unsigned(language));
        return false;
    }
    const tString directory = lingwareDirectory_ + "/" + text;
    if (!tFileInfo::isDirectory(directory.c_str())) {
        log("snd : unable to find resource directory %s", directory.c_str());
        return false;
    }
    const tStringList ta = tFileInfo::getFileList(directory.c_str(), true, "ta.bin");
    const tStringList sg = tFileInfo::getFileList(directory.c_str(), true, "sg.bin");
    if (ta.empty() || sg.empty()) {
        log("snd : resource files %s and %s not present", (directory + "/*ta.bin").c_str(),
            (directory + "/*sg.bin").c_str());
        return false;
    }
    log("snd : found resource files (ta: %s; sg: %s)", ta.front().c_str(), sg.front().c_str());
    return pico_->init(ta.front(), sg.front());
}

// Walks <nuance>/doc/languages/<language>/<voice> and reports each voice directory as
// "<voice>_(<language>)", the form initEngine splits at "_". Non-directory entries at either level
// are skipped.
tStringList pk_sound::nuance_getAvailableVoices() {
    tStringList voices;
    const tString languages = nuanceDirectory() + "/doc/languages";
    tStringList languageNames;
    tFileInfo::directoryEntries(languages.c_str(), languageNames);
    for (const tString& language : languageNames) {
        const tString directory = languages + "/" + language;
        tStringList voiceNames;
        if (!tFileInfo::isDirectory(directory.c_str()) || !tFileInfo::directoryEntries(directory.c_str(), voiceNames))
            continue;
        for (const tString& voice : voiceNames)
            if (tFileInfo::isDirectory((directory + "/" + voice).c_str())) voices.push_back(voice + "_(" + language + ")");
    }
    return voices;
}

/*
 * Implements the C text-to-speech interface with heap-allocated structs as its handles.
 * vplatform_GetInterfaces checks the install paths and fills in token handles; ve_ttsInitialize
 * copies those paths into a speech class; ve_ttsOpen makes an instance tied to it. An instance
 * speaks only after ve_ttsSetParamList has given it a voice found under doc/languages and
 * ve_ttsSetOutDevice has given it a callback. ve_ttsProcessText2Speech then synthesises the whole
 * text and hands it to the callback in buffers the callback provides. Instances point at their
 * speech class, so they are closed before it is uninitialised.
 */
#include "ve_tts.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "speech_synthesis.h"

namespace {

// The engine always synthesises at this rate with pitch and speed at 100 percent.
constexpr unsigned kSampleRate = 22050;

// One token stands for the heap and the data class: this engine needs no
// state behind them, only handles the client can tell apart from null.
int heapToken;
// Only the addresses of the two tokens matter; their values are never read.
int dataToken;

// stat follows symbolic links, so a link to a directory counts as one.
bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// Holds its own copies of the install paths, so the resources only need to last until
// ve_ttsInitialize.
struct VE_SPEECH_CLASS {
    std::vector<std::string> paths;
};

// voice and language stay empty until a voice parameter is accepted, and the callback stays null
// until an output device is set; text-to-speech needs both.
struct VE_INSTANCE {
    VE_SPEECH_CLASS* speech = nullptr;
    std::string voice;
    std::string language;
    VE_OUTDEVINFO output{};
};

namespace {

// The language directory holding voice below one of the install paths.
std::string languageOfVoice(const VE_SPEECH_CLASS& speech, const std::string& voice) {
    // The voice must be a single directory name, so it cannot reach outside the language
    // directory.
    if (voice.empty() || voice.find('/') != std::string::npos || voice == "." || voice == "..") return "";
    // Install paths are tried in order, and the first one holding the voice wins; within one path,
    // readdir order decides which language is found when the voice exists under several.
    for (const std::string& path : speech.paths) {
        const std::string base = path + "/doc/languages";
        DIR* dir = ::opendir(base.c_str());
        if (!dir) continue;
        std::string found;
        while (dirent* e = ::readdir(dir)) {
            const std::string language = e->d_name;
            // knownLanguage also drops "." and ".." and any directory that is not one of the six
            // tags.
            if (speech::knownLanguage(language) && isDirectory(base + "/" + language + "/" + voice)) {
                found = language;
                break;
            }
        }
        ::closedir(dir);
        if (!found.empty()) return found;
    }
    return "";
}

// The callback must be set; ve_ttsProcessText2Speech checks this before calling, and the callers
// discard the result.
NUAN_ERROR notify(VE_INSTANCE* instance, uint32_t message, void* param) {
    VE_CALLBACKMSG m{message, param};
    return instance->output.callback(instance, instance->output.user, &m);
}

} // namespace

extern "C" {

// Always reports version 3.3.1.
NUAN_ERROR ve_ttsGetProductVersion(VE_PRODUCT_VERSION* version) {
    if (!version) return NUAN_E_INVALIDARG;
    *version = VE_PRODUCT_VERSION{3, 3, 1};
    return NUAN_OK;
}

// An unknown code returns INVALIDARG and leaves the buffer unchanged; snprintf cuts a long text to
// fit and always ends it with a zero.
NUAN_ERROR ve_ttsGetErrorString(NUAN_ERROR code, char* buffer, size_t size) {
    if (!buffer || size == 0) return NUAN_E_INVALIDARG;
    const char* text = nullptr;
    switch (code) {
    case NUAN_OK: text = "no error"; break;
    case NUAN_E_NOMEM: text = "out of memory"; break;
    case NUAN_E_INVALIDARG: text = "invalid argument"; break;
    case NUAN_E_NOTFOUND: text = "voice or resource not found"; break;
    case NUAN_E_FILEERROR: text = "file error"; break;
    case NUAN_E_SYNTHESIS: text = "synthesis failed"; break;
    case NUAN_E_WRONGSTATE: text = "wrong state"; break;
    case NUAN_E_INVALIDHANDLE: text = "invalid handle"; break;
    default: return NUAN_E_INVALIDARG;
    }
    std::snprintf(buffer, size, "%s", text);
    return NUAN_OK;
}

// The resources are kept by pointer, so they must stay valid until ve_ttsInitialize has copied the
// paths. Between 1 and 64 paths are taken, and each must name an existing directory.
NUAN_ERROR vplatform_GetInterfaces(VE_INSTALL* install, const VPLATFORM_RESOURCES* resources) {
    if (!install || !resources || install->fmtVersion != VE_INSTALL_VERSION ||
        resources->fmtVersion != VPLATFORM_RESOURCES_VERSION || resources->pathCount == 0 ||
        resources->pathCount > VE_MAX_INSTALL_PATHS || !resources->paths)
        return NUAN_E_INVALIDARG;
    for (uint16_t i = 0; i < resources->pathCount; ++i)
        if (!isDirectory(resources->paths[i])) return NUAN_E_NOTFOUND;
    install->hHeap = &heapToken;
    install->hDataClass = &dataToken;
    install->pResources = resources;
    return NUAN_OK;
}

// After release hHeap is null, so ve_ttsInitialize rejects this install.
NUAN_ERROR vplatform_ReleaseInterfaces(VE_INSTALL* install) {
    if (!install) return NUAN_E_INVALIDARG;
    install->hHeap = nullptr;
    install->hDataClass = nullptr;
    return NUAN_OK;
}

// Any handle that is not null is accepted.
void* vplatform_heap_Calloc(VPLATFORM_HEAP heap, size_t count, size_t bytes) {
    return heap ? std::calloc(count, bytes) : nullptr;
}
void vplatform_heap_Free(VPLATFORM_HEAP, void* block) { std::free(block); }

// The FILE pointer itself is the handle returned.
VPLATFORM_FILE vplatform_file_Open(VPLATFORM_DATA data, const char* name, const char* mode) {
    if (!data || !name || !mode) return nullptr;
    return std::fopen(name, mode);
}
size_t vplatform_file_Write(VPLATFORM_FILE file, const void* buffer, size_t bytes) {
    return file ? std::fwrite(buffer, 1, bytes, static_cast<FILE*>(file)) : 0;
}
NUAN_ERROR vplatform_file_Seek(VPLATFORM_FILE file, long offset, int origin) {
    if (!file) return NUAN_E_INVALIDHANDLE;
    return std::fseek(static_cast<FILE*>(file), offset, origin) == 0 ? NUAN_OK : NUAN_E_FILEERROR;
}
NUAN_ERROR vplatform_file_Close(VPLATFORM_FILE file) {
    if (!file) return NUAN_E_INVALIDHANDLE;
    return std::fclose(static_cast<FILE*>(file)) == 0 ? NUAN_OK : NUAN_E_FILEERROR;
}

// Freed only by ve_ttsUnInitialize.
NUAN_ERROR ve_ttsInitialize(const VE_INSTALL* install, VE_HSPEECH* speech) {
    if (!install || !speech || !install->pResources || !install->hHeap) return NUAN_E_INVALIDARG;
    auto* created = new VE_SPEECH_CLASS;  // handed to the client as a C handle
    for (uint16_t i = 0; i < install->pResources->pathCount; ++i)
        created->paths.emplace_back(install->pResources->paths[i]);
    *speech = created;
    return NUAN_OK;
}

// A missing speech handle or output pointer is a handle error, while a missing heap or data handle
// is an argument error.
NUAN_ERROR ve_ttsOpen(VE_HSPEECH speech, VPLATFORM_HEAP heap, VPLATFORM_DATA data, VE_HINSTANCE* instance) {
    if (!speech || !instance) return NUAN_E_INVALIDHANDLE;
    if (!heap || !data) return NUAN_E_INVALIDARG;
    auto* created = new VE_INSTANCE;  // handed to the client as a C handle
    created->speech = speech;
    *instance = created;
    return NUAN_OK;
}

// Parameters are applied in order, and only voice parameters have any effect here. A later voice
// replaces an earlier one, and an unknown voice returns NOTFOUND while keeping voices accepted
// before it.
NUAN_ERROR ve_ttsSetParamList(VE_HINSTANCE instance, const VE_PARAM* params, uint16_t count) {
    if (!instance) return NUAN_E_INVALIDHANDLE;
    if (!params && count) return NUAN_E_INVALIDARG;
    for (uint16_t i = 0; i < count; ++i) {
        if (params[i].id != VE_PARAM_VOICE) continue;
        // strnlen keeps a text without a terminating zero inside its 128 bytes.
        const std::string voice(params[i].text, strnlen(params[i].text, VE_MAX_STRING));
        const std::string language = languageOfVoice(*instance->speech, voice);
        if (language.empty()) return NUAN_E_NOTFOUND;
        instance->voice = voice;
        instance->language = language;
    }
    return NUAN_OK;
}

NUAN_ERROR ve_ttsSetOutDevice(VE_HINSTANCE instance, const VE_OUTDEVINFO* device) {
    if (!instance) return NUAN_E_INVALIDHANDLE;
    if (!device || !device->callback) return NUAN_E_INVALIDARG;
    // Copies both the callback and its user pointer.
    instance->output = *device;
    return NUAN_OK;
}

// The whole text is synthesised before any message, so a failed synthesis sends none. After a
// success BEGINPROCESS and ENDPROCESS are always sent as a pair, even when the buffers fail.
NUAN_ERROR ve_ttsProcessText2Speech(VE_HINSTANCE instance, const VE_INTEXT* text) {
    if (!instance) return NUAN_E_INVALIDHANDLE;
    // A null text of length 0 counts as empty text; it gives no samples, so only BEGINPROCESS and
    // ENDPROCESS are sent.
    if (!text || (!text->text && text->length)) return NUAN_E_INVALIDARG;
    if (instance->language.empty() || !instance->output.callback) return NUAN_E_WRONGSTATE;
    std::vector<int16_t> samples;
    if (!speech::synthesize(instance->language, std::string(text->text ? text->text : "", text->length),
                            kSampleRate, 100, 100, samples))
        return NUAN_E_SYNTHESIS;
    notify(instance, VE_MSG_BEGINPROCESS, nullptr);
    size_t at = 0;
    const size_t total = samples.size() * sizeof(int16_t);
    NUAN_ERROR result = NUAN_OK;
    while (at < total) {
        VE_OUTDATA out{};
        notify(instance, VE_MSG_OUTBUFREQ, &out);
        // A missing buffer, or one too small for a single sample, ends the output with NOMEM.
        if (!out.pcm || out.pcmBytes < sizeof(int16_t)) {
            result = NUAN_E_NOMEM;
            break;
        }
        // Whole samples only: with 9 bytes left and a 4097-byte buffer, 9 becomes 8; with 10000
        // left, 4097 becomes 4096.
        size_t n = total - at < out.pcmBytes ? total - at : out.pcmBytes;
        n -= n % sizeof(int16_t);
        std::memcpy(out.pcm, reinterpret_cast<const uint8_t*>(samples.data()) + at, n);
        // On return pcmBytes tells the client how many bytes were written, not the buffer's size.
        out.pcmBytes = n;
        out.markerBytes = 0;
        notify(instance, VE_MSG_OUTBUFDONE, &out);
        at += n;
    }
    notify(instance, VE_MSG_ENDPROCESS, nullptr);
    return result;
}

NUAN_ERROR ve_ttsClose(VE_HINSTANCE instance) {
    if (!instance) return NUAN_E_INVALIDHANDLE;
    delete instance;
    return NUAN_OK;
}

NUAN_ERROR ve_ttsUnInitialize(VE_HSPEECH speech) {
    if (!speech) return NUAN_E_INVALIDHANDLE;
    // Instances opened from this class keep a pointer to it, so they must be closed before this.
    delete speech;
    return NUAN_OK;
}

}  // extern "C"

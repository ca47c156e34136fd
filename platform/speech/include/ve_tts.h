#pragma once
// Our stand-in for the Nuance Vocalizer Expressive interface as the speech
// engine wrapper calls it: the platform layer (heap, files, install paths)
// and the engine (speech class, instance, parameters, output device, text
// to speech).  Synthesis is eSpeak NG at 22050 samples a second.  A voice
// is installed when a directory "doc/languages/<language>/<voice>" exists
// below one of the install paths; its language is one of the sign's six.
#include <cstddef>
#include <cstdint>

extern "C" {

typedef uint32_t NUAN_ERROR;
enum : NUAN_ERROR {
    NUAN_OK = 0,
    NUAN_E_NOMEM = 0x80000001,
    NUAN_E_INVALIDARG = 0x80000002,
    NUAN_E_NOTFOUND = 0x80000003,
    NUAN_E_FILEERROR = 0x80000004,
    NUAN_E_SYNTHESIS = 0x80000005,
    NUAN_E_WRONGSTATE = 0x80000006,
    NUAN_E_INVALIDHANDLE = 0x80000008,
};

enum { VE_INSTALL_VERSION = 0x520, VPLATFORM_RESOURCES_VERSION = 0x200 };
enum { VE_MAX_INSTALL_PATHS = 64, VE_MAX_STRING = 128 };

// Parameter identifiers this stand-in understands; others are kept.
enum { VE_PARAM_VOICE = 2, VE_PARAM_INITMODE = 20 };

// Messages to the output callback.
enum {
    VE_MSG_BEGINPROCESS = 1,
    VE_MSG_ENDPROCESS = 2,
    VE_MSG_OUTBUFREQ = 8,
    VE_MSG_OUTBUFDONE = 16,
};

typedef struct VE_SPEECH_CLASS* VE_HSPEECH;
typedef struct VE_INSTANCE* VE_HINSTANCE;
typedef void* VPLATFORM_HEAP;
typedef void* VPLATFORM_DATA;
typedef void* VPLATFORM_FILE;

typedef struct {
    uint16_t major;
    uint16_t minor;
    uint16_t maint;
} VE_PRODUCT_VERSION;

typedef struct {
    uint16_t fmtVersion;  // VPLATFORM_RESOURCES_VERSION
    uint16_t pathCount;
    const char (*paths)[VE_MAX_STRING];
} VPLATFORM_RESOURCES;

typedef struct {
    uint16_t fmtVersion;  // VE_INSTALL_VERSION
    VPLATFORM_HEAP hHeap;         // filled by vplatform_GetInterfaces
    VPLATFORM_DATA hDataClass;    // filled by vplatform_GetInterfaces
    const VPLATFORM_RESOURCES* pResources;
} VE_INSTALL;

typedef struct {
    uint32_t id;
    uint16_t number;
    char text[VE_MAX_STRING];
} VE_PARAM;

typedef struct {
    uint32_t message;
    void* param;  // VE_OUTDATA* for VE_MSG_OUTBUFREQ and VE_MSG_OUTBUFDONE
} VE_CALLBACKMSG;

// Buffers the client hands over (VE_MSG_OUTBUFREQ) and the engine fills
// (VE_MSG_OUTBUFDONE: pcmBytes then says how many bytes it wrote).
typedef struct {
    void* pcm;
    size_t pcmBytes;
    void* markers;
    size_t markerBytes;
} VE_OUTDATA;

typedef NUAN_ERROR (*VE_CBOUTNOTIFY)(VE_HINSTANCE instance, void* user, VE_CALLBACKMSG* message);

typedef struct {
    VE_CBOUTNOTIFY callback;
    void* user;
} VE_OUTDEVINFO;

typedef struct {
    uint32_t format;  // 0: plain text
    size_t length;
    const char* text;
} VE_INTEXT;

NUAN_ERROR ve_ttsGetProductVersion(VE_PRODUCT_VERSION* version);
// The string of an error code, into buffer (always terminated).
NUAN_ERROR ve_ttsGetErrorString(NUAN_ERROR code, char* buffer, size_t size);

NUAN_ERROR vplatform_GetInterfaces(VE_INSTALL* install, const VPLATFORM_RESOURCES* resources);
NUAN_ERROR vplatform_ReleaseInterfaces(VE_INSTALL* install);

void* vplatform_heap_Calloc(VPLATFORM_HEAP heap, size_t count, size_t bytes);
void vplatform_heap_Free(VPLATFORM_HEAP heap, void* block);

// Modes as fopen's ("rb", "wb").  Null when the file cannot be opened.
VPLATFORM_FILE vplatform_file_Open(VPLATFORM_DATA data, const char* name, const char* mode);
size_t vplatform_file_Write(VPLATFORM_FILE file, const void* buffer, size_t bytes);
// origin as fseek's.
NUAN_ERROR vplatform_file_Seek(VPLATFORM_FILE file, long offset, int origin);
NUAN_ERROR vplatform_file_Close(VPLATFORM_FILE file);

NUAN_ERROR ve_ttsInitialize(const VE_INSTALL* install, VE_HSPEECH* speech);
NUAN_ERROR ve_ttsOpen(VE_HSPEECH speech, VPLATFORM_HEAP heap, VPLATFORM_DATA data, VE_HINSTANCE* instance);
// The voice parameter must name an installed voice.
NUAN_ERROR ve_ttsSetParamList(VE_HINSTANCE instance, const VE_PARAM* params, uint16_t count);
NUAN_ERROR ve_ttsSetOutDevice(VE_HINSTANCE instance, const VE_OUTDEVINFO* device);
// Synthesises the whole text, calling the output device on this thread.
NUAN_ERROR ve_ttsProcessText2Speech(VE_HINSTANCE instance, const VE_INTEXT* text);
NUAN_ERROR ve_ttsClose(VE_HINSTANCE instance);
NUAN_ERROR ve_ttsUnInitialize(VE_HSPEECH speech);

}  // extern "C"

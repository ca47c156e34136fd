// Baseline JPEG decoding on libjpeg, row by row into the pixel array.
//
// libjpeg reports errors by calling error_exit, which must not return; this
// file turns them (and the warnings that mean damaged data) into a status
// and jumps back to the entry point that called libjpeg.  The functions that
// hold a jump target own no object with a destructor.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "jpeg_decoder.h"
#include "tImage.h"

namespace {

const uint32_t kInputChunk = 4096;
const uint8_t kFakeEoi[2] = {0xFF, JPEG_EOI};

// libjpeg's message codes and the status each one becomes.
struct tErrorMap {
    int code;
    uint8_t status;
};
const tErrorMap kErrorMap[] = {
    {JERR_NO_SOI, PJPG_NOT_JPEG},
    {JERR_NO_IMAGE, PJPG_NOT_JPEG},
    {JERR_ARITH_NOTIMPL, PJPG_NO_ARITHMITIC_SUPPORT},
    {JERR_NO_ARITH_TABLE, PJPG_NO_ARITHMITIC_SUPPORT},
    {JERR_BAD_PRECISION, PJPG_BAD_PRECISION},
    {JERR_EMPTY_IMAGE, PJPG_BAD_HEIGHT},
    {JERR_IMAGE_TOO_BIG, PJPG_BAD_WIDTH},
    {JERR_WIDTH_OVERFLOW, PJPG_BAD_WIDTH},
    {JERR_COMPONENT_COUNT, PJPG_TOO_MANY_COMPONENTS},
    {JERR_BAD_LENGTH, PJPG_BAD_VARIABLE_MARKER},
    {JERR_DHT_INDEX, PJPG_BAD_DHT_INDEX},
    {JERR_BAD_HUFF_TABLE, PJPG_BAD_DHT_COUNTS},
    {JERR_HUFF_CLEN_OVERFLOW, PJPG_BAD_DHT_COUNTS},
    {JERR_HUFF_MISSING_CODE, PJPG_BAD_DHT_COUNTS},
    {JERR_DQT_INDEX, PJPG_BAD_DQT_TABLE},
    {JERR_NO_QUANT_TABLE, PJPG_UNDEFINED_QUANT_TABLE},
    {JERR_MISMATCHED_QUANT_TABLE, PJPG_UNSUPPORTED_QUANT_TABLE},
    {JERR_NO_HUFF_TABLE, PJPG_UNDEFINED_HUFF_TABLE},
    {JERR_BAD_SAMPLING, PJPG_UNSUPPORTED_SAMP_FACTORS},
    {JERR_BAD_MCU_SIZE, PJPG_TOO_MANY_BLOCKS},
    {JERR_BAD_COMPONENT_ID, PJPG_BAD_SOS_COMP_ID},
    {JERR_SOF_UNSUPPORTED, PJPG_UNSUPPORTED_MODE},
    {JERR_SOF_DUPLICATE, PJPG_UNEXPECTED_MARKER},
    {JERR_SOI_DUPLICATE, PJPG_UNEXPECTED_MARKER},
    {JERR_SOS_NO_SOF, PJPG_UNEXPECTED_MARKER},
    {JERR_SOF_NO_SOS, PJPG_UNEXPECTED_MARKER},
    {JERR_EOI_EXPECTED, PJPG_UNEXPECTED_MARKER},
    {JERR_UNKNOWN_MARKER, PJPG_UNSUPPORTED_MARKER},
    {JERR_BAD_PROGRESSION, PJPG_BAD_SOS_SPECTRAL},
    {JERR_BAD_PROG_SCRIPT, PJPG_BAD_SOS_SUCCESSIVE},
    {JERR_OUT_OF_MEMORY, PJPG_NOTENOUGHMEM},
    {JERR_INPUT_EMPTY, PJPG_STREAM_READ_ERROR},
    {JERR_INPUT_EOF, PJPG_STREAM_READ_ERROR},
    {JERR_FILE_READ, PJPG_STREAM_READ_ERROR},
    {JERR_BAD_J_COLORSPACE, PJPG_UNSUPPORTED_COLORSPACE},
    {JERR_CONVERSION_NOTIMPL, PJPG_UNSUPPORTED_COLORSPACE},
    {JERR_NOTIMPL, PJPG_UNSUPPORTED_MODE},
    {JERR_NOT_COMPILED, PJPG_UNSUPPORTED_MODE},
    {JERR_BAD_DCTSIZE, PJPG_UNSUPPORTED_MODE},
    {JERR_BAD_STATE, PJPG_ASSERTION_ERROR},
    {JERR_CANT_SUSPEND, PJPG_ASSERTION_ERROR},
    {JERR_BAD_STRUCT_SIZE, PJPG_ASSERTION_ERROR},
    {JERR_BAD_LIB_VERSION, PJPG_ASSERTION_ERROR},
};

uint8_t statusOfError(int code) {
    for (const tErrorMap& e : kErrorMap)
        if (e.code == code) return e.status;
    return PJPG_DECODE_ERROR;
}

} // namespace

struct pjpeg_decoder {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errorMgr;
    jpeg_source_mgr source;
    jmp_buf jump;
    bool created;
    bool inputEnded;       // the callback had no more bytes: a fake EOI was fed
    uint8_t status;        // the status that ends decoding, 0 while none
    pjpeg_need_bytes_callback_t needBytes;
    void* ctx;
    uint8_t input[kInputChunk];
    pjpeg_image_info* info;
    bool started;          // jpeg_start_decompress succeeded
};

namespace {

pjpeg_decoder* decoderOf(j_common_ptr cinfo) { return static_cast<pjpeg_decoder*>(cinfo->client_data); }

[[noreturn]] void failWith(pjpeg_decoder* d, uint8_t status) {
    if (d->status == 0) d->status = d->inputEnded ? uint8_t(PJPG_STREAM_READ_ERROR) : status;
    longjmp(d->jump, 1);
}

void onError(j_common_ptr cinfo) {
    failWith(decoderOf(cinfo), statusOfError(cinfo->err->msg_code));
}

// Warnings that mean the entropy-coded data is damaged end the decoding;
// harmless ones (extra bytes between segments, odd JFIF versions) do not.
void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE: failWith(decoderOf(cinfo), PJPG_DECODE_ERROR);
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL: failWith(decoderOf(cinfo), PJPG_BAD_RESTART_MARKER);
    default: break;
    }
}

void onOutput(j_common_ptr) {}

void sourceInit(j_decompress_ptr) {}
void sourceTerm(j_decompress_ptr) {}

boolean sourceFill(j_decompress_ptr cinfo) {
    pjpeg_decoder* d = static_cast<pjpeg_decoder*>(cinfo->client_data);
    uint32_t got = 0;
    const uint8_t status = d->needBytes(d->input, kInputChunk, &got, d->ctx);
    if (status != 0) failWith(d, PJPG_STREAM_READ_ERROR);
    if (got > kInputChunk) failWith(d, PJPG_STREAM_READ_ERROR);
    if (got == 0) {
        // No more data: an end-of-image marker lets libjpeg finish what is
        // complete; if it still needs entropy data it warns, and that ends
        // the decoding with a read error.
        d->inputEnded = true;
        d->source.next_input_byte = kFakeEoi;
        d->source.bytes_in_buffer = sizeof(kFakeEoi);
        return TRUE;
    }
    d->source.next_input_byte = d->input;
    d->source.bytes_in_buffer = got;
    return TRUE;
}

void sourceSkip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    pjpeg_decoder* d = static_cast<pjpeg_decoder*>(cinfo->client_data);
    jpeg_source_mgr* src = cinfo->src;
    size_t left = size_t(count);
    while (left > src->bytes_in_buffer) {
        left -= src->bytes_in_buffer;
        src->fill_input_buffer(cinfo);
        if (d->inputEnded) return;  // leave the end-of-image marker in place
    }
    src->next_input_byte += left;
    src->bytes_in_buffer -= left;
}

// Reads the headers and checks what this decoder supports; jumps on errors.
uint8_t readHeader(pjpeg_decoder* d) {
    jpeg_decompress_struct& c = d->cinfo;
    if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) return PJPG_NOT_JPEG;
    if (c.arith_code) return PJPG_NO_ARITHMITIC_SUPPORT;
    if (c.progressive_mode) return PJPG_UNSUPPORTED_MODE;
    if (c.data_precision != 8) return PJPG_BAD_PRECISION;
    if (c.num_components != 1 && c.num_components != 3) return PJPG_UNSUPPORTED_COLORSPACE;
    if (c.num_components == 3 && c.jpeg_color_space != JCS_YCbCr && c.jpeg_color_space != JCS_RGB)
        return PJPG_UNSUPPORTED_COLORSPACE;
    if (c.comps_in_scan != c.num_components) return PJPG_NOT_SINGLE_SCAN;
    if (c.image_width < 1) return PJPG_BAD_WIDTH;
    if (c.image_height < 1) return PJPG_BAD_HEIGHT;
    if (!imageSizeAllowed(c.image_width, c.image_height)) return PJPG_NOTENOUGHMEM;

    if (c.num_components == 3)
        for (int i = 0; i < 3; ++i) {
            const jpeg_component_info& comp = c.comp_info[i];
            if (comp.h_samp_factor < 1 || comp.h_samp_factor > 2 || comp.v_samp_factor < 1 ||
                comp.v_samp_factor > 2)
                return PJPG_UNSUPPORTED_SAMP_FACTORS;
        }
    pjpeg_image_info* info = d->info;
    info->width = int(c.image_width);
    info->height = int(c.image_height);
    info->comps = c.num_components;

    // libjpeg writes the pixel words itself, grey expanded, alpha 0xFF: in
    // memory order B, G, R, A on little-endian machines, A, R, G, B elsewhere.
    c.out_color_space = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    c.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&c);
    if (c.output_width != c.image_width || c.output_height != c.image_height ||
        c.output_components != 4)
        return PJPG_ASSERTION_ERROR;
    d->started = true;
    return PJPG_OK;
}

} // namespace

uint8_t pjpeg_decode_init(pjpeg_decoder** decoder, pjpeg_image_info* info,
                          pjpeg_need_bytes_callback_t needBytes, void* ctx) {
    if (!decoder || !info || !needBytes) return PJPG_ASSERTION_ERROR;
    *decoder = nullptr;
    std::memset(info, 0, sizeof(*info));
    pjpeg_decoder* d = new (std::nothrow) pjpeg_decoder();
    if (!d) return PJPG_NOTENOUGHMEM;
    *decoder = d;
    d->needBytes = needBytes;
    d->ctx = ctx;
    d->info = info;
    d->cinfo.client_data = d;

    d->cinfo.err = jpeg_std_error(&d->errorMgr);
    d->errorMgr.error_exit = onError;
    d->errorMgr.emit_message = onMessage;
    d->errorMgr.output_message = onOutput;
    if (setjmp(d->jump)) return d->status ? d->status : uint8_t(PJPG_DECODE_ERROR);

    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->source.init_source = sourceInit;
    d->source.fill_input_buffer = sourceFill;
    d->source.skip_input_data = sourceSkip;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = sourceTerm;
    d->source.next_input_byte = nullptr;
    d->source.bytes_in_buffer = 0;
    d->cinfo.src = &d->source;
    const uint8_t status = readHeader(d);
    if (status != PJPG_OK && d->status == 0) d->status = status;
    return status;
}

uint8_t pjpeg_decode_pixels(pjpeg_decoder* d, uint32_t* pixels) {
    if (!d || !d->started || !pixels) return PJPG_ASSERTION_ERROR;
    if (d->status != 0) return d->status;
    if (setjmp(d->jump)) return d->status ? d->status : uint8_t(PJPG_DECODE_ERROR);
    jpeg_decompress_struct& c = d->cinfo;
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + size_t(c.output_scanline) * c.output_width);
        if (jpeg_read_scanlines(&c, &row, 1) != 1) {
            d->status = PJPG_DECODE_ERROR;
            return d->status;
        }
    }
    return PJPG_NO_MORE_BLOCKS;
}

void pjpeg_release(pjpeg_decoder* d) {
    if (!d) return;
    if (d->created) jpeg_destroy_decompress(&d->cinfo);
    delete d;
}

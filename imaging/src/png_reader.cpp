// PNG reading with libpng: files and blobs, every image arrives as 8-bit RGBA.
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "png_internal.h"
#include "tImage.h"
#include "tImagePng.h"

namespace {

// I/O pointer of the read function: the read position in a blob.
struct tPngBlobInput {
    size_t position;
    const tBlob* blob;
};

// Everything one read owns; it lives in the caller's frame so that the
// recovery point of readPngRows never has to restore a local of its own.
struct tPngReadJob {
    tPngBlobInput input;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* data = nullptr;     // width x height x 4 bytes, RGBA
    png_bytep* rows = nullptr;   // one pointer per row into data
    uint32_t width = 0;
    uint32_t height = 0;
};

// Reads header and rows.  Contains the recovery point of every libpng error
// raised while reading, so it holds no object with a destructor.
bool readPngRows(tPngReadJob* job) {
    if (setjmp(png_jmpbuf(job->png))) {
        png_log(1, "[read_png_blob] Error during setjmp( png_jmpbuf( png_ptr ) )");
        return false;
    }
    png_log(2, "[read_png_blob] setjmp( png_jmpbuf( png_ptr ) ) successful");

    png_set_read_fn(job->png, &job->input, libpng_ReadDataFromInputStream);
    png_set_sig_bytes(job->png, 8);
    png_read_info(job->png, job->info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(job->png, job->info, &width, &height, &bitDepth, &colourType, nullptr, nullptr,
                 nullptr);
    png_log(2, "[read_png_com] read info (w: %d, h: %d, ct: %u, bd: %u)", int(width), int(height),
            unsigned(colourType), unsigned(bitDepth));
    if (width < 1 || height < 1) {
        png_log(1, "[read_png_blob] invalid header");
        return false;
    }
    if (!imageSizeAllowed(width, height)) {
        png_log(1, "[read_png_blob] image too large (w: %u, h: %u)", unsigned(width),
                unsigned(height));
        return false;
    }

    png_set_interlace_handling(job->png);
    if (bitDepth == 16) png_set_strip_16(job->png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job->png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(job->png);
    const bool hasTrns = png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
    if (hasTrns) png_set_tRNS_to_alpha(job->png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !hasTrns)
        png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(job->png);
    png_read_update_info(job->png, job->info);

    const size_t rowBytes = png_get_rowbytes(job->png, job->info);
    if (rowBytes != size_t(width) * 4 || png_get_bit_depth(job->png, job->info) != 8) {
        png_log(1, "[read_png_blob] unexpected row layout after transformation");
        return false;
    }
    job->data = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!job->data || !job->rows) {
        png_log(1, "[read_png_blob] out of memory for %u rows", unsigned(height));
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->data + size_t(y) * rowBytes;
    png_read_image(job->png, job->rows);
    job->width = width;
    job->height = height;
    return true;
}

} // namespace

void png_error_cb(png_structp png, png_const_charp message) {
    png_log(1, "lib error: %s", message ? message : "unknown");
    png_longjmp(png, 1);
}

void png_warning_cb(png_structp, png_const_charp message) {
    png_log(1, "lib warning: %s", message ? message : "unknown");
}

void libpng_ReadDataFromInputStream(png_structp png, png_bytep destination, png_size_t length) {
    auto* input = static_cast<tPngBlobInput*>(png_get_io_ptr(png));
    if (!input || !input->blob || input->blob->empty()) {
        png_log(1, "read callback error: blob is empty");
        png_error(png, "no input data");
    }
    if (input->position > input->blob->size() || length > input->blob->size() - input->position) {
        png_log(1, "read callback error: no more data to read present");
        // libpng must not go on with bytes that were never read.
        png_error(png, "input data ends early");
    }
    std::memcpy(destination, input->blob->getBuf() + input->position, length);
    input->position += length;
}

bool tImage::loadPng(const tString& path, bool keepAlpha) {
    tBlob blob;
    if (!blob.loadFromFile(path.c_str())) return false;
    return loadPngFromBlob(&blob, keepAlpha);
}

bool tImage::loadPngFromBlob(tBlob* blob, bool keepAlpha) {
    if (!blob || blob->size() < 8) return false;
    if (png_sig_cmp(blob->getBuf(), 0, 8) != 0) {
        png_log(1, "[read_png_blob] File <blob> is not recognized as a PNG file");
        return false;
    }

    tPngReadJob job;
    job.input = tPngBlobInput{8, blob};
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_cb, png_warning_cb);
    if (!job.png) {
        png_log(1, "[read_png_blob] png_create_read_struct failed");
        return false;
    }
    png_log(2, "[read_png_blob] png_create_read_struct successful");
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_log(1, "[read_png_blob] png_create_info_struct failed");
        png_destroy_read_struct(&job.png, nullptr, nullptr);
        return false;
    }
    png_log(2, "[read_png_blob] png_create_info_struct successful");

    bool ok = readPngRows(&job);
    if (ok) ok = init(job.width, job.height, 3);
    if (ok) {
        png_log(1, "[read_png_com] init image (x: %u, y: %u)", job.width, job.height);
        const uint32_t alphaOr = keepAlpha ? 0u : 0xFF000000u;
        uint32_t* out = pixels();
        const uint8_t* in = job.data;
        const size_t count = size_t(job.width) * job.height;
        for (size_t i = 0; i < count; ++i, in += 4)
            out[i] = (uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2]) |
                     alphaOr;
    }
    std::free(job.rows);
    std::free(job.data);
    png_log(2, "[read_png_blob] clean up heap");
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    return ok;
}

// PNG reading from files and blobs: libpng reads the header and the chunks
// before the image data; the own decoder (png_image_data.cpp) takes the
// image data where it covers the image, else libpng decodes it row by row as
// 8-bit RGBA into the pixel array.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "png_internal.h"
#include "tImage.h"
#include "tImagePng.h"

#include <sys/stat.h>

namespace {

// What libpng may allocate for one file follows from the image size cap: no
// side longer than the cap allows (nor than libpng's own default), and no
// chunk, nor decompressed ancillary block, larger than the pixels of the
// largest image accepted.  The reader uses no ancillary chunk but tRNS, so
// libpng skips all others (and every unknown chunk) without keeping them.
constexpr png_uint_32 kMaxSide = png_uint_32(std::min<uint64_t>(IMAGE_MAX_PIXELS, PNG_USER_WIDTH_MAX));
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(IMAGE_MAX_PIXELS * 4);
constexpr png_uint_32 kMaxKeptChunks = 32;
const png_byte kUnusedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                 "sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";

void limitLibpng(png_structp png) {
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxKeptChunks);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks, int(sizeof kUnusedChunks / 5));
}

// deflate turns at most 1032 bytes into one; a file too short to hold the
// compressed rows its header promises is refused before its pixel array
// is allocated.
constexpr uint64_t kDeflateMaxRatio = 1032;

// Everything one read owns; it lives in the caller's frame so that the
// recovery point of readPngRows never has to restore a local of its own.
// Rows are decoded straight into the target's pixel array, which is not
// painted first: the decoder writes every pixel.
struct tPngReadJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    tPngInput* input = nullptr;
    tImage* target = nullptr;
    bool keepAlpha = false;
    bool ownDecoderAllowed = false;
    tPngDecoder decoder = tPngDecoder::Libpng;  // the one that took the image data
};

// libpng hands out bytes in memory order; the pixel array holds 0xAARRGGBB
// words.  On little-endian machines libpng's BGR order already is that word;
// elsewhere each R, G, B, A group is turned into it.  Without keepAlpha every
// pixel is made opaque.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

void finishPixels(uint32_t* pixels, size_t count, bool wordsFromRgba, bool makeOpaque) {
    const uint32_t alphaOr = makeOpaque ? 0xFF000000u : 0u;
    if (wordsFromRgba) {
        for (size_t i = 0; i < count; ++i)
            pixels[i] = (pixels[i] >> 8 | pixels[i] << 24) | alphaOr;
    } else if (makeOpaque) {
        for (size_t i = 0; i < count; ++i) pixels[i] |= alphaOr;
    }
}

// Reads header and rows.  Contains the recovery point of every libpng error
// raised while reading, so it holds no object with a destructor; the own
// decoder, which holds some, calls no libpng function that returns here.
bool readPngRows(tPngReadJob* job) {
    if (setjmp(png_jmpbuf(job->png))) {
        png_log(1, "[read_png_blob] Error during setjmp( png_jmpbuf( png_ptr ) )");
        return false;
    }
    png_log(2, "[read_png_blob] setjmp( png_jmpbuf( png_ptr ) ) successful");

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

    // Without interlacing, each row is a filter byte and the packed samples.
    const uint64_t rawBytes = uint64_t(height) * (1 + png_get_rowbytes(job->png, job->info));
    const uint64_t inputBytes = job->input->size();
    if (inputBytes * kDeflateMaxRatio < rawBytes) {
        png_log(1, "[read_png_blob] file too short for its size (w: %u, h: %u, %llu bytes)", unsigned(width),
                unsigned(height), static_cast<unsigned long long>(inputBytes));
        return false;
    }
    if (job->ownDecoderAllowed && png_ownDecoderCovers(job->png, job->info)) {
        job->decoder = tPngDecoder::Own;
        return png_decodeOwn(job->png, job->info, *job->input, job->keepAlpha, job->target);
    }

    const int passes = png_set_interlace_handling(job->png);
    if (bitDepth == 16) png_set_strip_16(job->png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job->png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(job->png);
    const bool hasTrns = png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
    if (hasTrns) png_set_tRNS_to_alpha(job->png);
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || hasTrns;
    if (!hasAlpha) png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(job->png);
    if (kLittleEndian) png_set_bgr(job->png);
    png_read_update_info(job->png, job->info);

    const size_t rowBytes = png_get_rowbytes(job->png, job->info);
    if (rowBytes != size_t(width) * 4 || png_get_bit_depth(job->png, job->info) != 8) {
        png_log(1, "[read_png_blob] unexpected row layout after transformation");
        return false;
    }
    if (!job->target->allocate(width, height, 3)) {
        png_log(1, "[read_png_blob] out of memory for %u rows", unsigned(height));
        return false;
    }
    png_log(1, "[read_png_com] init image (x: %u, y: %u)", unsigned(width), unsigned(height));

    uint32_t* pixels = job->target->pixels();
    const bool makeOpaque = hasAlpha && !job->keepAlpha;
    const bool fixPerRow = passes == 1;  // interlaced rows are complete only after the last pass
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            uint32_t* row = pixels + size_t(y) * width;
            png_read_row(job->png, reinterpret_cast<png_bytep>(row), nullptr);
            if (fixPerRow) finishPixels(row, width, !kLittleEndian, makeOpaque);
        }
    }
    if (!fixPerRow) finishPixels(pixels, size_t(width) * height, !kLittleEndian, makeOpaque);
    return true;
}

png_structp createReadStruct() {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_cb, png_warning_cb);
    if (!png) {
        png_log(1, "[read_png_blob] png_create_read_struct failed");
        return nullptr;
    }
    png_log(2, "[read_png_blob] png_create_read_struct successful");
    limitLibpng(png);
    return png;
}

// libpng's read function over the input; a short read is an error.
void readInput(png_structp png, png_bytep destination, png_size_t length) {
    auto* input = static_cast<tPngInput*>(png_get_io_ptr(png));
    if (!input->read(destination, length)) {
        png_log(1, "read callback error: no more data to read present");
        // libpng must not go on with bytes that were never read.
        png_error(png, "input data ends early");
    }
}

// One read of the PNG whose signature has been checked, from the input
// standing behind it; the image takes the pixels only when the whole file
// decoded.  *decoder tells which decoder took the image data.
bool decodeOnce(tImage* image, tPngInput* input, bool keepAlpha, bool ownDecoderAllowed, tPngDecoder* decoder) {
    tPngReadJob job;
    job.input = input;
    job.keepAlpha = keepAlpha;
    job.ownDecoderAllowed = ownDecoderAllowed;
    job.png = createReadStruct();
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_log(1, "[read_png_blob] png_create_info_struct failed");
        png_destroy_read_struct(&job.png, nullptr, nullptr);
        return false;
    }
    png_log(2, "[read_png_blob] png_create_info_struct successful");
    png_set_read_fn(job.png, input, readInput);
    tImage decoded;
    job.target = &decoded;
    const bool ok = readPngRows(&job);
    if (ok) image->grabDataFromImage(&decoded);
    png_log(2, "[read_png_blob] clean up heap");
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    *decoder = job.decoder;
    return ok;
}

// Reads the signature; false (logged when the bytes are there) unless it is PNG's.
bool readSignature(tPngInput* input) {
    uint8_t signature[8];
    if (!input->read(signature, sizeof signature)) return false;
    if (png_sig_cmp(signature, 0, 8) != 0) {
        png_log(1, "[read_png_blob] File <blob> is not recognized as a PNG file");
        return false;
    }
    return true;
}

// Reads the PNG whose signature has been checked.  A file whose image data
// the own decoder does not take whole is read again by libpng alone.
bool decodePng(tImage* image, tPngInput* input, bool keepAlpha, bool ownDecoderAllowed, tPngDecoder* used) {
    tPngDecoder decoder = tPngDecoder::Libpng;
    bool ok = decodeOnce(image, input, keepAlpha, ownDecoderAllowed, &decoder);
    if (!ok && decoder == tPngDecoder::Own) {
        png_log(2, "[read_png_blob] image data read again by libpng");
        ok = input->seek(8) && decodeOnce(image, input, keepAlpha, false, &decoder);
    }
    if (used) *used = decoder;
    return ok;
}

} // namespace

tPngInput::tPngInput(const tBlob& blob) : m_bytes(blob.getBuf()), m_size(blob.size()) {}

tPngInput::tPngInput(std::FILE* file, uint64_t size) : m_file(file), m_size(size) {}

bool tPngInput::read(void* destination, size_t length) {
    if (m_file) {
        const size_t got = std::fread(destination, 1, length, m_file);
        m_position += got;
        return got == length;
    }
    if (length > remaining()) return false;
    if (length) std::memcpy(destination, m_bytes + m_position, length);
    m_position += length;
    return true;
}

const uint8_t* tPngInput::take(size_t length) {
    if (m_file || length > remaining()) return nullptr;
    const uint8_t* at = m_bytes + m_position;
    m_position += length;
    return at;
}

bool tPngInput::seek(uint64_t position) {
    if (m_file) {
        if (position > uint64_t(std::numeric_limits<off_t>::max()) || ::fseeko(m_file, off_t(position), SEEK_SET) != 0)
            return false;
    } else if (position > m_size) {
        return false;
    }
    m_position = position;
    return true;
}

void png_error_cb(png_structp png, png_const_charp message) {
    png_log(1, "lib error: %s", message ? message : "unknown");
    png_longjmp(png, 1);
}

void png_warning_cb(png_structp, png_const_charp message) {
    png_log(1, "lib warning: %s", message ? message : "unknown");
}

bool png_decodeBlob(tImage* image, const tBlob* blob, bool keepAlpha, bool ownDecoderAllowed, tPngDecoder* used) {
    if (used) *used = tPngDecoder::Libpng;
    if (!blob || blob->size() < 8) return false;
    tPngInput input(*blob);
    return readSignature(&input) && decodePng(image, &input, keepAlpha, ownDecoderAllowed, used);
}

bool tImage::loadPng(const tString& path, bool keepAlpha) {
    // Read straight from the file: no copy of the whole file is held.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    struct stat st {};
    tPngInput input(file, ::fstat(fileno(file), &st) == 0 ? uint64_t(st.st_size) : 0);
    const bool ok = readSignature(&input) && decodePng(this, &input, keepAlpha, true, nullptr);
    std::fclose(file);
    return ok;
}

bool tImage::loadPngFromBlob(tBlob* blob, bool keepAlpha) {
    return png_decodeBlob(this, blob, keepAlpha, true, nullptr);
}

// PNG writing: lodepng lays out files and blobs, libdeflate compresses them;
// a small libpng writer for RGB.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <libdeflate.h>
#include <lodepng.h>
#include <png.h>

#include "kt/tFile.h"
#include "tImage.h"
#include "tImagePng.h"

void translateSave(std::vector<unsigned char>& buffer, const uint32_t* pixels, uint32_t width,
                   uint32_t height, uint32_t /*rowBytes*/, uint32_t channels) {
    const size_t count = size_t(width) * height;
    buffer.assign(count * channels, 0);
    if (!pixels || channels == 0) return;
    const uint32_t used = channels < 4 ? channels : 4;
    unsigned char* out = buffer.data();
    for (size_t i = 0; i < count; ++i, out += channels) {
        const uint32_t p = pixels[i];
        const unsigned char bytes[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
        std::memcpy(out, bytes, used);
    }
}

void translateLoad(const std::vector<unsigned char>& buffer, uint32_t* pixels, uint32_t width,
                   uint32_t height, uint32_t /*rowBytes*/, uint32_t channels) {
    if (!pixels || channels < 3) return;
    const size_t count = size_t(width) * height;
    const size_t whole = buffer.size() / channels;  // pixels whose bytes are all present
    const size_t n = count < whole ? count : whole;
    const unsigned char* in = buffer.data();
    for (size_t i = 0; i < n; ++i, in += channels) {
        const uint32_t a = channels > 3 ? in[3] : 255u;
        pixels[i] = a << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    }
}

namespace lodepng {
void save_file_toBlob(const std::vector<unsigned char>& bytes, tBlob* blob) {
    if (!blob) return;
    blob->clear();
    blob->setBlob(bytes.data(), bytes.size());
}
} // namespace lodepng

namespace {

// Compression settings chosen by measurement on 1600x1200 pictures (a
// photo-like picture, a departure board, the self-test page): every row
// filtered by its upper neighbour and libdeflate's level 6 encode 4 to 5 times
// faster than lodepng's own deflate with its per-row filter choice, into
// files 2 to 10% smaller.
constexpr int kDeflateLevel = 6;
constexpr LodePNGFilterStrategy kRowFilter = LFS_TWO;

// lodepng's zlib hook: the filtered rows compressed by libdeflate into a
// buffer that lodepng frees (lodepng_free is free); 0, or 1 when compression
// fails (lodepng reports that as its error 111).
unsigned deflateRows(unsigned char** out, size_t* outSize, const unsigned char* in, size_t inSize,
                     const LodePNGCompressSettings* /*settings*/) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kDeflateLevel);
    if (!compressor) return 1;
    const size_t bound = libdeflate_zlib_compress_bound(compressor, inSize);
    auto* buffer = static_cast<unsigned char*>(std::malloc(bound));
    const size_t size = buffer ? libdeflate_zlib_compress(compressor, in, inSize, buffer, bound) : 0;
    libdeflate_free_compressor(compressor);
    if (size == 0) {
        std::free(buffer);
        return 1;
    }
    *out = buffer;
    *outSize = size;
    return 0;
}

// Encodes 8-bit samples of the given colour type as they are; 0 or lodepng's error.
unsigned encodeRaw(const unsigned char* raw, uint32_t width, uint32_t height, LodePNGColorType type,
                   std::vector<unsigned char>& encoded) {
    lodepng::State state;
    state.info_raw.colortype = type;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = type;
    state.info_png.color.bitdepth = 8;
    state.encoder.auto_convert = 0;
    state.encoder.filter_strategy = kRowFilter;
    state.encoder.zlibsettings.custom_zlib = deflateRows;
    unsigned char* out = nullptr;
    size_t size = 0;
    const unsigned error = lodepng_encode(&out, &size, raw, width, height, &state);
    if (!error) encoded.assign(out, out + size);
    std::free(out);
    return error;
}

} // namespace

bool png_encodeGrey(const unsigned char* grey, uint32_t width, uint32_t height, std::vector<unsigned char>& encoded) {
    return encodeRaw(grey, width, height, LCT_GREY, encoded) == 0;
}

bool png_saveGrey(const char* path, const unsigned char* grey, uint32_t width, uint32_t height) {
    std::vector<unsigned char> png;
    return png_encodeGrey(grey, width, height, png) && tFile::writeFileAtomic(path, png.data(), png.size());
}

namespace {

// Lays out the pixels (3 or 4 channels) and encodes them; 0 or lodepng's error.
// The file keeps the image's own layout: lodepng would otherwise pick the
// smallest colour type that holds the pixels (a white page becomes 1-bit grey,
// an opaque RGBA image loses its alpha channel), and readers of our PNGs rely
// on finding 8-bit RGB or RGBA.
unsigned encodeImage(const tImage& image, uint32_t channels, std::vector<unsigned char>& raw,
                     std::vector<unsigned char>& encoded) {
    translateSave(raw, image.pixels(), image.width(), image.height(), image.rowBytes(), channels);
    return encodeRaw(raw.data(), image.width(), image.height(), channels == 4 ? LCT_RGBA : LCT_RGB, encoded);
}

} // namespace

bool tImage::savePng(const tString& path) {
    if (width() == 0 || height() == 0) {
        png_log(1, "invalid height/width\r\n");
        return false;
    }
    const uint32_t ch = channels() == 4 ? 4 : 3;
    std::vector<unsigned char> raw, encoded;
    const unsigned error = encodeImage(*this, ch, raw, encoded);
    if (error) {
        std::printf("encoding error %d: %s\r\n", int(error), lodepng_error_text(error));
        std::fflush(stdout);
        return false;
    }
    const uint32_t rb = uint32_t(raw.size() / height());
    setLayout(rb, rb / width());
    if (!tFile::writeFileAtomic(path.c_str(), encoded.data(), encoded.size())) {
        png_log(1, "writing %s failed\r\n", path.c_str());
        return false;
    }
    png_log(2, "saved (ch: %u)\r\n", channels());
    return true;
}

bool tImage::savePngToBlob(tBlob* blob) {
    if (!blob) return false;
    if (width() == 0 || height() == 0) {
        png_log(1, "invalid height/width\r\n");
        return false;
    }
    const uint32_t ch = channels() == 4 ? 4 : 3;
    std::vector<unsigned char> raw, encoded;
    const unsigned error = encodeImage(*this, ch, raw, encoded);
    if (error) {
        png_log(1, "encoding error %d while saving to blob: %s\r\n", int(error), lodepng_error_text(error));
        return false;
    }
    const uint32_t rb = uint32_t(raw.size() / height());
    setLayout(rb, rb / width());
    png_log(1, "saved to blob (ch: %u)\r\n", channels());
    lodepng::save_file_toBlob(encoded, blob);
    return true;
}

namespace {

// Writes rows through libpng into an open file; holds the recovery point of
// libpng's errors, so it keeps no object with a destructor.
bool writeRgbRows(png_structp png, png_infop info, std::FILE* file, const tImage* image,
                  uint32_t width, uint32_t height, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = image->getPixel(x, y);
            row[3 * size_t(x)] = uint8_t(p >> 16);
            row[3 * size_t(x) + 1] = uint8_t(p >> 8);
            row[3 * size_t(x) + 2] = uint8_t(p);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

int libpng_writeImage(const tImage* image, const char* path, uint32_t width, uint32_t height) {
    if (!image || !path) return 1;
    // Written beside the target and renamed, so a failure leaves no half file.
    std::string tmp;
    const int fd = tFile::createAtomicTemporary(path, tmp);
    std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0) {
            close(fd);
            unlink(tmp.c_str());
        }
        std::fprintf(stderr, "Could not open file %s for writing\n", path);
        return 1;
    }
    int result = 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_bytep row = static_cast<png_bytep>(std::malloc(3 * size_t(width ? width : 1)));
    if (!png) {
        std::fprintf(stderr, "Could not allocate write struct\n");
    } else if (!info) {
        std::fprintf(stderr, "Could not allocate info struct\n");
    } else if (!row || !imageSizeAllowed(width, height) ||
               !writeRgbRows(png, info, file, image, width, height, row)) {
        std::fprintf(stderr, "Error during png creation\n");
    } else {
        result = 0;
    }
    std::free(row);
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    // The bytes reach the disk before the name does.
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) result = 1;
    if (std::fclose(file) != 0) result = 1;
    if (result != 0) {
        unlink(tmp.c_str());
        return result;
    }
    if (!tFile::moveIntoPlace(tmp.c_str(), path)) {
        std::fprintf(stderr, "Could not open file %s for writing\n", path);
        return 1;
    }
    return 0;
}

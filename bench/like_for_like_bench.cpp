// Our image decoders and encoder, the layout departure board, the PDF
// layer and the transfer CRC, each against a peer doing the same work in the
// same process on the same input at the same size: libpng, libspng and
// libjpeg-turbo decoding to 32-bit pixels, libpng and libspng encoding RGB
// at their defaults, poppler-cpp rendering the page to grey pixels.  Then
// whole processes: our command-line drivers against ImageMagick, libvips,
// djpeg, rsvg-convert and pdftoppm.  The PNG rows also take a picture that
// ImageMagick draws and writes at its default settings.  Prints the Markdown
// table of medians, quartiles and ratios (ours over the peer's);
// scripts/bench.sh stores it.
//   bench_like_for_like [rounds] [table.md]
#include "tImage.h"
#include "tImageFreetype.h"
#include "tImagePng.h"
#include "tPdfInfo_.h"

#include "kt/tBlob.h"
#include "kt/tProcess.h"
#include "outside_tool.h"
#include "peer_timing.h"
#include "s1d135xx.h"
#include "testsupport/temp_dir.h"
#include "quiet_stdout.h"
#include "layout_board.h"
#include "svg_board.h"
#include "kt/sha1.h"

#ifdef OVRA_BENCH_VIPS
#include <vips/vips.h>
#endif
#include <jpeglib.h>
#include <lodepng.h>
#include <png.h>
#include <spng.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Comparison;

// Also checked for existence in main: without this font the layout board row is left out.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The test picture as a baseline JPEG of quality 85 (4:2:0), written by libjpeg.
bool writeJpeg(const tImage& img, const std::string& path) {
    // Returns false when the file can't be opened; everything after assumes an open file.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = img.width();
    c.image_height = img.height();
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it has to come after that field is set and before
    // the quality is changed.
    jpeg_set_defaults(&c);
    // TRUE keeps the quantisation tables within baseline limits.
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    // One row of packed RGB, 3 bytes a pixel, reused for every scanline: 1600 pixels give 4800
    // bytes.
    std::vector<uint8_t> row(size_t(img.width()) * 3);
    for (uint32_t y = 0; y < img.height(); ++y) {
        for (uint32_t x = 0; x < img.width(); ++x) {
            // Pixels are 0xAARRGGBB words and alpha is dropped, so 0xFF336699 becomes the bytes
            // 0x33, 0x66, 0x99.
            const uint32_t p = img.getPixel(x, y);
            row[x * 3] = uint8_t(p >> 16);
            row[x * 3 + 1] = uint8_t(p >> 8);
            row[x * 3 + 2] = uint8_t(p);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Success is taken from fclose, which also reports write errors still buffered at that point.
    return std::fclose(f) == 0;
}

// libpng's own decode of the file to 32-bit BGRA words (0xAARRGGBB here).
bool libpngDecode(const std::string& path) {
    png_image img{};
    // The simplified API needs version set, with the rest zeroed, before begin_read.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // begin_read fills in the file's own format; overwriting it afterwards asks finish_read for
    // BGRA output instead.
    img.format = PNG_FORMAT_BGRA;
    // PNG_IMAGE_SIZE uses the format just set: 1600 x 1200 x 4 = 7,680,000 bytes.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[PNG_IMAGE_SIZE(img)]);
    // A row stride of 0 asks for tightly packed rows; no colormap or background is needed for
    // BGRA.
    const bool ok = png_image_finish_read(&img, nullptr, pixels.get(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

// libjpeg-turbo's own decode of the file to 32-bit BGRA words.
bool turboDecode(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    // The header must be read before out_color_space can be chosen, and the choice must come
    // before start_decompress; JCS_EXT_BGRA is libjpeg-turbo's extension for 4 bytes a pixel.
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&d);
    // 4 bytes a pixel: a width of 1600 gives a 6400-byte stride.
    const size_t stride = size_t(d.output_width) * 4;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * d.output_height]);
    // output_scanline advances with each read, so it doubles as the index of the next row to fill.
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels.get() + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return true;
}

#ifdef OVRA_BENCH_VIPS
// libvips' decode of the file (one thread, no operation cache) to 8-bit RGBA
// pixels in memory: the same 32 bits a pixel as ours.
bool vipsDecode(const std::string& path) {
    // Sequential access lets libvips decode top to bottom without keeping the whole decoded file
    // for random access.
    VipsImage* in = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!in) return false;
    VipsImage* rgba = nullptr;
    bool ok = false;
    // Appends a constant 255 band; a 3-band RGB file becomes 4 bands, the 32 bits a pixel that the
    // size check below expects.
    if (vips_bandjoin_const1(in, &rgba, 255.0, nullptr) == 0) {
        size_t size = 0;
        // libvips builds its images lazily, so the decode itself runs here, while the pixels are
        // written to memory.
        void* pixels = vips_image_write_to_memory(rgba, &size);
        // True only when a buffer came back with exactly 4 bytes a pixel: 1600 x 1200 x 4 =
        // 7,680,000.
        ok = pixels && size == size_t(rgba->Xsize) * size_t(rgba->Ysize) * 4;
        // g_free accepts null, so this runs whether or not the write succeeded.
        g_free(pixels);
        g_object_unref(rgba);
    }
    g_object_unref(in);
    return ok;
}
#endif

// libpng's own encode of the pixels as 8-bit RGB into memory, default settings.
bool libpngEncode(const tImage& img, size_t* bytes) {
    std::vector<uint8_t> rgb;
    // The conversion from pixel words to RGB bytes runs inside the timed call, so it counts
    // towards libpng's time.
    translateSave(rgb, img.pixels(), img.width(), img.height(), 0, 3);
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = img.width();
    out.height = img.height();
    out.format = PNG_FORMAT_RGB;
    // One encode into a buffer of the largest size the file can have (asking
    // libpng for the exact size first would encode the picture twice).
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(out);
    std::unique_ptr<uint8_t[]> memory(new uint8_t[size]);
    // size goes in as the buffer's capacity and comes back as the number of bytes written, which
    // is what the caller receives.
    const bool ok = png_image_write_to_memory(&out, memory.get(), &size, 0, rgb.data(), 0, nullptr) != 0;
    *bytes = size;
    return ok;
}

// libspng's decode of the file to 8-bit RGBA (it has no BGRA; the same 32
// bits a pixel as ours), default settings.
bool spngDecode(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // Flags 0 make a decoding context; a null context stops the chain below.
    spng_ctx* ctx = spng_ctx_new(0);
    size_t size = 0;
    // Each step runs only when the one before succeeded; decoded_image_size gives the buffer size
    // RGBA8 output needs.
    bool ok = ctx && spng_set_png_file(ctx, f) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[size]);
        ok = spng_decode_image(ctx, pixels.get(), size, SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    std::fclose(f);
    return ok;
}

// libspng's encode of the pixels as 8-bit RGB into memory, default settings
// (its filter choice and compression level).
bool spngEncode(const tImage& img, size_t* bytes) {
    std::vector<uint8_t> rgb;
    translateSave(rgb, img.pixels(), img.width(), img.height(), 0, 3);
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return false;
    spng_ihdr ihdr{};
    ihdr.width = img.width();
    ihdr.height = img.height();
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    // The output stays in a buffer held by the library; each later step runs only while error is
    // still 0.
    int error = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (!error) error = spng_set_ihdr(ctx, &ihdr);
    // SPNG_ENCODE_FINALIZE writes the closing chunk, so the buffer holds a complete file.
    if (!error) error = spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    void* file = nullptr;
    size_t size = 0;
    // The caller owns the returned buffer and frees it with free.
    if (!error) file = spng_get_png_buffer(ctx, &size, &error);
    // Only the size is kept; the pointer is afterwards tested for null and not read.
    std::free(file);
    spng_ctx_free(ctx);
    *bytes = size;
    return file && !error;
}

// How often each filter type starts a row of an 8-bit, non-interlaced PNG
// file: "None 12, Sub 12, Up 46, Average 38, Paeth 1092".
std::string filterUse(const std::string& path) {
    tBlob file;
    // Fewer than 8 bytes can't hold the PNG signature, which the chunk walk below skips.
    if (!file.loadFromFile(path.c_str()) || file.size() < 8) return "filters unknown";
    const uint8_t* d = file.getBuf();
    // PNG stores chunk lengths and IHDR fields big-endian.
    auto be32 = [&](size_t at) { return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3]; };
    std::vector<unsigned char> idat;
    uint32_t width = 0, height = 0, channels = 0;
    // Each chunk takes 12 bytes besides its data (length, type, CRC), so the loop needs at least
    // that much left.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t n = be32(at);
        // A chunk whose data would run past the end stops the walk; what was gathered so far is
        // still inflated.
        if (at + 12 + n > file.size()) break;
        const std::string type(reinterpret_cast<const char*>(d + at + 4), 4);
        // IHDR data begins at at + 8: width, height, then bit depth at at + 16, colour type at at
        // + 17 and interlace at at + 20. Any other depth or any interlacing leaves channels at 0,
        // which yields "filters unknown".
        if (type == "IHDR" && n >= 13 && d[at + 16] == 8 && d[at + 20] == 0) {
            width = be32(at + 8);
            height = be32(at + 12);
            const uint8_t colour = d[at + 17];
            // Colour types 0, 2, 4 and 6 are grey, RGB, grey with alpha and RGBA; a palette file
            // gets 0 and is reported unknown.
            channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
        }
        // The zlib stream may be split over several IDAT chunks, so their data is joined before
        // inflating.
        if (type == "IDAT") idat.insert(idat.end(), d + at + 8, d + at + 8 + n);
        at += 12 + size_t(n);
    }
    std::vector<unsigned char> raw;
    // One filter byte leads each row: 1600 RGB pixels give 4801 bytes a row.
    const size_t stride = size_t(width) * channels + 1;
    // A failed inflate, or too little inflated data for all rows, is also reported as unknown.
    if (!channels || lodepng::decompress(raw, idat) != 0 || raw.size() < stride * height) return "filters unknown";
    size_t counts[5] = {};
    for (uint32_t y = 0; y < height; ++y)
        if (raw[y * stride] < 5) ++counts[raw[y * stride]];
    return tString::sprintfmt("rows by filter: None %zu, Sub %zu, Up %zu, Average %zu, Paeth %zu", counts[0], counts[1],
                              counts[2], counts[3], counts[4])
        .c_str();
}

// The encoder as it was: lodepng's own deflate and its per-row filter choice,
// 8-bit RGB into memory.
bool lodepngFormerEncode(const tImage& img, size_t* bytes) {
    std::vector<uint8_t> rgb;
    translateSave(rgb, img.pixels(), img.width(), img.height(), 0, 3);
    lodepng::State state;
    // The raw input and the file are both 8-bit RGB, so lodepng writes the bytes as given.
    state.info_raw.colortype = state.info_png.color.colortype = LCT_RGB;
    state.info_raw.bitdepth = state.info_png.color.bitdepth = 8;
    // Without this lodepng may pick its own colour type and depth for the file, and the sizes
    // would no longer compare like for like.
    state.encoder.auto_convert = 0;
    std::vector<unsigned char> out;
    const bool ok = lodepng::encode(out, rgb, img.width(), img.height(), state) == 0;
    *bytes = out.size();
    return ok;
}

// Byte-at-a-time table CRC-32/MPEG-2 over pairwise exchanged bytes: the
// form the transfer check had before it took four bytes a step.
uint32_t bytewiseCrc(const uint8_t* data, size_t length) {
    // Built on the first call; table[1] serves as the flag because it is never 0 once filled: i =
    // 1 starts as 0x01000000, reaches the top bit after seven shifts, and the eighth gives exactly
    // 0x04C11DB7.
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            table[i] = c;
        }
    // Starts at all ones and returns without a final inversion.
    uint32_t crc = 0xFFFFFFFFu;
    // Bytes go in pair by pair, the second of each pair first; with an odd length the last byte is
    // left out, so a length of 5 covers bytes 0 to 3.
    for (size_t i = 0; i + 1 < length; i += 2) {
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i + 1]) & 0xFF];
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    }
    return crc;
}

// poppler-cpp's own rendering of page 1 to grey, at the size ours renders it.
poppler::image popplerGrey(const tString& pdf, int width, int height) {
    // Null when the file can't be loaded; the unique_ptr frees the document on every return.
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf.c_str()));
    // A width of 0 means ours could not size the page; the empty image returned here fails
    // is_valid.
    if (!doc || width <= 0) return poppler::image();
    std::unique_ptr<poppler::page> pg(doc->create_page(0));
    if (!pg) return poppler::image();
    // page_rect is in points, 72 to the inch, so a resolution is pixels times 72 over points: a
    // 595-point-wide page drawn 1190 pixels wide renders at 144 dpi.
    const poppler::rectf box = pg->page_rect();
    poppler::page_renderer r;
    r.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    r.set_image_format(poppler::image::format_gray8);
    // The two scales are passed as x and y resolutions, so the rendered size matches width and
    // height up to rounding.
    return r.render_page(pg.get(), width * 72.0 / box.width(), height * 72.0 / box.height());
}

// Grey rows into opaque 32-bit pixels, white where the rendering was short.
bool widen(const poppler::image& grey, int width, int height, tImage* out) {
    if (!out->allocate(uint32_t(width), uint32_t(height), 3)) return false;
    // Only the part both images cover is copied; the rest is filled white below.
    const int rows = std::min(height, grey.height()), cols = std::min(width, grey.width());
    uint32_t* const dst = out->pixels();
    for (int y = 0; y < rows; ++y) {
        // Rows are located by bytes_per_row, which may be wider than the pixel width.
        const uint8_t* __restrict row =
            reinterpret_cast<const uint8_t*>(grey.const_data() + size_t(y) * size_t(grey.bytes_per_row()));
        uint32_t* __restrict to = dst + size_t(y) * size_t(width);
        // Multiplying by 0x010101 copies the grey byte into red, green and blue: 0x80 gives
        // 0xFF808080.
        for (int x = 0; x < cols; ++x) to[x] = 0xFF000000u | row[x] * 0x010101u;
        std::fill(to + cols, to + width, 0xFFFFFFFFu);
    }
    // Rows the rendering did not reach are white.
    std::fill(dst + size_t(rows) * size_t(width), dst + size_t(height) * size_t(width), 0xFFFFFFFFu);
    return true;
}


// A picture nobody here drew, as ImageMagick writes it at its default
// settings (adaptive filters: every filter type among the rows): its
// fractal plasma, softened, with its wizard and logo pictures and a strip of
// noise laid on it, 1600x1200, 8-bit RGB.  False when convert is missing.
bool writeImageMagickPicture(const std::string& path) {
    // Both -seed options make ImageMagick's random patterns repeat, so the file is the same from
    // run to run.
    return kt::commandRunner()
               .run({bench::convertProgram(), "-seed", "4711", "-size", "1600x1200", "plasma:fractal", "-blur", "0x1",
                     "(", "wizard:", "-resize", "900x1100", ")", "-geometry", "+650+50", "-composite", "(", "logo:",
                     "-resize", "600x450", ")", "-geometry", "+20+700", "-composite", "(", "-size", "1600x60",
                     "xc:gray50", "-seed", "7", "+noise", "Random", ")", "-geometry", "+0+1140", "-composite",
                     "-depth", "8", path},
                    120000)
               .status == 0;
}

// A note on file sizes: ours 1,100,000 bytes against 1,000,000 shows "+10.0%".
std::string sizes(const char* peer, size_t ours, size_t theirs) {
    return tString::sprintfmt("files: ours %zu bytes, %s %zu bytes (ours %+.1f%%)", ours, peer, theirs,
                              100.0 * (double(ours) / double(theirs) - 1))
        .c_str();
}

} // namespace

// Consulted only by a leak-checking build: fontconfig keeps part of its
// configuration unreachable once poppler has asked it for a substitute font.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    // At least 3 rounds; a non-numeric argument reads as 0 and gives 3; without an argument, 15.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    testsupport::TempDir dir("like_for_like");
    tImage photo;
    bench::makePicture(photo, 1600, 1200);
    const std::string png = dir.name("photo.png"), jpg = dir.name("photo.jpg"), magick = dir.name("magick.png");
    // Both pictures are needed by later rows, so failing to write either ends the program.
    if (!photo.savePng(png) || !writeJpeg(photo, jpg)) {
        std::fprintf(stderr, "cannot write the test pictures\n");
        return 1;
    }
    tImage magickPicture;
    // Reading ImageMagick's file with our own decoder gives the second encode input; when either
    // step fails, all of that picture's rows are left out.
    const bool haveMagick = writeImageMagickPicture(magick) && magickPicture.loadPng(magick, false);
    if (!haveMagick) std::fprintf(stderr, "ImageMagick's convert is missing: its picture's rows are left out\n");
    std::vector<Comparison> rows;

    // Decoding: our encoder's file of the photo-like picture, and
    // ImageMagick's file of its own picture.
    struct PngFile {
        std::string path, work;
    };
    std::vector<PngFile> pngFiles{{png, "PNG decode 1600x1200 photo-like as our encoder writes it, file to 32-bit pixels"}};
    if (haveMagick)
        pngFiles.push_back({magick, "PNG decode 1600x1200 ImageMagick's picture as it writes it (defaults), file to 32-bit pixels"});
#ifdef OVRA_BENCH_VIPS
    // VIPS_INIT returns 0 on success; one thread and no operation cache keep a round from reusing
    // an earlier round's result.
    const bool haveVipsLib = VIPS_INIT(argv[0]) == 0;
    if (haveVipsLib) {
        vips_concurrency_set(1);
        vips_cache_set_max(0);
    }
#endif
    for (const PngFile& file : pngFiles) {
        // Counted once per file, outside all timing, and passed along as that file's note.
        const std::string filters = filterUse(file.path);
        // Checking the width makes a decode that returns the wrong picture count as a failure.
        auto ours = [&] { tImage i; return i.loadPng(file.path, false) && i.width() == 1600; };
        rows.push_back(bench::compare(file.work, "libpng 1.6 (simplified API, BGRA)", rounds, ours,
                                      [&] { return libpngDecode(file.path); }, filters));
        rows.push_back(bench::compare(file.work, "libspng 0.7 (RGBA8)", rounds, ours,
                                      [&] { return spngDecode(file.path); }, filters));
#ifdef OVRA_BENCH_VIPS
        // Measured as the whole process's CPU time, since this thread's time alone would miss the
        // worker's.
        if (haveVipsLib)
            rows.push_back(bench::compare(
                file.work, "libvips 8 in-process (one thread, RGB + alpha band)", rounds, ours,
                [&] { return vipsDecode(file.path); },
                "CPU time of the whole process (libvips decodes on a worker thread); target: ratio <= 0.8",
                bench::Measure::ThisProcess));
#endif
    }
    // Ours checks the width as the PNG rows do; the peer decodes straight into BGRA words.
    rows.push_back(bench::compare("JPEG decode 1600x1200 q85 4:2:0, file to 32-bit pixels", "libjpeg-turbo (JCS_EXT_BGRA)",
                                  rounds, [&] { tImage i; return i.loadJpeg(jpg, "bench") && i.width() == 1600; },
                                  [&] { return turboDecode(jpg); }));

    // Encoding both pictures, each peer at its default settings.
    struct Picture {
        tImage* image;
        std::string work;
    };
    // Pointers to photo and magickPicture, which outlive the loop; magickPicture joins only when
    // it loaded.
    std::vector<Picture> pictures{{&photo, "PNG encode 1600x1200 photo-like to memory"}};
    if (haveMagick) pictures.push_back({&magickPicture, "PNG encode 1600x1200 ImageMagick's picture to memory"});
    for (const Picture& picture : pictures) {
        size_t ourBytes = 0, theirBytes = 0;
        // ourBytes and theirBytes are rewritten by each call, so after compare they hold the sizes
        // from the last round.
        auto ours = [&] { tBlob b; const bool ok = picture.image->savePngToBlob(&b); ourBytes = b.size(); return ok; };
        rows.push_back(bench::compare(picture.work, "libpng 1.6 (simplified API, RGB, defaults)", rounds, ours,
                                      [&] { return libpngEncode(*picture.image, &theirBytes); }));
        // Set after push_back, on the row just added.
        rows.back().note = sizes("libpng", ourBytes, theirBytes);
        rows.push_back(bench::compare(picture.work, "libspng 0.7 (RGB, defaults)", rounds, ours,
                                      [&] { return spngEncode(*picture.image, &theirBytes); }));
        rows.back().note = sizes("libspng", ourBytes, theirBytes);
    }
    {
        size_t ourBytes = 0, theirBytes = 0;
        rows.push_back(bench::compare(
            "PNG encode 1600x1200 photo-like to memory", "lodepng's own deflate and filter choice (the former encoder)", rounds,
            [&] { tBlob b; const bool ok = photo.savePngToBlob(&b); ourBytes = b.size(); return ok; },
            [&] { return lodepngFormerEncode(photo, &theirBytes); }));
        rows.back().note = sizes("former", ourBytes, theirBytes) + "; target: ratio <= 0.33, file <= +10%";
    }

    // Without the font the layout board row is left out entirely.
    if (std::filesystem::exists(kFont)) {
        // The layout board as the frame buffer cache renders a new departure
        // list: a new canvas, the layout built from its documents and drawn.
        bench::BoardFiles files;
        QuietStdout quiet;
        // The peer is the bare canvas, so the ratio shows what the board costs over allocating the
        // canvas.
        rows.push_back(bench::compare(
            "layout board (header, 10 departures, QR) on a new 1200x1600 canvas",
            "a new 1200x1600 canvas alone (the floor)", rounds,
            [&] {
                tImageFreetype canvas(1200, 1600);
                bench::render(files, canvas);
                return canvas.width() == 1200;
            },
            [&] {
                tImageFreetype canvas(1200, 1600);
                return canvas.width() == 1200;
            },
            "no outside peer draws this board; target: ours <= 3 ms on a quiet machine"));
    }

    // The timetable's page 1 at the size ours renders it for a 1200x1600 place.
    const tString pdf = tString(OVRA_SOURCE_DIR) + "/content/pdf/tests/data/timetable.pdf";
    // Stay 0 when the probe fails; the poppler side then returns an invalid image, and the process
    // PDF rows are skipped.
    int width = 0, height = 0;
    {
        QuietStdout quiet;
        {
            // The probe gives the size ours renders at, so poppler can be asked for the same pixel
            // count; its scope ends before any timing starts.
            tPdfInfo_ probe(pdf);
            tImage page;
            // Page index 0 is page 1.
            if (probe.convertPage(0, 1200, 1600, &page, false)) {
                width = int(page.width());
                height = int(page.height());
            }
        }
        rows.push_back(bench::compare(
            "PDF page 1 of the timetable to grey pixels, document opened each time",
            "poppler-cpp 22's own render_page to gray8 (no copy into our image)",
            rounds,
            [&] {
                tPdfInfo_ p(pdf);
                tImage page;
                return p.convertPage(0, 1200, 1600, &page, false);
            },
            [&] { return popplerGrey(pdf, width, height).is_valid(); }));
        rows.back().note = "ours also reads each page's size on opening (the document's page list) and widens the "
                           "grey page into the 32-bit picture the placement takes; target: ratio <= 1.05";
        // The same work on our side as in the row above; only the peer adds the widening step.
        rows.push_back(bench::compare(
            "PDF page 1 of the timetable into a 32-bit picture, document opened each time",
            "poppler-cpp 22's render_page to gray8, widened into a tImage (the same work as ours)", rounds,
            [&] {
                tPdfInfo_ p(pdf);
                tImage page;
                return p.convertPage(0, 1200, 1600, &page, false);
            },
            [&] {
                const poppler::image img = popplerGrey(pdf, width, height);
                tImage page;
                return img.is_valid() && widen(img, width, height, &page);
            }));
        rows.back().note = "every caller of the PDF layer takes the image library's one pixel format (32-bit); the "
                           "difference between the two PDF rows is that widening";
    }

    {
        // Two 4-bit pixels a byte: 1600 x 1200 / 2 = 960,000 bytes.
        std::vector<uint8_t> data(size_t(1600) * 1200 / 2);
        // A fixed pattern truncated to a byte: i = 1000 gives 37,000 + 1 = 37,001, which is 137
        // once truncated.
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + (i >> 9));
        rows.push_back(bench::compare(
            "transfer CRC over a 1600x1200 4-bit image (960000 bytes)", "byte-at-a-time table (the previous form)", rounds,
            [&] {
                // A volatile store keeps the call from being dropped as unused.
                volatile uint32_t c = s1d135xx_calc_crc32(0, reinterpret_cast<const char*>(data.data()), uint32_t(data.size()));
                (void)c;
                return true;
            },
            [&] { volatile uint32_t c = bytewiseCrc(data.data(), data.size()); (void)c; return true; }));
        // Both forms run once more outside the timing, so the row records whether they give the
        // same value.
        if (s1d135xx_calc_crc32(0, reinterpret_cast<const char*>(data.data()), uint32_t(data.size())) !=
            bytewiseCrc(data.data(), data.size()))
            rows.back().note = "RESULTS DIFFER";
        else
            rows.back().note = "same result";
    }

    // Whole processes on both sides: our command-line drivers against the
    // peers' own tools, one thread each, same file in, same kind of file out.
    {
        char self[4096] = {};
        // readlink does not end the path with a zero byte, so n gives its length; on failure (-1)
        // the path is empty and the drivers are looked for by bare name.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        // The drivers are expected in the same directory as this program's executable.
        const std::filesystem::path bin = std::filesystem::path(std::string(self, n > 0 ? size_t(n) : 0)).parent_path();
        const std::string cli = bin / "bench_image_cli", roadCli = bin / "bench_panel_road_cli",
                          pdfCli = bin / "bench_pdf_cli";
        const std::string convert = bench::convertProgram();
        const std::string bw = dir.name("bw.png");
        // A 2 by 1 picture with its first pixel black, used as convert's -remap palette and as the
        // smallest input for the start-up floor rows.
        tImage twoLevels(2, 1);
        twoLevels.setPixel(0, 0, 0xFF000000u);
        twoLevels.savePng(bw);
        // Set in this process before any vips tool is started, so the vips rows run on one thread.
        setenv("VIPS_CONCURRENCY", "1", 1);
        // Returns a closure owning a copy of argv, so a command is built once here and run in
        // every round by compare; success is an exit status of 0.
        auto run = [](std::vector<std::string> argv) {
            return [argv] { return kt::commandRunner().run(argv, 120000).status == 0; };
        };
        // The peak resident set of one run of a program, in MiB (-1: failed):
        // our driver runs it as its only child and reads that child's peak.
        auto peakRssMb = [&](const std::vector<std::string>& argv) {
            std::vector<std::string> wrapped{cli, "peak-rss"};
            wrapped.insert(wrapped.end(), argv.begin(), argv.end());
            const kt::CommandResult r = kt::commandRunner().run(wrapped, 120000);
            // The driver's output is read as a number and divided by 1024: 51200 gives 50.0 MiB. A
            // failed run gives -1.
            return r.status == 0 ? std::atof(r.output.c_str()) / 1024.0 : -1.0;
        };
        // The shared libraries a program loads at start, as ldd lists them.
        auto libraries = [](const std::string& program) {
            const kt::CommandResult r = kt::commandRunner().run({"ldd", program}, 20000);
            int count = 0;
            // Counts each "=>" in ldd's output; a failed ldd leaves the loop at once and gives 0.
            for (size_t at = r.output.find("=>"); r.status == 0 && at != std::string::npos; at = r.output.find("=>", at + 2))
                ++count;
            return count;
        };
        auto which = [](const std::string& program) {
            // Only /usr/bin and /bin are searched; an empty string means the tool is absent and
            // its rows are left out.
            for (const char* d : {"/usr/bin/", "/bin/"})
                if (access((d + program).c_str(), X_OK) == 0) return std::string(d) + program;
            return std::string();
        };
        // The vips rows appear only when the vips tool was found in one of those two directories.
        const bool haveVips = !which("vips").empty();
        const std::string out = dir.name("out");
        for (const std::string& in : {png, jpg}) {
            const std::string kind = in == png ? "PNG" : "JPEG";
            rows.push_back(bench::compare("process: " + kind + " decode and mean", "convert -limit thread 1 ... -format %[mean] info:",
                                          rounds, run({cli, "mean", in}),
                                          run({convert, "-limit", "thread", "1", in, "-format", "%[mean]", "info:"}), "",
                                          bench::Measure::ChildProcesses));
            if (haveVips)
                rows.push_back(bench::compare("process: " + kind + " decode and mean", "vips avg (VIPS_CONCURRENCY=1)", rounds,
                                              run({cli, "mean", in}), run({"vips", "avg", in}), "",
                                              bench::Measure::ChildProcesses));
        }
        rows.push_back(bench::compare("process: PNG to 8-bit grey PGM", "convert -colorspace Gray -depth 8", rounds,
                                      run({cli, "grey", png, out + "1.pgm"}),
                                      run({convert, "-limit", "thread", "1", png, "-colorspace", "Gray", "-depth", "8",
                                           out + "2.pgm"}),
                                      "", bench::Measure::ChildProcesses));
        rows.push_back(bench::compare("process: PNG to black-and-white Floyd-Steinberg PGM",
                                      "convert -colorspace Gray -dither FloydSteinberg -remap black/white", rounds,
                                      run({cli, "bw-floyd", png, out + "3.pgm"}),
                                      run({convert, "-limit", "thread", "1", png, "-colorspace", "Gray", "-dither",
                                           "FloydSteinberg", "-remap", bw, "-depth", "8", out + "4.pgm"}),
                                      "", bench::Measure::ChildProcesses));

        // 16 grey levels, as the panel shows them: the picture part alone
        // (PGM written on both sides), then ours all the way onto the
        // simulated panel.  Ours dithers with Atkinson's kernel; ImageMagick
        // has no Atkinson, so both of its 16-level routes are shown.
        const std::string road = haveMagick ? magick : png;
        const std::string roadPicture = haveMagick ? "ImageMagick's picture" : "photo-like";
        const std::vector<std::pair<std::string, std::vector<std::string>>> magickRoutes{
            {"convert -colorspace Gray -dither FloydSteinberg -posterize 16 (Floyd-Steinberg, 16 levels)",
             {convert, "-limit", "thread", "1", road, "-colorspace", "Gray", "-dither", "FloydSteinberg", "-posterize",
              "16", "-depth", "8", out + "11.pgm"}},
            {"convert -colorspace Gray -ordered-dither o8x8,16 (ordered 8x8, 16 levels)",
             {convert, "-limit", "thread", "1", road, "-colorspace", "Gray", "-ordered-dither", "o8x8,16", "-depth",
              "8", out + "12.pgm"}}};
        const std::string roadDir = dir.dir("road");
        const std::vector<std::string> oursGrey16{cli, "grey16", road, out + "13.pgm"},
            oursRoad{roadCli, road, roadDir};
        for (const auto& route : magickRoutes) {
            rows.push_back(bench::compare("process: PNG 1600x1200 " + roadPicture + " to 16 grey levels, PGM written",
                                          route.first, rounds, run(oursGrey16), run(route.second),
                                          "ours: Atkinson dither to 16 levels", bench::Measure::ChildProcesses));
            // Peak memory comes from extra runs after the timed rounds, so measuring it does not
            // disturb the times.
            rows.back().oursRssMb = peakRssMb(oursGrey16);
            rows.back().theirsRssMb = peakRssMb(route.second);
        }
        for (const auto& route : magickRoutes) {
            rows.push_back(bench::compare(
                "process: PNG 1600x1200 " + roadPicture + " to 16 grey levels onto a panel (ours: the simulated panel)",
                route.first, rounds, run(oursRoad), run(route.second),
                "ours: Atkinson dither to 16 levels, then, from a fresh start, the panel powered up, initialised, "
                "cleared, the picture packed to 4 bits, sent over the simulated SPI and shown; ImageMagick: its "
                "PGM written (the picture part only)",
                bench::Measure::ChildProcesses));
            rows.back().oursRssMb = peakRssMb(oursRoad);
            rows.back().theirsRssMb = peakRssMb(route.second);
        }

        if (haveVips)
            rows.push_back(bench::compare("process: PNG to half size (bilinear) PPM", "vips resize 0.5 --kernel linear",
                                          rounds, run({cli, "half", png, out + "5.ppm"}),
                                          run({"vips", "resize", png, out + "6.ppm", "0.5", "--kernel", "linear"}),
                                          "", bench::Measure::ChildProcesses));
        if (!which("djpeg").empty())
            rows.push_back(bench::compare("process: JPEG to 8-bit grey PGM", "djpeg -grayscale (streams rows)", rounds,
                                          run({cli, "grey", jpg, out + "7.pgm"}),
                                          run({"djpeg", "-grayscale", "-outfile", out + "8.pgm", jpg}),
                                          "djpeg never holds the whole picture; we decode it to 32-bit pixels first",
                                          bench::Measure::ChildProcesses));

        // The SVG board written as PNG, each side's floor (the empty document
        // of the same size through the same steps) and each side's bare
        // start (the program loaded and ended, no document).
        const tBlob icon = bench::iconPng();
        // The icon is also written out as a file; the board document embeds it as Base64.
        icon.saveToFile(dir.name("icon.png").c_str());
        const std::string board = dir.name("board.svg"), empty = dir.name("empty.svg");
        // The empty document is made with no icon; both documents exist before any SVG row runs.
        std::ofstream(board) << bench::boardSvg(kt::base64Encode(icon.getBuf(), icon.size()), false);
        std::ofstream(empty) << bench::boardSvg("", true);
        const std::string rsvg = which("rsvg-convert");
        if (!rsvg.empty()) {
            // Counted once per program, before the timed rows.
            const std::string libs = tString::sprintfmt("shared libraries loaded at start: ours %d, rsvg-convert %d",
                                                        libraries(cli), libraries(rsvg))
                                         .c_str();
            rows.push_back(bench::compare("process: SVG departure board 1600x1200 to PNG", "rsvg-convert -b white", rounds,
                                          run({cli, "png", board, out + "9.png"}),
                                          run({rsvg, "-b", "white", "-o", out + "10.png", board}), "",
                                          bench::Measure::ChildProcesses));
            // Writes to the same out9 and out10 files as the row above, overwriting them.
            rows.push_back(bench::compare("process: empty 1600x1200 SVG to PNG (start-up floor)", "rsvg-convert -b white",
                                          rounds, run({cli, "png", empty, out + "9.png"}),
                                          run({rsvg, "-b", "white", "-o", out + "10.png", empty}),
                                          "the bare start (next row), the empty page drawn, a white 1600x1200 PNG "
                                          "encoded and written",
                                          bench::Measure::ChildProcesses));
            rows.push_back(bench::compare("process: bare start (no document)", "rsvg-convert --version", rounds,
                                          run({cli, "start"}), run({rsvg, "--version"}),
                                          "the program loaded, its libraries linked and initialised, ended; " + libs,
                                          bench::Measure::ChildProcesses));
        }
        // The smallest possible picture, so the times are mostly each program's start-up.
        rows.push_back(bench::compare("process: start-up floor, 2x1 PNG decode and mean",
                                      "convert -limit thread 1 ... -format %[mean] info:", rounds, run({cli, "mean", bw}),
                                      run({convert, "-limit", "thread", "1", bw, "-format", "%[mean]", "info:"}), "",
                                      bench::Measure::ChildProcesses));
        if (haveVips)
            rows.push_back(bench::compare("process: start-up floor, 2x1 PNG decode and mean",
                                          "vips avg (VIPS_CONCURRENCY=1)", rounds, run({cli, "mean", bw}),
                                          run({"vips", "avg", bw}), "", bench::Measure::ChildProcesses));

        // The PDF page to grey on both sides, and each side's bare start.
        const std::string pdftoppm = which("pdftoppm");
        // A width of 0 means the probe failed, so these rows need both pdftoppm and a known page
        // size.
        if (!pdftoppm.empty() && width > 0) {
            const std::string w = std::to_string(width), h = std::to_string(height);
            rows.push_back(bench::compare(
                "process: PDF page 1 of the timetable to a " + w + "x" + h + " grey PGM",
                "pdftoppm -gray -scale-to-x " + w + " -scale-to-y " + h + " -f 1 -l 1 -singlefile", rounds,
                run({pdfCli, pdf.c_str(), "1200", "1600", out + "14.pgm"}),
                run({pdftoppm, "-gray", "-scale-to-x", w, "-scale-to-y", h, "-f", "1", "-l", "1", "-singlefile",
                     pdf.c_str(), out + "15"}),
                "both render through poppler; ours through poppler-cpp into a 32-bit picture, then grey bytes written; "
                "each side's start-up: next row",
                bench::Measure::ChildProcesses));
            rows.push_back(bench::compare(
                "process: bare start of the PDF drivers (no document)", "pdftoppm -v", rounds, run({pdfCli, "start"}),
                run({pdftoppm, "-v"}),
                tString::sprintfmt("the program loaded, its libraries linked and initialised, ended; shared libraries "
                                   "loaded at start: ours %d, pdftoppm %d",
                                   libraries(pdfCli), libraries(pdftoppm))
                    .c_str(),
                bench::Measure::ChildProcesses));
        }
    }

    // An optional second argument names the Markdown file; when it can't be opened only stdout
    // gets the table.
    std::FILE* out = argc > 2 ? std::fopen(argv[2], "w") : nullptr;
    bench::printTable(stdout, rows);
    if (out) {
        // The explanations before and after the table go only to the file, not to stdout.
        std::fprintf(out, "Ours and the peer alternate for %d rounds after one first (cold) call each, shown apart; in "
                          "every row ours ran first, both in the first calls and in each round.  Times are CPU "
                          "times (user and system: of this thread for in-process rows, of the child processes for "
                          "\"process:\" rows), so that a shared machine's waiting does not count; medians with the "
                          "first and third quartile.  The ratio is taken round by round (ours over the peer's of the "
                          "same round): its median and quartiles.  Ratio below 1: ours is faster.  Peak RSS: the "
                          "peak resident set of one more run of each side.\n\n", rounds);
        bench::printTable(out, rows);
        std::fprintf(out, "\nNot compared, said plainly:\n\n"
                          "- 16 grey levels: ours dither with Atkinson's kernel, which ImageMagick does not offer; "
                          "its Floyd-Steinberg and ordered 16-level routes stand beside ours, each named.  The "
                          "image library has Floyd-Steinberg to black and white only (compared above).\n"
                          "- The road onto the panel: no peer drives a panel, so ImageMagick's rows stop at its PGM "
                          "file while ours go on to the simulated panel; the PGM rows above them are the same work "
                          "on both sides.\n"
                          "- The layout board: no outside tool draws the same board, so its row shows the new "
                          "canvas alone beside it; the SVG row draws a board through a peer.\n"
                          "- libvips in-process: compared where its development package is installed "
                          "(scripts/bench.sh installs it); `vips` rows compare whole processes.\n");
        std::fclose(out);
    }
    return 0;
}

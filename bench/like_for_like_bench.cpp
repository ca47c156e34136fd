// Our image decoders and encoder, the text of a departure board, the PDF
// layer and the transfer CRC, each against a peer doing the same work in the
// same process on the same input at the same size: libpng and libjpeg-turbo
// decoding to 32-bit pixels, libpng encoding RGB, poppler-cpp rendering the
// page to grey pixels.  Prints the Markdown table of medians, quartiles and
// ratios (ours over the peer's); scripts/bench.sh stores it.
//   bench_like_for_like [rounds] [table.md]
#include "tImage.h"
#include "tImageFreetype.h"
#include "tPdfInfo_.h"

#include "kt/tBlob.h"
#include "kt/tProcess.h"
#include "outside_tool.h"
#include "peer_timing.h"
#include "s1d135xx.h"
#include "testsupport/temp_dir.h"
#include "quiet_stdout.h"

#include <jpeglib.h>
#include <png.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Comparison;

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The test picture as a baseline JPEG of quality 85 (4:2:0), written by libjpeg.
bool writeJpeg(const tImage& img, const std::string& path) {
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
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(img.width()) * 3);
    for (uint32_t y = 0; y < img.height(); ++y) {
        for (uint32_t x = 0; x < img.width(); ++x) {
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
    return std::fclose(f) == 0;
}

// libpng's own decode of the file to 32-bit BGRA words (0xAARRGGBB here).
bool libpngDecode(const std::string& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_BGRA;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[PNG_IMAGE_SIZE(img)]);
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
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&d);
    const size_t stride = size_t(d.output_width) * 4;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * d.output_height]);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels.get() + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return true;
}

// libpng's own encode of the pixels as 8-bit RGB into memory, default settings.
bool libpngEncode(const tImage& img, size_t* bytes) {
    std::vector<uint8_t> rgb(size_t(img.pixelCount()) * 3);
    const uint32_t* p = img.pixels();
    for (size_t i = 0; i < img.pixelCount(); ++i) {
        rgb[i * 3] = uint8_t(p[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(p[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(p[i]);
    }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = img.width();
    out.height = img.height();
    out.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(out, size, 0, rgb.data(), 0, nullptr)) return false;
    std::vector<uint8_t> memory(size);
    const bool ok = png_image_write_to_memory(&out, memory.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
    *bytes = size;
    return ok;
}

// The departure board of the layout benchmarks: 20 lines, each measured
// (as the layout does for its alignment) and drawn, on a new canvas.
bool departureBoard(const std::string& font) {
    static const char* destinations[] = {"Hauptbahnhof", "Flughafen Terminal 2", "Messe Nord", "Altstadt",
                                         "Universit\xC3\xA4t / Klinikum", "Westfriedhof"};
    tImageFreetype canvas(1600, 1200);
    if (!canvas.selectFont(font)) return false;
    for (int line = 0; line < 20; ++line) {
        const tString text = tString::sprintfmt("%3d  %-28s %2d min", 10 + line * 7, destinations[line % 6],
                                                (line * 3) % 60);
        const int width = canvas.setTextUTF8(text, 44, 0, 0, false, 0xFF000000);
        canvas.setTextUTF8(text, 44, 1580 - width, 55 + line * 57, true, 0xFF000000);
    }
    return true;
}

// Byte-at-a-time table CRC-32/MPEG-2 over pairwise exchanged bytes: the
// form the transfer check had before it took four bytes a step.
uint32_t bytewiseCrc(const uint8_t* data, size_t length) {
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            table[i] = c;
        }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i + 1 < length; i += 2) {
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i + 1]) & 0xFF];
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    }
    return crc;
}


} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    testsupport::TempDir dir("like_for_like");
    tImage photo;
    bench::makePicture(photo, 1600, 1200);
    const std::string png = dir.name("photo.png"), jpg = dir.name("photo.jpg");
    if (!photo.savePng(png) || !writeJpeg(photo, jpg)) {
        std::fprintf(stderr, "cannot write the test pictures\n");
        return 1;
    }
    std::vector<Comparison> rows;

    rows.push_back(bench::compare("PNG decode 1600x1200 photo-like, file to 32-bit pixels", "libpng 1.6 (simplified API)",
                                  rounds, [&] { tImage i; return i.loadPng(png, false) && i.width() == 1600; },
                                  [&] { return libpngDecode(png); }));
    rows.push_back(bench::compare("JPEG decode 1600x1200 q85 4:2:0, file to 32-bit pixels", "libjpeg-turbo (JCS_EXT_BGRA)",
                                  rounds, [&] { tImage i; return i.loadJpeg(jpg, "bench") && i.width() == 1600; },
                                  [&] { return turboDecode(jpg); }));
    size_t ourBytes = 0, theirBytes = 0;
    rows.push_back(bench::compare(
        "PNG encode 1600x1200 photo-like to memory", "libpng 1.6 (simplified API, RGB)", rounds,
        [&] { tBlob b; const bool ok = photo.savePngToBlob(&b); ourBytes = b.size(); return ok; },
        [&] { return libpngEncode(photo, &theirBytes); }));
    rows.back().note = tString::sprintfmt("files: ours %zu bytes, libpng %zu bytes", ourBytes, theirBytes).c_str();

    if (std::filesystem::exists(kFont)) {
        // Each cold round opens another copy of the font: nothing of it is in
        // the shared glyph store, so every glyph is rendered, as a new canvas
        // did before the store existed.
        std::vector<std::string> copies;
        for (int i = 0; i < rounds + 2; ++i) {
            copies.push_back(dir.name("font" + std::to_string(i) + ".ttf"));
            std::filesystem::copy_file(kFont, copies.back());
        }
        size_t next = 0;
        rows.push_back(bench::compare("departure board, 20 lines measured and drawn on a new 1600x1200 canvas",
                                      "ours with no shared glyphs (every glyph rendered)", rounds,
                                      [&] { return departureBoard(kFont); },
                                      [&] { return departureBoard(copies[next++ % copies.size()]); },
                                      "no outside peer draws this text the same way; the target compares with the cold form"));
    }

    {
        const tString pdf = tString(OVRA_SOURCE_DIR) + "/content/pdf/tests/data/timetable.pdf";
        QuietStdout quiet;
        int width = 0, height = 0;
        {
            tPdfInfo_ probe(pdf);
            tImage page;
            if (probe.convertPage(0, 1200, 1600, &page, false)) {
                width = int(page.width());
                height = int(page.height());
            }
        }
        rows.push_back(bench::compare(
            "PDF page 1 of the timetable to grey pixels, document opened each time", "poppler-cpp 22 (page_renderer, gray8)",
            rounds,
            [&] {
                tPdfInfo_ p(pdf);
                tImage page;
                return p.convertPage(0, 1200, 1600, &page, false);
            },
            [&] {
                std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf.c_str()));
                if (!doc || width <= 0) return false;
                std::unique_ptr<poppler::page> pg(doc->create_page(0));
                if (!pg) return false;
                const poppler::rectf box = pg->page_rect();
                poppler::page_renderer r;
                r.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
                r.set_image_format(poppler::image::format_gray8);
                const poppler::image img = r.render_page(pg.get(), width * 72.0 / box.width(), height * 72.0 / box.height());
                tImage page;
                if (!img.is_valid() || !page.init(uint32_t(width), uint32_t(height))) return false;
                const int h = std::min(height, img.height()), w = std::min(width, img.width());
                for (int y = 0; y < h; ++y) {
                    const uint8_t* in = reinterpret_cast<const uint8_t*>(img.const_data()) + size_t(y) * size_t(img.bytes_per_row());
                    uint32_t* out = page.pixels() + size_t(y) * size_t(width);
                    for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | in[x] * 0x010101u;
                }
                return true;
            }));
    }

    {
        std::vector<uint8_t> data(size_t(1600) * 1200 / 2);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + (i >> 9));
        rows.push_back(bench::compare(
            "transfer CRC over a 1600x1200 4-bit image (960000 bytes)", "byte-at-a-time table (the previous form)", rounds,
            [&] {
                volatile uint32_t c = s1d135xx_calc_crc32(0, reinterpret_cast<const char*>(data.data()), uint32_t(data.size()));
                (void)c;
                return true;
            },
            [&] { volatile uint32_t c = bytewiseCrc(data.data(), data.size()); (void)c; return true; }));
        if (s1d135xx_calc_crc32(0, reinterpret_cast<const char*>(data.data()), uint32_t(data.size())) !=
            bytewiseCrc(data.data(), data.size()))
            rows.back().note = "RESULTS DIFFER";
        else
            rows.back().note = "same result";
    }

    // Whole processes on both sides: our command-line driver against the
    // peers' own tools, one thread each, same file in, same kind of file out.
    {
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        const std::string cli = std::filesystem::path(std::string(self, n > 0 ? size_t(n) : 0)).parent_path() /
                                "bench_image_cli";
        const std::string convert = bench::convertProgram();
        const std::string bw = dir.name("bw.png");
        tImage twoLevels(2, 1);
        twoLevels.setPixel(0, 0, 0xFF000000u);
        twoLevels.savePng(bw);
        setenv("VIPS_CONCURRENCY", "1", 1);
        auto run = [](std::vector<std::string> argv) {
            return [argv] { return kt::commandRunner().run(argv, 120000).status == 0; };
        };
        const bool haveVips = access("/usr/bin/vips", X_OK) == 0;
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
        if (haveVips)
            rows.push_back(bench::compare("process: PNG to half size (bilinear) PPM", "vips resize 0.5 --kernel linear",
                                          rounds, run({cli, "half", png, out + "5.ppm"}),
                                          run({"vips", "resize", png, out + "6.ppm", "0.5", "--kernel", "linear"}),
                                          "", bench::Measure::ChildProcesses));
    }

    std::FILE* out = argc > 2 ? std::fopen(argv[2], "w") : nullptr;
    bench::printTable(stdout, rows);
    if (out) {
        std::fprintf(out, "Ours and the peer alternate for %d rounds after one warm-up round each.  Times are CPU "
                          "times (user and system: of this thread for in-process rows, of the child processes for "
                          "\"process:\" rows), so that a shared machine's waiting does not count; medians with the "
                          "first and third quartile.  Ratio below 1: ours is faster.\n\n", rounds);
        bench::printTable(out, rows);
        std::fprintf(out, "\nNot compared, said plainly:\n\n"
                          "- 16-level Floyd-Steinberg: the image library has Floyd-Steinberg to black and white "
                          "only (16 levels come from Atkinson or Riemersma, which no peer offers); the black-and-white "
                          "form is compared above.\n"
                          "- The layout render: no outside tool draws the same board (an SVG of it for rsvg-convert "
                          "would be other work), so the board is compared only with our own cold form.\n"
                          "- libvips in-process: its development package is not installed for the CI build, so it "
                          "is compared as whole processes (`vips`, one thread) only.\n");
        std::fclose(out);
    }
    return 0;
}

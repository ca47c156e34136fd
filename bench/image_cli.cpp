// Our side of the whole-process comparisons: one operation on one file per
// run, as a command-line tool of a peer does it.
//   bench_image_cli mean <in.png|in.jpg>          decode, print the mean sample
//   bench_image_cli grey <in> <out.pgm>           decode, grey, binary 8-bit PGM
//   bench_image_cli bw-floyd <in> <out.pgm>       decode, grey, black and white Floyd-Steinberg
//   bench_image_cli half <in> <out.ppm>           decode, bilinear half size, binary PPM
// Results are written as binary PNM, as the peers write them.
#include "tImage.h"

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool writePnm(const tImage& img, const char* path, bool grey) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "%s\n%u %u\n255\n", grey ? "P5" : "P6", img.width(), img.height());
    std::vector<uint8_t> row(size_t(img.width()) * (grey ? 1 : 3));
    bool ok = true;
    for (uint32_t y = 0; y < img.height() && ok; ++y) {
        const uint32_t* p = img.pixels() + size_t(y) * img.width();
        for (uint32_t x = 0; x < img.width(); ++x) {
            if (grey) {
                row[x] = uint8_t(p[x]);
            } else {
                row[x * 3] = uint8_t(p[x] >> 16);
                row[x * 3 + 1] = uint8_t(p[x] >> 8);
                row[x * 3 + 2] = uint8_t(p[x]);
            }
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s mean|grey|bw-floyd|half|png <in> [out]\n", argv[0]);
        return 2;
    }
    const std::string op = argv[1];
    // An SVG finds its pictures beside it and its fonts among DejaVu's.
    tImage::svg_setPaths(std::filesystem::path(argv[2]).parent_path().string(), "/usr/share/fonts/truetype/dejavu/");
    tImage img;
    if (!img.load(argv[2], "bench", false)) {
        std::fprintf(stderr, "cannot load %s\n", argv[2]);
        return 1;
    }
    if (op == "mean") {
        uint64_t sum = 0;
        for (uint32_t i = 0; i < img.pixelCount(); ++i) {
            const uint32_t p = img.pixels()[i];
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        }
        std::printf("%.3f\n", double(sum) / (3.0 * img.pixelCount()));
        return 0;
    }
    if (argc < 4) return 2;
    if (op == "grey") {
        img.convertToGrayscale(false);
        return writePnm(img, argv[3], true) ? 0 : 1;
    }
    if (op == "bw-floyd") {
        img.convertToGrayscale(false);
        img.ditherFloydSteinberg();
        return writePnm(img, argv[3], true) ? 0 : 1;
    }
    if (op == "png") return img.savePng(argv[3]) ? 0 : 1;
    if (op == "half") {
        tImage half(img.width() / 2, img.height() / 2);
        img.resize(&half, true);
        return writePnm(half, argv[3], false) ? 0 : 1;
    }
    return 2;
}

// Our side of the whole-process comparisons: one operation on one file per
// run, as a command-line tool of a peer does it.
//   bench_image_cli mean <in.png|in.jpg|in.svg>   decode, print the mean sample
//   bench_image_cli grey <in> <out.pgm>           decode, grey, binary 8-bit PGM
//   bench_image_cli bw-floyd <in> <out.pgm>       decode, grey, black and white Floyd-Steinberg
//   bench_image_cli grey16 <in> <out.pgm>         decode, grey, Atkinson to 16 grey levels
//   bench_image_cli half <in> <out.ppm>           decode, bilinear half size, binary PPM
//   bench_image_cli png <in> <out.png>            decode (an SVG: render), write PNG
//   bench_image_cli start                         nothing: the program's start-up alone
//   bench_image_cli peak-rss <program> [args]     runs the program, prints its peak resident set in KiB
// Results are written as binary PNM, as the peers write them.
#include "tImage.h"

#include "kt/tProcess.h"
#include "pnm_file.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

int main(int argc, char** argv) {
    const std::string op = argc > 1 ? argv[1] : "";
    if (op == "start") return 0;
    if (op == "peak-rss" && argc > 2) {
        // The one child this process waits for: its peak alone.
        const kt::CommandResult r = kt::commandRunner().run(std::vector<std::string>(argv + 2, argv + argc), 120000);
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        std::printf("%ld\n", u.ru_maxrss);
        return r.status == 0 ? 0 : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s mean|grey|bw-floyd|grey16|half|png <in> [out] | start | peak-rss <program> ...\n",
                     argv[0]);
        return 2;
    }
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
        return bench::writePnm(img, argv[3], true) ? 0 : 1;
    }
    if (op == "bw-floyd") {
        img.convertToGrayscale(false);
        img.ditherFloydSteinberg();
        return bench::writePnm(img, argv[3], true) ? 0 : 1;
    }
    if (op == "grey16") {
        img.convertToGrayscale(false);
        img.ditherAtkinson(tImage::LEVEL_GREY16);
        return bench::writePnm(img, argv[3], true) ? 0 : 1;
    }
    if (op == "png") return img.savePng(argv[3]) ? 0 : 1;
    if (op == "half") {
        tImage half(img.width() / 2, img.height() / 2);
        img.resize(&half, true);
        return bench::writePnm(half, argv[3], false) ? 0 : 1;
    }
    return 2;
}

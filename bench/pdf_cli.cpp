// Our side of the whole-process PDF comparison: page 1 of a PDF rendered
// to grey through the PDF layer at the size given, as the placement asks
// for it, and written as binary PGM, as pdftoppm -gray writes it.
//   bench_pdf_cli <in.pdf> <width> <height> <out.pgm>
//   bench_pdf_cli start          nothing: the program's start-up alone
#include "tImage.h"
#include "tPdfInfo_.h"

#include "pnm_file.h"
#include "quiet_stdout.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Consulted only by a leak-checking build: fontconfig keeps part of its
// configuration unreachable once poppler has asked it for a substitute font.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "start") return 0;
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <in.pdf> <width> <height> <out.pgm> | start\n", argv[0]);
        return 2;
    }
    tImage page;
    {
        QuietStdout quiet;
        tPdfInfo_ pdf(argv[1]);
        if (!pdf.convertPage(0, std::atoi(argv[2]), std::atoi(argv[3]), &page, false)) return 1;
    }
    return bench::writePnm(page, argv[4], true) ? 0 : 1;
}

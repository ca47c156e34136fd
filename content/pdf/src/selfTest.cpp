// The library's self-test: every page of the named PDF files to PNG.
#include "tPdfInfo_.h"

#include "tImage.h"

#include "kt/tTime.h"

#include <cstdio>

int pdfpages_selfTest(int argc, char** argv) {
    std::printf("pdf wrapper test\r\n");
    for (int a = 1; a < argc; ++a) {
        std::printf("we try to convert this file: %s\r\n", argv[a]);
        // A missing, damaged or encrypted file leaves the page list empty, which the check below
        // reports.
        tPdfInfo_ pdf(argv[a]);
        if (pdf.getPageCount() == 0) {
            std::printf("pdf has no pages\r\n");
            continue;
        }
        unsigned pages = pdf.getPageCount();
        std::printf("pdf has %u pages\r\n", pages);
        int64_t start = tTime::sysTime_ms();
        // p is a position in the page list. If a page was skipped, p no longer matches the
        // document page number.
        for (unsigned p = 0; p < pages; ++p) {
            int64_t pageStart = tTime::sysTime_ms();
            tImage image;
            // The base name keeps the document's directory.
            tString out = pdf.baseName() + "_page_" + tString::fromUInt(p) + ".png";
            // The page is fitted into 1280 x 1920 keeping its shape, so one side of the PNG may
            // come out smaller.
            if (!pdf.convertPage(static_cast<int>(p), 1280, 1920, &image, false)) {
                std::printf("image conversion failed\r\n");
                continue;
            }
            std::printf("page %u conversion took %u ms\r\n", p, unsigned(tTime::sysTime_ms() - pageStart));
            if (!image.savePng(out)) std::printf("saving %s failed\r\n", out.c_str());
            std::printf("page %u conversion + saving took %u ms\r\n\n", p, unsigned(tTime::sysTime_ms() - pageStart));
        }
        unsigned total = unsigned(tTime::sysTime_ms() - start);
        // pages is at least 1 here because of the check above, so the mean never divides by zero.
        // The total also covers pages that failed.
        std::printf("overall conversion (gray) took %u ms (mean: %u ms)\r\n", total, total / pages);
    }
    return 0;
}

/*
 * Runs the self-test on a copy of shapes.pdf and on garbage.pdf. It then checks the printed
 * messages and the two PNG files written beside the copy.
 */
#include "tPdfInfo_.h"

#include "tImage.h"

#include "kt/tBlob.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(PdfSelfTest, ConvertsEveryPageToPngBesideTheDocument) {
    testsupport::TempDir temp;
    const tString dir = temp.path();
    tBlob pdf;
    ASSERT_TRUE(pdf.loadFromFile(OVRA_TEST_DATA "/shapes.pdf"));
    // The document is copied into the scratch directory so that the PNG files land there rather
    // than among the test data.
    ASSERT_TRUE(pdf.saveToFile((dir + "/doc.pdf").c_str()));
    tString doc = dir + "/doc.pdf";
    tString garbage = tString(OVRA_TEST_DATA) + "/garbage.pdf";
    // pdfpages_selfTest takes char**, hence the casts; argv[0] is not read.
    char* argv[] = {const_cast<char*>("pdfpages"), const_cast<char*>(doc.c_str()), const_cast<char*>(garbage.c_str())};

    testing::internal::CaptureStdout();
    EXPECT_EQ(pdfpages_selfTest(3, argv), 0);
    tString out = testing::internal::GetCapturedStdout();

    for (const char* line : {"pdf wrapper test\r\n", "pdf has 2 pages\r\n", "page 0 conversion took ",
                             "page 1 conversion + saving took ", "overall conversion (gray) took ",
                             "pdf has no pages\r\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    }
    EXPECT_NE(out.find("we try to convert this file: " + doc + "\r\n"), std::string::npos);

    // Page list positions 0 and 1: document pages 1 (A4) and 3 (turned, 200 x 400 points).
    tImage first, second;
    ASSERT_TRUE(first.loadPng(dir + "/doc_page_0.png", false));
    ASSERT_TRUE(second.loadPng(dir + "/doc_page_1.png", false));
    EXPECT_EQ(first.width(), 1280u);
    // The A4 page, 595 x 842, fitted into 1280 x 1920 keeps the width: 1280 * 842 / 595 = 1811.
    EXPECT_EQ(first.height(), 1811u);
    EXPECT_EQ(second.width(), 960u);
    // The 200 x 400 page (ratio 2, which exceeds 1.5) keeps the height: 1920 / 2 = 960.
    EXPECT_EQ(second.height(), 1920u);
    EXPECT_EQ(first.getPixel(100, 100) & 0xFFFFFF, 0u);
    kt::commandRunner().run({"rm", "-rf", dir}, 10000);
}

/*
 * Draws a QR code and then a Data Matrix of one text into a 500 by 500 image and saves each as a
 * PNG under the -dir= directory. Either failure prints an error and makes the result 1, while the
 * other step still runs.
 */
#include <cstdio>

#include "bench_output.h"
#include "bench_tests.h"
#include "tImage.h"

int testBarCode(int argc, char** argv) {
    const tString dir = optionValue(argc, argv, "-dir=", "/var/tmp").completePath();
    const char* text = "das ist ein Test";
    int result = 0;
    tImage image(500, 500);
    if (!image.qrCode(100, 100, 300, text) || !image.savePng(dir + "qr.png")) {
        printf("benchtool: error: QR code into %sqr.png failed\r\n", dir.c_str());
        result = 1;
    }
    image.setWhite();
    if (!image.dataMatrix(100, 100, 300, text) || !image.savePng(dir + "dm.png")) {
        printf("benchtool: error: Data Matrix into %sdm.png failed\r\n", dir.c_str());
        result = 1;
    }
    return result;
}

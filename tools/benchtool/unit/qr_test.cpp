/*
 * Draws a QR code and then a data matrix onto one image, saving each as a PNG in the test's
 * directory.
 */
#include "tImage.h"
#include "unit_tests.h"

bool tQrTest::runTest() {
    bool ok = true;
    const tString dir = directory_.completePath();
    tImage image(500, 500);
    const bool qr = image.qrCode(100, 100, 300, "das ist ein Test") && image.savePng(dir + "qr.png");
    ok &= check(qr, "bool tImage::qrCode( int x_, int y_, int iSize_, const tString & sContent );");
    // Clears the QR code so the data matrix is saved on a blank image.
    image.setWhite();
    const bool dm = image.dataMatrix(100, 100, 300, "[das]\t[ist]\t[ein]\t[Test]\r\n[id].") && image.savePng(dir + "dm.png");
    ok &= check(dm, "bool tImage::dataMatrix( int x_, int y_, int iSize_, const tString & sContent );");
    return ok;
}

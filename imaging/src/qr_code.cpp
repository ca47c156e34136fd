// QR Code symbols drawn into an image through libqrencode.
#include <qrencode.h>

#include "symbol_runs.h"
#include "tImage.h"

namespace {

// Frees libqrencode's internal tables (a no-op in its newer releases, which
// mark the call deprecated).
void clearQrCache() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    QRcode_clearCache();
#pragma GCC diagnostic pop
}

} // namespace

bool tImage::qrCode(int x, int y, int size, const tString& text) {
    // smallest version at error correction level L, 8-bit data, case kept
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code) {
        clearQrCache();
        return false;
    }
    const int w = code->width;
    const int m = w > 0 ? size / w : 0;
    // data row 0 is the top row of the symbol: drawn in reading orientation
    drawModuleRuns(*this, x, y, w, w, m,
                   [code, w](int c, int r) { return (code->data[size_t(r) * w + c] & 1) != 0; });
    QRcode_free(code);
    clearQrCache();
    return true;
}

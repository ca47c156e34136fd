#pragma once
// The raster image of the whole system.
//
// Pixels are 32-bit words 0xAARRGGBB (alpha 255 opaque), stored row-major
// without padding: pixel (x, y) is entry x + y * width.  `channels` and
// `rowBytes` only describe how an image is saved (3 or 4 channels).
// Images are created and owned by the caller; the library has no threads, and
// its one shared state is the store of kept pixel arrays (keepFreedPixels),
// under a lock of its own.  Reads outside an image give white, writes outside
// are dropped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "kt/tBlob.h"
#include "kt/tString.h"

// Moves a target position before a pixel is written; a write that then lies
// outside the image is dropped.  `ctx` is passed through untouched.
typedef void (*tPixelTransform)(int& x, int& y, void* ctx);

// Largest image the library allocates (64 Mpx, 256 MB of pixels): more than
// any arrangement of panels needs.  Every size read from a file or the
// network is checked against it before allocation.
constexpr uint64_t IMAGE_MAX_PIXELS = 64ull * 1024ull * 1024ull;

// True when width x height is at most IMAGE_MAX_PIXELS (computed without
// overflow).  A zero size is allowed (an empty image).
bool imageSizeAllowed(uint64_t width, uint64_t height);

// One pixel word with colour tests.
class tPixel {
public:
    tPixel() = default;
    tPixel(uint32_t v) : value(v) {}
    tPixel(const tPixel&) = default;
    tPixel& operator=(const tPixel&) = default;
    void set(uint32_t v) { value = v; }
    uint32_t get() const { return value; }
    uint8_t alpha() const { return uint8_t(value >> 24); }
    uint8_t red() const { return uint8_t(value >> 16); }
    uint8_t green() const { return uint8_t(value >> 8); }
    uint8_t blue() const { return uint8_t(value); }
    bool isRed() const { return red() > green() && red() > blue(); }
    bool isGreen() const { return green() > red() && green() > blue(); }
    bool isBlue() const { return blue() > red() && blue() > green(); }

    uint32_t value = 0;
};

// True when max(centre - tolerance, low) <= v <= min(centre + tolerance, high).
bool matchesRange(int v, int centre, int tolerance, int low, int high);

class tImageMin {
public:
    tImageMin();
    tImageMin(uint32_t width, uint32_t height);
    virtual ~tImageMin();
    tImageMin(const tImageMin&) = delete;
    tImageMin& operator=(const tImageMin&) = delete;

    // --- storage -----------------------------------------------------------
    // Sets the size and fills the image with opaque white.  Fails (leaving an
    // empty 0 x 0 image) when the size exceeds IMAGE_MAX_PIXELS or the pixel
    // array cannot be allocated.
    bool init(uint32_t width, uint32_t height, uint32_t channels = 3);
    // init without the white, the pixels left undefined: for decoders that
    // write every pixel anyway.
    bool allocate(uint32_t width, uint32_t height, uint32_t channels);
    // Deep copy of src (size, channels and pixels); null does nothing.
    void set(const tImageMin* src);
    // From now on the pixel arrays of at least 1 MiB that images free are
    // kept, up to budgetBytes in all (those kept longest freed first), and
    // an image of the same pixel count takes one instead of new memory.
    // 0, the default, keeps none and frees those kept.  For all images of
    // the process, on any thread.
    static void keepFreedPixels(size_t budgetBytes);
    // Takes over src's fields and pixel array; src is left empty.
    void grabDataFromImage(tImageMin* src);
    // True when other is this image or has equal width, height, channels and pixel count.
    bool boundaryMatch(const tImageMin* other) const;

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint32_t rowBytes() const { return m_rowBytes; }
    uint32_t channels() const { return m_channels; }
    uint32_t pixelCount() const { return m_pixelCount; }
    // The writable pixel array; whoever asks for it is taken to write.
    uint32_t* pixels() {
        m_allWhite = false;
        return m_pixels;
    }
    const uint32_t* pixels() const { return m_pixels; }
    // Changes only how the image is described for saving (rowBytes, channels).
    void setLayout(uint32_t rowBytes, uint32_t channels) { m_rowBytes = rowBytes; m_channels = channels; }
    // channels x width rounded up to a multiple of 4.
    static uint32_t rowBytesFor(uint32_t width, uint32_t channels);

    // setWhite costs nothing on an image that is white already (see pixels()).
    void setWhite();
    void setBlack();

    // --- pixel access ------------------------------------------------------
    uint32_t getPixel(uint32_t x, uint32_t y) const {
        return (x < m_width && y < m_height) ? m_pixels[size_t(y) * m_width + x] : 0xFFFFFFFFu;
    }
    void setPixel(uint32_t x, uint32_t y, uint32_t colour) {
        if (x < m_width && y < m_height) pixels()[size_t(y) * m_width + x] = colour;
    }
    void setPixelGray(uint32_t x, uint32_t y, uint8_t grey) {
        setPixel(x, y, 0xFF000000u + grey * 0x010101u);
    }
    // Blends colour over the pixel by its alpha; the result is opaque.
    void setPixelAlphaBlend(uint32_t x, uint32_t y, uint32_t colour);
    // Calls transform (when given) first, then writes when inside; never blends.
    void setPixelTransform(int x, int y, uint32_t colour, tPixelTransform transform, void* ctx);

    // --- blit, regions, comparison -----------------------------------------
    // Copies src with its top-left corner at (x, y).
    void set(const tImageMin* src, int x, int y, bool skipTransparent = false,
             tPixelTransform transform = nullptr, void* ctx = nullptr, bool alphaBlend = false);
    // dst becomes w x h (3 channels) with the pixels from (x, y); outside is white.
    void extract(tImageMin* dst, int x, int y, uint32_t w, uint32_t h) const;
    // Fills columns x .. x+w-1 and rows y .. y+h-1.
    void setColorToArea(int x, int y, int w, int h, uint32_t colour,
                        tPixelTransform transform = nullptr, void* ctx = nullptr);
    // Percentage of positions where both pixels are dark or both light; 0 for different sizes.
    double getSimilarity(const tImageMin* other) const;
    // Per-channel absolute difference image.
    void getDelta(tImageMin* dst, const tImageMin* other, bool greyBoth, bool quantise) const;
    bool matchesColour(uint32_t x, uint32_t y, int r, int g, int b, int tolerance) const;
    // Template search, column by column; (-1, -1) when not found.
    std::pair<int, int> getPos(const tImageMin* tmpl, int startX, int startY, uint32_t mask,
                               bool wrapOnce) const;

    // --- geometry ----------------------------------------------------------
    void rotate180(int x, int y, int w, int h);
    void rotate180();
    // Quarter turns clockwise, taken modulo 4 (-1 acts as 3).
    void rotate(int8_t quarterTurns);
    static double aspectRatio(uint32_t w, uint32_t h);
    double aspectRatio() const { return aspectRatio(m_width, m_height); }
    // Bilinear scaling into the current size of dst (letterboxed unless stretch).
    void resize(tImageMin* dst, bool stretch) const;

    // --- colour ------------------------------------------------------------
    // 0xFFRRGGBB of a CSS colour name (case-insensitive); 0 when unknown.
    static uint32_t nameColorToRGB(const tString& name);
    // SHA-1 (lower-case hex) over the pixel array in memory (B, G, R, A per pixel).
    tString cs() const;

    // --- grey and tone -----------------------------------------------------
    static uint8_t colorPixelToGray(uint32_t pixel, int levels);
    void convertToGrayscale(const tImageMin* src, bool keepAlpha);
    void convertToGrayscale(bool keepAlpha);
    void convertToBlackWhite(uint8_t threshold);
    int convertImageToGrayscaleReturnPaletteCount();
    void gammaCorrection(double gamma);
    void brightenLinear(double factor);

protected:
    void freePixels();

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_rowBytes = 0;
    uint32_t m_channels = 0;
    uint32_t m_pixelCount = 0;

private:
    // Written only by this class's own members; derived classes and users
    // reach it through pixels(), which ends the all-white state.
    uint32_t* m_pixels = nullptr;
    // Every pixel is opaque white (set by init, setWhite and white fills of
    // the whole image): whitening it again writes nothing.
    bool m_allWhite = false;
};

// Line patterns of DrawExtendedLine; other values draw nothing.
enum tLineType { LINE_SOLID = 0, LINE_DOTTED = 1, LINE_DASHED = 2 };

class tImage : public tImageMin {
public:
    // 0: black and white, 1: 16 grey levels.
    enum teLevel { LEVEL_BLACK_WHITE = 0, LEVEL_GREY16 = 1 };

    // Collects the colours of an image.
    class tPalette {
    public:
        virtual ~tPalette() = default;
        virtual void add(uint32_t pixel) = 0;
        virtual void clear() = 0;
    };
    // Grey values (blue bytes) in order of first appearance with their counts.
    class tPaletteGray : public tPalette {
    public:
        struct stPaletteEntry {
            uint8_t value;
            uint32_t count;
        };
        void add(uint32_t pixel) override;
        void clear() override { entries.clear(); }
        std::vector<stPaletteEntry> entries;
    };

    tImage();
    tImage(uint32_t width, uint32_t height);
    // Loads the file (by its ending, see load); a failed load leaves an empty image.
    tImage(const tString& path, const tString& callerLabel, bool keepAlpha) : tImage() {
        if (!load(path, callerLabel, keepAlpha)) {
            tImageMin none;
            grabDataFromImage(&none);
        }
    }
    ~tImage() override;

    static const char* version();

    tString name;

    // --- comparison --------------------------------------------------------
    bool compare(const tImageMin* other) const;
    // dst becomes this size (3 channels), each pixel the opaque grey of this pixel's alpha.
    void getAlphaImage(tImageMin* dst) const;
    void getPalette(tPalette* palette) const;

    // --- dithering (only the blue byte of each pixel is read) ----------------
    void ditherFloydSteinberg();
    void ditherAtkinson(int level);
    void ditherBurkes1988();
    void ditherJarvisJudiceNinke();
    // Riemersma dither along a Hilbert curve; a level other than 0 and 1 changes nothing.
    void ditherRimersma(int level);

    // --- drawing -------------------------------------------------------------
    void DrawExtendedLine(int x0, int y0, int x1, int y1, int lineType, uint32_t colour,
                          bool alphaBlend = false);
    void DrawLine(int x0, int y0, int x1, int y1, uint32_t colour, bool alphaBlend = false);
    void DrawRect(int x, int y, int w, int h, uint32_t colour, bool alphaBlend = false);
    // Opaque black, respectively white, on x0..x1 and y0..y1 (inclusive).
    void FillRect(int x0, int y0, int x1, int y1);
    void FillRectWhite(int x0, int y0, int x1, int y1);
    // A run of `length` square modules of size moduleSize, filled black.
    void setLine(int x, int y, int column, int row, int length, double moduleSize);
    void hline(int x, int y, int length, uint32_t colour, tPixelTransform transform = nullptr,
               void* ctx = nullptr);
    void circle(int cx, int cy, int r, uint32_t colour, tPixelTransform transform = nullptr,
                void* ctx = nullptr);
    void rectRoundedCorners(int x, int y, int w, int h, int rx, int ry, uint32_t colour,
                            tPixelTransform transform = nullptr, void* ctx = nullptr);
    void rectRoundedCornersStroke(int x, int y, int w, int h, int rx, int ry, uint32_t colour,
                                  int strokeWidth, tPixelTransform transform = nullptr,
                                  void* ctx = nullptr);

    // --- BMP, PGM, PPM -------------------------------------------------------
    // 0 success, -1 shorter than a header, 1 no "BM", 2 bit count not 24/32,
    // 3 data shorter than announced, 4 zero size or more than IMAGE_MAX_PIXELS.
    int decodeBMP(const std::vector<uint8_t>& bytes);
    bool loadBmp(const tString& path);
    void encodeBMP(std::vector<uint8_t>& bytes) const;
    void encodeBMP_4bpp(std::vector<uint8_t>& bytes) const;
    bool saveBmp(const tString& path) const;
    bool saveBmp_4bpp(const tString& path) const;
    bool loadPgm(const tString& path);
    bool savePGM(const tString& path) const;
    bool savePPM(const tString& path) const;

    // --- loading and saving by format ----------------------------------------
    // Dispatch by the path's (or name's) ending: .png/.PNG, .jpg/.JPG/.jpeg/.JPEG,
    // .pgm/.PGM (files only), .svg/.SVG.
    bool load(const tString& path, const tString& callerLabel, bool keepAlpha);
    bool loadFromBlob(const tString& name, tBlob* blob, const tString& callerLabel, bool keepAlpha);
    static bool imageTypeLoadSupported(const tString& typeOrName, bool* saveSupported = nullptr);
    bool loadPng(const tString& path, bool keepAlpha);
    bool loadPngFromBlob(tBlob* blob, bool keepAlpha);
    bool savePng(const tString& path);
    bool savePngToBlob(tBlob* blob);
    bool loadJpeg(const tString& path, const tString& callerLabel);
    bool loadJpegFromBlob(tBlob* blob, const tString& callerLabel);
    // Byte supply of the JPEG decoder (image is the tImage being loaded):
    // copies up to bufferSize bytes, stores the count; 0, or 33 on a read error.
    static uint8_t pjpeg_need_bytes_callback(uint8_t* buffer, uint32_t bufferSize,
                                             uint32_t* bytesRead, void* image);
    bool loadSvg(const tString& path);
    bool loadSvgFromBlob(const tString& name, tBlob* data);
    static bool loadSvgToTimage(const tString& path, tImage* image);

    // --- symbols -------------------------------------------------------------
    bool qrCode(int x, int y, int size, const tString& text);
    bool dataMatrix(int x, int y, int size, const tString& text);

    // Stores the directories in which SVG rendering looks for referenced
    // images and fonts, each completed with a trailing "/".  Renderings that
    // run meanwhile on other threads keep the directories they started with.
    static void svg_setPaths(const tString& workDir, const tString& fontDir);
    static tString svg_workDir();
    static tString svg_fontDir();

protected:
    // Clears the JPEG stream state (does not close the file).
    void initData();
    // Decodes the JPEG of the prepared stream state; closes the file and
    // clears the state whatever the outcome.
    bool loadJpegCommon();

    // State of a streamed JPEG load; only valid while one runs.
    std::FILE* m_jpegFile = nullptr;
    const tBlob* m_jpegBlob = nullptr;
    uint32_t m_jpegSize = 0;
    uint32_t m_jpegPos = 0;
};

#pragma once
// A logical display: a grid of e-paper panels that together show one picture.
// Besides describing the grid it places a picture on it: scale into a frame,
// tone, dither, and cut into one part per panel, each turned into its panel's
// native orientation.  Copies for configuration leave the parts behind;
// setWithImage hands placed parts on.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/dither_settings.h"
#include "core/tDisplayUnit.h"
#include "kt/tString.h"

class tDisplayUnitArray {
public:
    tDisplayUnitArray(uint8_t columns, uint8_t rows);
    // An empty 0 x 0 grid with that name.
    explicit tDisplayUnitArray(const tString& name);
    tDisplayUnitArray(const tDisplayUnitArray& other);
    tDisplayUnitArray(tDisplayUnitArray&& other) noexcept;
    tDisplayUnitArray& operator=(const tDisplayUnitArray& other);
    // Leaves other empty.
    tDisplayUnitArray& operator=(tDisplayUnitArray&& other) noexcept;
    ~tDisplayUnitArray();

    // A columns x rows grid of unconfigured units; 0 units leave it empty.
    void init(uint8_t columns, uint8_t rows, const tString& name);
    void clear();
    // Like copy assignment without the name; null clears.
    void set(const tDisplayUnitArray* array);
    // Like set, with deep copies of the image parts.
    void setWithImage(const tDisplayUnitArray* array);

    const tString& name() const { return name_; }
    uint8_t width() const { return width_; }
    uint8_t height() const { return height_; }
    uint16_t count() const { return count_; }
    // Null outside the grid (a column past the width never reaches the next row).
    tDisplayUnit* get(uint32_t column, uint32_t row);
    const tDisplayUnit* get(uint32_t column, uint32_t row) const;

    // The unit at that place takes over unit's configuration, turned further by
    // extraRotation; a missing place or unit is logged and changes nothing.
    void configDisplayUnit(uint32_t column, uint32_t row, const tDisplayUnit* unit, int8_t extraRotation);
    uint8_t displayPort(uint32_t column, uint32_t row) const;
    int8_t displayRotation(uint32_t column, uint32_t row) const;

    static int8_t correctRotation(int r) { return tDisplayUnit::normalisedRotation(r); }
    // "  0", " 90", "180", "270"; "inv" outside 0..3.
    static const char* rotationString(int r);

    // Pixel size of the whole display: logical widths of row 0, heights of column 0.
    uint16_t resolutionX() const;
    uint16_t resolutionY() const;
    // A non-empty grid of units that all have the same nonzero logical size.
    bool arrayConfigConsistent() const;
    void printArrayConfig() const;

    // First unit on that port, row by row from the top, each from the left.
    tDisplayUnit* getDisplayUnit(uint8_t port);
    const tDisplayUnit* getDisplayUnit(uint8_t port) const;
    // The part placed for that port (null without a unit on the port) and
    // where it lies on the panel, in native orientation (0 without a unit).
    tImage* imageAssignedToPort(uint8_t port);
    uint16_t displayUnitAreaLeft(uint8_t port) const;
    uint16_t displayUnitAreaTop(uint8_t port) const;
    uint16_t displayUnitAreaWidth(uint8_t port) const;
    uint16_t displayUnitAreahHeight(uint8_t port) const;
    bool portActive(uint8_t port) const;
    void setActive();

    // Scales image into the frame (x, y, w, h) of this display (letterboxed
    // unless stretch), applies gamma and brightening when on and above 0,
    // dithers when asked, and gives every unit the frame's part on it.  Units
    // the frame misses become inactive and lose their old part.  False for a
    // null image or a frame too large to hold in memory.
    bool setImageToArray_WithinFrame(const tImage* image, bool stretch, bool dither,
                                     tePkColorDepth colorDepth, tePkDitherAlgorithm algorithm,
                                     bool gammaOn, double gamma, bool brightenOn, double brighten,
                                     uint16_t x, uint16_t y, uint16_t w, uint16_t h);
    // The same for a picture the caller gives up: one of the frame's size is
    // worked on in place instead of copied (image is left empty then).
    bool setImageToArray_WithinFrame(tImage&& image, bool stretch, bool dither, tePkColorDepth colorDepth,
                                     tePkDitherAlgorithm algorithm, bool gammaOn, double gamma, bool brightenOn,
                                     double brighten, uint16_t x, uint16_t y, uint16_t w, uint16_t h);

    // This display turned clockwise by r quarter turns: the grid turns, each
    // unit's own turn shrinks by r.  Image parts are not copied.
    tDisplayUnitArray rotate(int r) const;

private:
    // Gamma, brightening and dithering on the frame's work image, then each
    // unit's part cut from it.
    bool placeWork(tImage& work, bool dither, tePkColorDepth colorDepth, tePkDitherAlgorithm algorithm, bool gammaOn,
                   double gamma, bool brightenOn, double brighten, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
    void copyUnits(const tDisplayUnitArray& other, bool withImages);
    const tDisplayUnit* unitAt(uint32_t column, uint32_t row) const;

    tString name_;
    uint8_t width_ = 0;
    uint8_t height_ = 0;
    std::vector<std::unique_ptr<tDisplayUnit>> units_;  // column + row * width_
    uint16_t count_ = 0;
};

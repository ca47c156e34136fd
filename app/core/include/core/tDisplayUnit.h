#pragma once
// One e-paper panel of a logical display: the port that drives it, its native
// size and panel type, the quarter turns by which a picture part must be
// turned to fit the mounted panel, and the part it was given by the last
// placement.
//
// "Logical" sizes and offsets are those of the picture as the viewer sees it;
// "native" ones are those of the panel as its controller scans it.
#include <cstdint>

#include "tEpdControl.h"
#include "tImage.h"

class tDisplayUnit {
public:
    // Port of a unit that was never configured.
    static constexpr uint8_t UNCONFIGURED_PORT = 5;

    tDisplayUnit(uint8_t port, int8_t rotation, uint16_t resX, uint16_t resY, teEpdcType epdcType);
    // Copies the configuration, not the image part (the copy's part is empty).
    tDisplayUnit(const tDisplayUnit& other);
    tDisplayUnit& operator=(const tDisplayUnit&) = delete;

    // Takes over unit's configuration (not its image part), turned further by
    // extraRotation quarter turns.  Null does nothing.
    void set(const tDisplayUnit* unit, int8_t extraRotation);
    // Takes over unit's configuration and a deep copy of its image part.
    void setWithImage(const tDisplayUnit* unit);

    uint8_t port() const { return port_; }
    void port(uint8_t p) { port_ = p; }
    int8_t rotation() const { return rotation_; }
    void rotation(int8_t r);
    bool active() const { return active_; }
    void setActive(bool b) { active_ = b; }
    teEpdcType epdcType() const { return epdcType_; }

    // Quarter turns reduced to 0..3 (-1 is 3).
    static int8_t normalisedRotation(int r);
    void correctRotation() { rotation_ = normalisedRotation(rotation_); }

    uint16_t resX() const { return resX_; }
    uint16_t resY() const { return resY_; }
    // Logical size: the native size turned by the rotation.
    uint16_t resolutionX() const { return (rotation_ & 1) ? resY_ : resX_; }
    uint16_t resolutionY() const { return (rotation_ & 1) ? resX_ : resY_; }

    uint32_t imgWidth() const { return image_.width(); }
    uint32_t imgHeight() const { return image_.height(); }
    tImage& image() { return image_; }
    const tImage& image() const { return image_; }

    // Where the part starts within the unit, in logical orientation.
    void setOffset(uint16_t x, uint16_t y) {
        offsetX_ = x;
        offsetY_ = y;
    }
    uint16_t offsetX() const { return offsetX_; }
    uint16_t offsetY() const { return offsetY_; }
    // Top-left corner of the (turned) part in the panel's native frame.  Negative
    // only when the part and offsets do not fit the panel.
    int32_t left() const;
    int32_t top() const;

    // Turns the image part by the rotation clockwise into the native
    // orientation, or back into the logical one.
    void rotateImage(bool back);

private:
    void copyConfiguration(const tDisplayUnit& unit);

    uint8_t port_;
    int8_t rotation_;
    uint16_t resX_;
    uint16_t resY_;
    uint16_t offsetX_ = 0;
    uint16_t offsetY_ = 0;
    teEpdcType epdcType_;
    tImage image_;
    bool active_ = false;
};

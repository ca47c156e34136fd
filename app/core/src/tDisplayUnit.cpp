/*
 * Holds one display panel's port, quarter-turn rotation, resolution, offsets, controller type and
 * image, and works out where the image sits on the panel for that rotation.
 */
#include "core/tDisplayUnit.h"

tDisplayUnit::tDisplayUnit(uint8_t port, int8_t rotation, uint16_t resX, uint16_t resY, teEpdcType epdcType)
    : port_(port), rotation_(normalisedRotation(rotation)), resX_(resX), resY_(resY), epdcType_(epdcType) {}

// Copies the configuration but not image_; setWithImage also copies the image.
tDisplayUnit::tDisplayUnit(const tDisplayUnit& other)
    : port_(other.port_),
      rotation_(other.rotation_),
      resX_(other.resX_),
      resY_(other.resY_),
      offsetX_(other.offsetX_),
      offsetY_(other.offsetY_),
      epdcType_(other.epdcType_),
      active_(other.active_) {}

void tDisplayUnit::copyConfiguration(const tDisplayUnit& unit) {
    port_ = unit.port_;
    rotation_ = unit.rotation_;
    resX_ = unit.resX_;
    resY_ = unit.resY_;
    offsetX_ = unit.offsetX_;
    offsetY_ = unit.offsetY_;
    epdcType_ = unit.epdcType_;
    active_ = unit.active_;
}

void tDisplayUnit::set(const tDisplayUnit* unit, int8_t extraRotation) {
    if (!unit) return;
    copyConfiguration(*unit);
    // The extra turn adds to the source's rotation: 3 plus -1 gives 2.
    rotation_ = normalisedRotation(int(unit->rotation_) + extraRotation);
}

void tDisplayUnit::setWithImage(const tDisplayUnit* unit) {
    if (!unit || unit == this) return;
    copyConfiguration(*unit);
    image_.set(&unit->image_);
}

void tDisplayUnit::rotation(int8_t r) { rotation_ = normalisedRotation(r); }

int8_t tDisplayUnit::normalisedRotation(int r) {
    // Maps any whole number into 0 to 3: -1 becomes 3 and 5 becomes 1.
    return int8_t(((r % 4) + 4) % 4);
}

int32_t tDisplayUnit::left() const {
    const int32_t w = int32_t(imgWidth());
    switch (rotation_) {
        case 1: return int32_t(resX_) - w - offsetY_;
        // Example: rotation 2, resX 800, image width 600 and offsetX 10 give 800 - 600 - 10 = 190.
        case 2: return int32_t(resX_) - w - offsetX_;
        case 3: return offsetY_;
        default: return offsetX_;
    }
}

int32_t tDisplayUnit::top() const {
    const int32_t h = int32_t(imgHeight());
    switch (rotation_) {
        case 1: return offsetX_;
        case 2: return int32_t(resY_) - h - offsetY_;
        case 3: return int32_t(resY_) - h - offsetX_;
        default: return offsetY_;
    }
}

void tDisplayUnit::rotateImage(bool back) { image_.rotate(int8_t(back ? -rotation_ : rotation_)); }

/*
 * Keeps a grid of display units as a row-major list of owned units, width_ columns by height_
 * rows, with count_ entries and an optional name. Copies duplicate the units without their images
 * unless setWithImage is used. Lookups by column and row, or by port, give null or 0 outside the
 * grid. rotate builds a new grid turned by quarter turns and adjusts each unit's rotation to
 * match.
 */
#include "core/tDisplayUnitArray.h"

#include <cstdio>
#include <utility>

tDisplayUnitArray::tDisplayUnitArray(uint8_t columns, uint8_t rows) { init(columns, rows, tString()); }

tDisplayUnitArray::tDisplayUnitArray(const tString& name) : name_(name) {}

// Units are copied without their images.
tDisplayUnitArray::tDisplayUnitArray(const tDisplayUnitArray& other) : name_(other.name_) {
    copyUnits(other, false);
}

tDisplayUnitArray::tDisplayUnitArray(tDisplayUnitArray&& other) noexcept
    : name_(std::move(other.name_)),
      width_(other.width_),
      height_(other.height_),
      units_(std::move(other.units_)),
      count_(other.count_) {
    // The source is left as an empty, unnamed 0 × 0 grid.
    other.clear();
}

tDisplayUnitArray& tDisplayUnitArray::operator=(const tDisplayUnitArray& other) {
    if (this != &other) {
        copyUnits(other, false);
        name_ = other.name_;
    }
    return *this;
}

tDisplayUnitArray& tDisplayUnitArray::operator=(tDisplayUnitArray&& other) noexcept {
    if (this != &other) {
        // The names are swapped, but other.clear() then empties the source's name anyway.
        units_.clear();
        std::swap(name_, other.name_);
        width_ = other.width_;
        height_ = other.height_;
        units_ = std::move(other.units_);
        count_ = other.count_;
        other.clear();
    }
    return *this;
}

tDisplayUnitArray::~tDisplayUnitArray() = default;

void tDisplayUnitArray::init(uint8_t columns, uint8_t rows, const tString& name) {
    clear();
    name_ = name;
    // At most 255 × 255 = 65025 units, which fits 16 bits; zero columns or rows leave an empty
    // grid that keeps the name.
    const uint16_t n = uint16_t(columns * rows);
    if (n == 0) return;
    units_.reserve(n);
    // Every place starts as an unconfigured port with zero resolution until configDisplayUnit
    // fills it.
    for (uint16_t i = 0; i < n; ++i)
        units_.push_back(std::make_unique<tDisplayUnit>(tDisplayUnit::UNCONFIGURED_PORT, 0, 0, 0, teEpdcType(0)));
    width_ = columns;
    height_ = rows;
    count_ = n;
}

void tDisplayUnitArray::clear() {
    units_.clear();
    width_ = height_ = 0;
    count_ = 0;
    name_ = tString();
}

void tDisplayUnitArray::copyUnits(const tDisplayUnitArray& other, bool withImages) {
    // Built aside and then moved in, so a self-copy reads from intact units; empty slots of the
    // source stay empty.
    std::vector<std::unique_ptr<tDisplayUnit>> units;
    units.reserve(other.units_.size());
    for (const auto& unit : other.units_) {
        if (!unit) {
            units.emplace_back();
            continue;
        }
        units.push_back(std::make_unique<tDisplayUnit>(*unit));
        // The copy constructor has already taken the configuration; this step adds the image.
        if (withImages) units.back()->setWithImage(unit.get());
    }
    units_ = std::move(units);
    width_ = other.width_;
    height_ = other.height_;
    count_ = other.count_;
}

void tDisplayUnitArray::set(const tDisplayUnitArray* array) {
    if (!array) {
        clear();
        return;
    }
    if (array != this) copyUnits(*array, false);
    // The name is cleared after copying, also when array is this object.
    name_ = tString();
}

void tDisplayUnitArray::setWithImage(const tDisplayUnitArray* array) {
    if (!array) {
        clear();
        return;
    }
    if (array != this) copyUnits(*array, true);
    name_ = tString();
}

const tDisplayUnit* tDisplayUnitArray::unitAt(uint32_t column, uint32_t row) const {
    // A column past the width would otherwise alias a unit of a later row.
    if (column >= width_ || row >= height_) return nullptr;
    // Example: with width 3, column 1 of row 2 is entry 1 + 2 × 3 = 7.
    const size_t index = size_t(column) + size_t(row) * width_;
    return index < units_.size() ? units_[index].get() : nullptr;
}

tDisplayUnit* tDisplayUnitArray::get(uint32_t column, uint32_t row) {
    return const_cast<tDisplayUnit*>(unitAt(column, row));
}

const tDisplayUnit* tDisplayUnitArray::get(uint32_t column, uint32_t row) const { return unitAt(column, row); }

void tDisplayUnitArray::configDisplayUnit(uint32_t column, uint32_t row, const tDisplayUnit* unit,
                                          int8_t extraRotation) {
    tDisplayUnit* target = get(column, row);
    if (!target || !unit) {
        // Out-of-range places and null sources are reported on stdout and otherwise ignored.
        std::printf("error: configDisplayUnit unbounded (x: %u, x: %u)\r\n", unsigned(column), unsigned(row));
        return;
    }
    target->set(unit, extraRotation);
}

uint8_t tDisplayUnitArray::displayPort(uint32_t column, uint32_t row) const {
    const tDisplayUnit* unit = get(column, row);
    if (!unit) {
        std::printf("error: displayPort unbounded (x: %u, x: %u)\r\n", unsigned(column), unsigned(row));
        return 0;
    }
    return unit->port();
}

int8_t tDisplayUnitArray::displayRotation(uint32_t column, uint32_t row) const {
    const tDisplayUnit* unit = get(column, row);
    if (!unit) {
        std::printf("error: displayRotation unbounded (x: %u, x: %u)\r\n", unsigned(column), unsigned(row));
        return 0;
    }
    return unit->rotation();
}

const char* tDisplayUnitArray::rotationString(int r) {
    static const char* const texts[] = {"  0", " 90", "180", "270"};
    // Any value outside 0 to 3 is shown as "inv".
    return r >= 0 && r < 4 ? texts[r] : "inv";
}

uint16_t tDisplayUnitArray::resolutionX() const {
    uint16_t sum = 0;
    // Adds the widths along the top row only: two columns of 800 give 1600; lower rows are not
    // consulted.
    for (uint8_t c = 0; c < width_; ++c)
        if (const tDisplayUnit* unit = get(c, 0)) sum = uint16_t(sum + unit->resolutionX());
    return sum;
}

uint16_t tDisplayUnitArray::resolutionY() const {
    uint16_t sum = 0;
    // Adds the heights down the left column only.
    for (uint8_t r = 0; r < height_; ++r)
        if (const tDisplayUnit* unit = get(0, r)) sum = uint16_t(sum + unit->resolutionY());
    return sum;
}

bool tDisplayUnitArray::arrayConfigConsistent() const {
    // An empty array, or a first unit without resolution, is inconsistent; otherwise every unit
    // must share the first unit's resolution.
    if (units_.empty()) return false;
    const tDisplayUnit* first = units_.front().get();
    if (!first || first->resolutionX() == 0 || first->resolutionY() == 0) return false;
    for (const auto& unit : units_) {
        if (!unit || unit->resolutionX() != first->resolutionX() || unit->resolutionY() != first->resolutionY())
            return false;
    }
    return true;
}

void tDisplayUnitArray::printArrayConfig() const {
    std::printf("array (%p): width: %u, height: %u (array is consistent: %u)\r\n", static_cast<const void*>(this),
                unsigned(width_), unsigned(height_), unsigned(arrayConfigConsistent()));
    for (uint8_t r = 0; r < height_; ++r) {
        for (uint8_t c = 0; c < width_; ++c) {
            if (const tDisplayUnit* unit = get(c, r))
                std::printf("[%u %s]  ", unsigned(unit->port()), rotationString(unit->rotation()));
        }
        std::printf("\r\n");
    }
}

const tDisplayUnit* tDisplayUnitArray::getDisplayUnit(uint8_t port) const {
    // The list is kept row by row from the top, each row from the left.
    for (const auto& unit : units_)
        if (unit && unit->port() == port) return unit.get();
    return nullptr;
}

tDisplayUnit* tDisplayUnitArray::getDisplayUnit(uint8_t port) {
    return const_cast<tDisplayUnit*>(static_cast<const tDisplayUnitArray*>(this)->getDisplayUnit(port));
}

tImage* tDisplayUnitArray::imageAssignedToPort(uint8_t port) {
    tDisplayUnit* unit = getDisplayUnit(port);
    return unit ? &unit->image() : nullptr;
}

namespace {
// A framebuffer position: a part that does not fit its panel starts at 0.
uint16_t areaPosition(int32_t v) { return v < 0 ? 0 : uint16_t(v); }
}  // namespace

uint16_t tDisplayUnitArray::displayUnitAreaLeft(uint8_t port) const {
    const tDisplayUnit* unit = getDisplayUnit(port);
    // Negative positions become 0: a left of -20 gives 0.
    return unit ? areaPosition(unit->left()) : 0;
}

uint16_t tDisplayUnitArray::displayUnitAreaTop(uint8_t port) const {
    const tDisplayUnit* unit = getDisplayUnit(port);
    return unit ? areaPosition(unit->top()) : 0;
}

uint16_t tDisplayUnitArray::displayUnitAreaWidth(uint8_t port) const {
    const tDisplayUnit* unit = getDisplayUnit(port);
    return unit ? uint16_t(unit->imgWidth()) : 0;
}

uint16_t tDisplayUnitArray::displayUnitAreahHeight(uint8_t port) const {
    const tDisplayUnit* unit = getDisplayUnit(port);
    return unit ? uint16_t(unit->imgHeight()) : 0;
}

bool tDisplayUnitArray::portActive(uint8_t port) const {
    const tDisplayUnit* unit = getDisplayUnit(port);
    // An unknown port counts as inactive.
    return unit && unit->active();
}

void tDisplayUnitArray::setActive() {
    for (auto& unit : units_)
        if (unit) unit->setActive(true);
}

tDisplayUnitArray tDisplayUnitArray::rotate(int r) const {
    const int q = correctRotation(r);
    tDisplayUnitArray turned(name_);
    if (q == 0) {
        // No turn: a plain copy without images that keeps the name.
        turned = *this;
        return turned;
    }
    // A 3 × 2 grid stays 3 × 2 for a half turn and becomes 2 × 3 for one or three quarter turns.
    const uint8_t columns = q == 2 ? width_ : height_;
    const uint8_t rows = q == 2 ? height_ : width_;
    turned.init(columns, rows, name_);
    for (uint8_t k = 0; k < height_; ++k) {
        for (uint8_t c = 0; c < width_; ++c) {
            const tDisplayUnit* unit = get(c, k);
            if (!unit) continue;
            uint32_t tc, tk;
            // One quarter turn: the unit at column 0, row 0 of a 3-column, 2-row grid lands at
            // column 1, row 0 of the 2-column result.
            if (q == 1) {
                tc = uint32_t(height_ - 1 - k);
                tk = c;
            } else if (q == 2) {
                tc = uint32_t(width_ - 1 - c);
                tk = uint32_t(height_ - 1 - k);
            } else {
                // Three quarter turns: that same unit lands at column 0, row 2.
                tc = k;
                tk = uint32_t(width_ - 1 - c);
            }
            // Each unit's own rotation is reduced by q, so a unit at rotation 1 ends at 0 after
            // one quarter turn.
            turned.configDisplayUnit(tc, tk, unit, int8_t(-q));
        }
    }
    return turned;
}

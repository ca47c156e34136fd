/*
 * Owns the board SPI master and the list of FT4222H bridges, and routes each SPI or GPIO call by
 * transport id to one of them. The first object built claims the static instance the routing
 * functions read; later ones stay inactive. powerUp lists the USB devices, merges the two sides of
 * each bridge by serial, opens SPI or GPIO per side, drops bridges missing a side and then
 * notifies the rest outside the lock. The recursive lock lets openBridges call getIfaceBySerial
 * and clearInterfaces while powerUp holds it.
 */
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "epdc_interface.h"
#include "log_time.h"
#include "pk_gpio.h"

std::atomic<epdc_interfaces*> epdc_interfaces::instance_{nullptr};

namespace {

// Serial of one side of a bridge: the number before the final "a" or "b";
// -1 when that text is not a number.
long long bridgeSerial(const char* serial, size_t length) {
    // Example: "12345a" with length 6 copies "12345" and gives 12345; anything after the digits,
    // or 32 or more characters before the side letter, gives -1.
    if (length < 2) return -1;
    char digits[32];
    size_t n = length - 1;
    if (n >= sizeof digits) return -1;
    memcpy(digits, serial, n);
    digits[n] = 0;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(digits, &end, 10);
    if (errno != 0 || end == digits || *end != 0) return -1;
    return v;
}

} // namespace

epdc_interfaces::epdc_interfaces(pk_gpio* gpio, notify_fn notify)
    : gpio_(gpio), spi_(std::make_unique<rc_spi>()), notify_(notify) {
    epdc_interfaces* none = nullptr;
    // Succeeds only when no instance is set, so a second owner stays inactive.
    instance_.compare_exchange_strong(none, this);
}

epdc_interfaces::~epdc_interfaces() {
    // powerDown runs while this is still the instance, since it does nothing for an inactive
    // owner.
    powerDown();
    epdc_interfaces* self = this;
    instance_.compare_exchange_strong(self, nullptr);
    // Taking the lock waits for a bridge or board SPI transfer already inside a locked routing
    // call before the SPI master is freed.
    std::lock_guard<std::recursive_mutex> l(lock_);
    spi_.reset();
}

bool epdc_interfaces::setSpi(const tString& device, unsigned speed) {
    // An inactive owner never opens the board device.
    return spi_ && active() ? spi_->set(device, speed) : false;
}
unsigned epdc_interfaces::spiSpeed_Hz() const { return spi_ ? spi_->speed_Hz() : 0; }
void epdc_interfaces::closeSpi() {
    if (spi_) spi_->closeSpi();
}
bool epdc_interfaces::spiIsOpen() const { return spi_ ? spi_->isOpen() : false; }
void epdc_interfaces::spiDummyCommunication() {
    if (spi_) spi_->dummyCommunication();
}
bool epdc_interfaces::spiInit() { return spi_ && active() ? spi_->init() : false; }

// Ids stay unique while bridges come and go: an added bridge takes the lowest
// id that no bridge in the list holds.
unsigned char epdc_interfaces::newId() const {
    // Example: with ids 1 and 3 held the result is 2. Callers hold the lock; 0 means all 255 ids
    // are taken.
    for (unsigned id = 1; id <= 255; ++id) {
        if (!findLocked(static_cast<unsigned char>(id))) return static_cast<unsigned char>(id);
    }
    return 0;
}

epdc_interface* epdc_interfaces::getIfaceBySerial(long long serial) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (const auto& b : bridges_)
        if (b->serial() == serial) return b.get();
    unsigned char id = newId();
    // With no free id nothing is added and the caller gets null.
    if (id == 0) return nullptr;
    bridges_.push_back(std::make_unique<epdc_interface_ft4222h>(id, serial));
    return bridges_.back().get();
}

epdc_interface* epdc_interfaces::getIfaceById(unsigned char id) const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    return findLocked(id);
}

epdc_interface* epdc_interfaces::findLocked(unsigned char id) const {
    for (const auto& b : bridges_)
        if (b->id() == id) return b.get();
    return nullptr;
}

void epdc_interfaces::clearInterfaces(bool all) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    // Erasing a unique_ptr destroys the bridge, which closes both of its handles.
    bridges_.erase(std::remove_if(bridges_.begin(), bridges_.end(),
                                  [all](const std::unique_ptr<epdc_interface>& b) {
                                      return all || !b->completeInitialized();
                                  }),
                   bridges_.end());
}

void epdc_interfaces::powerUp() {
    if (!active()) return;
    std::vector<epdc_interface*> complete;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        // A failed listing returns before any notification and leaves incomplete bridges in the
        // list.
        if (!openBridges()) return;
        for (const auto& b : bridges_)
            if (b->completeInitialized()) complete.push_back(b.get());
    }
    // The callback runs without the lock, on the pointers collected under it.
    if (notify_)
        for (epdc_interface* b : complete) notify_(b);
}

bool epdc_interfaces::openBridges() {
    epdc_log("iface : power up interfaces");
    uint32_t n = 0;
    FT_STATUS st = FT_CreateDeviceInfoList(&n);
    if (st != FT_OK) {
        epdc_log("iface : FT_CreateDeviceInfoList failed (error code %d)", int(st));
        return false;
    }
    if (n == 0) {
        epdc_log("iface : no devices connected.");
        return false;
    }
    epdc_log("iface : %u device(s) connected", unsigned(n));
    std::vector<FT_DEVICE_LIST_INFO_NODE> records(n);
    st = FT_GetDeviceInfoList(records.data(), &n);
    if (st != FT_OK) {
        epdc_log("iface : FT_GetDeviceInfoList failed (error code %d)", int(st));
        return false;
    }
    // GetDeviceInfoList may report a different count; clamping keeps the loop inside the vector.
    n = std::min<uint32_t>(n, uint32_t(records.size()));
    for (uint32_t i = 0; i < n; ++i) {
        const FT_DEVICE_LIST_INFO_NODE& r = records[i];
        if (r.Type != FT_DEVICE_4222H_0) continue;
        // SerialNumber may fill its whole field, so the copy gets room for a terminator.
        char serial[sizeof r.SerialNumber + 1];
        memcpy(serial, r.SerialNumber, sizeof r.SerialNumber);
        serial[sizeof r.SerialNumber] = 0;
        size_t len = strlen(serial);
        if (len == 0) continue;
        // Lower-casing accepts either case for the side letter: "12345A" becomes "12345a", the SPI
        // side of serial 12345.
        for (size_t k = 0; k < len; ++k)
            if (serial[k] >= 'A' && serial[k] <= 'Z') serial[k] = static_cast<char>(serial[k] - 'A' + 'a');
        char side = serial[len - 1];
        if (side != 'a' && side != 'b') continue;
        epdc_interface* bridge = getIfaceBySerial(bridgeSerial(serial, len));
        if (!bridge) continue;
        // Both sides reach the same bridge by serial; the SPI side starts with the slow clock.
        if (side == 'a')
            bridge->initSpiMaster(r.LocId, false);
        else
            bridge->initGpio(r.LocId);
    }
    // Drops every bridge missing a side, including one added before this power-up that never
    // opened.
    clearInterfaces(false);
    return true;
}

void epdc_interfaces::powerDown() {
    if (!active()) return;
    std::lock_guard<std::recursive_mutex> l(lock_);
    epdc_log("iface : power down interfaces");
    clearInterfaces(true);
}

// The routing functions hold the owner's lock for the whole transfer; the
// board's SPI master and GPIO lines have locks of their own.

bool epdc_interfaces::getGpio(unsigned char port, unsigned pin) {
    epdc_interfaces* self = instance_;
    if (!self) return false;
    // The board GPIO is reached without the owner's lock.
    if (port == 0) return self->gpio_ ? self->gpio_->get(pin) : false;
    std::lock_guard<std::recursive_mutex> l(self->lock_);
    epdc_interface* b = self->findLocked(port);
    return b ? b->gpioRead(pin) : false;
}

void epdc_interfaces::setGpio(unsigned char port, unsigned pin, int value) {
    epdc_interfaces* self = instance_;
    if (!self) return;
    if (port == 0) {
        if (self->gpio_) self->gpio_->set(pin, value);
        return;
    }
    std::lock_guard<std::recursive_mutex> l(self->lock_);
    if (epdc_interface* b = self->findLocked(port)) b->gpioWrite(pin, value);
}

void epdc_interfaces::readSpi(unsigned char port, unsigned short* word) {
    if (!word) return;
    epdc_interfaces* self = instance_;
    std::unique_lock<std::recursive_mutex> l;
    // The lock is taken only when an instance exists; with no instance, no matching bridge or no
    // board master the word reads as 0.
    if (self) l = std::unique_lock<std::recursive_mutex>(self->lock_);
    epdc_interface* b = (self && port != 0) ? self->findLocked(port) : nullptr;
    if (self && port == 0 && self->spi_)
        self->spi_->readSpi(word);
    else if (b)
        b->readSpi(word);
    else
        *word = 0;  // no transport: reads as 0
}

// The word is a local copy, so any in-place change a transfer makes stays in that copy.
void epdc_interfaces::writeSpi(unsigned char port, unsigned short word) { writeSpiBuf(port, &word, 1); }

void epdc_interfaces::writeSpiBuf(unsigned char port, unsigned short* words, unsigned count) {
    epdc_interfaces* self = instance_;
    if (!self) return;
    std::lock_guard<std::recursive_mutex> l(self->lock_);
    if (port == 0) {
        if (self->spi_) self->spi_->writeSpiBuf(words, count);
        return;
    }
    if (epdc_interface* b = self->findLocked(port)) b->writeSpiBuf(words, count);
}

bool epdc_interfaces::reInitFast(unsigned char port) {
    epdc_interfaces* self = instance_;
    if (!self) return false;
    // Port 0 reports success without touching the board master.
    if (port == 0) return true;
    std::lock_guard<std::recursive_mutex> l(self->lock_);
    epdc_interface* b = self->findLocked(port);
    return b ? b->reInitSpiMasterFast() : false;
}

// The simulated board: the spidev device of the board SPI master, the board
// GPIO lines with the e-paper supply, and the FT4222H USB bridges, each
// installed at run time behind the platform call that production code uses.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/spi/spidev.h>
#include <stdexcept>

#include "epdc_sim.h"
#include "ft4222_backend.h"
#include "pk_gpio.h"
#include "spidev_io.h"

namespace epdcsim {

namespace {

struct BoardPort {
    unsigned csLine;
    unsigned resetLine;
    std::shared_ptr<Controller> controller;
};

struct Bridge {
    long long serial = 0;
    std::shared_ptr<Controller> controller;
    bool presentA = true, presentB = true;
    bool spiReady = false;
    int clockDivider = 0;
    bool ssActive = false;
    bool pins[4] = {false, false, true, true};
};

constexpr uint32_t kLocationBase = 0x1000;

} // namespace

class Simulation::Impl : public spidevio::Provider, public pk_gpio_backend, public ft4222::Backend {
public:
    mutable std::mutex m;
    std::vector<BoardPort> board;
    std::map<unsigned, bool> lines;
    bool supply = true;
    std::vector<std::shared_ptr<Bridge>> bridges;
    uint32_t listFailure = 0;
    SpiStats stats;
    bool gpioTracing = false;
    std::vector<GpioEvent> gpioEvents;

    // Board SPI ------------------------------------------------------------
    class SpiDevice : public spidevio::Device {
    public:
        explicit SpiDevice(Impl& impl) : impl_(impl) {}

        int ioctl(unsigned long request, void* arg) override {
            if (!arg) return fail(EFAULT);
            std::lock_guard<std::mutex> l(impl_.m);
            switch (request) {
            case SPI_IOC_WR_MODE: impl_.stats.mode = *static_cast<uint8_t*>(arg); return 0;
            case SPI_IOC_WR_MAX_SPEED_HZ: impl_.stats.speedHz = *static_cast<uint32_t*>(arg); return 0;
            case SPI_IOC_RD_MAX_SPEED_HZ: *static_cast<uint32_t*>(arg) = impl_.stats.speedHz; return 0;
            case SPI_IOC_WR_BITS_PER_WORD: {
                uint8_t bits = *static_cast<uint8_t*>(arg);
                if (bits != 8 && bits != 16) return fail(EINVAL);
                impl_.stats.bitsPerWord = bits;
                return 0;
            }
            default: break;
            }
            if (_IOC_TYPE(request) == SPI_IOC_MAGIC && _IOC_NR(request) == 0 && _IOC_DIR(request) == _IOC_WRITE) {
                size_t n = _IOC_SIZE(request) / sizeof(spi_ioc_transfer);
                auto* t = static_cast<spi_ioc_transfer*>(arg);
                int total = 0;
                for (size_t i = 0; i < n; ++i) {
                    unsigned bits = t[i].bits_per_word ? t[i].bits_per_word : impl_.stats.bitsPerWord;
                    if ((bits != 8 && bits != 16) || (bits == 16 && (t[i].len & 1))) return fail(EINVAL);
                    const auto* tx = reinterpret_cast<const uint8_t*>(uintptr_t(t[i].tx_buf));
                    auto* rx = reinterpret_cast<uint8_t*>(uintptr_t(t[i].rx_buf));
                    impl_.clockBoard(tx, rx, t[i].len, bits);
                    total += int(t[i].len);
                }
                return total;
            }
            return fail(ENOTTY);
        }

        ssize_t write(const void* data, size_t length) override {
            std::lock_guard<std::mutex> l(impl_.m);
            if (impl_.stats.bitsPerWord == 16 && (length & 1)) return fail(EINVAL);
            impl_.clockBoard(static_cast<const uint8_t*>(data), nullptr, length, impl_.stats.bitsPerWord);
            return ssize_t(length);
        }

        ssize_t read(void* data, size_t length) override {
            std::lock_guard<std::mutex> l(impl_.m);
            if (impl_.stats.bitsPerWord == 16 && (length & 1)) return fail(EINVAL);
            impl_.clockBoard(nullptr, static_cast<uint8_t*>(data), length, impl_.stats.bitsPerWord);
            return ssize_t(length);
        }

    private:
        static int fail(int e) {
            errno = e;
            return -1;
        }
        Impl& impl_;
    };

    spidevio::Device* open(int /*flags*/) override {
        std::lock_guard<std::mutex> l(m);
        ++stats.opens;
        return new SpiDevice(*this);
    }

    // Clocks bytes through every selected board controller.  With 16-bit
    // words the kernel sends each native (little-endian) word most
    // significant byte first, and stores received words the same way.
    void clockBoard(const uint8_t* tx, uint8_t* rx, size_t length, unsigned bits) {
        ++stats.transfers;
        stats.bytes += length;
        // No line changes during one transfer: the selection holds for all of it.
        std::vector<Controller*> selected;
        selected.reserve(board.size());
        for (BoardPort& p : board)
            if (!lineLocked(p.csLine)) selected.push_back(p.controller.get());
        // Bytes in the order they go over the wire; short transfers (commands,
        // register access) need no heap.
        constexpr size_t kShort = 64;
        uint8_t shortOrdered[kShort], shortIn[kShort], shortPart[kShort];
        std::vector<uint8_t> longOrdered, longIn, longPart;
        const bool isShort = length <= kShort;
        const uint8_t* out = tx;
        if (bits == 16 && tx) {
            if (!isShort) longOrdered.resize(length);
            uint8_t* ordered = isShort ? shortOrdered : longOrdered.data();
            for (size_t i = 0; i < length; ++i) ordered[i] = tx[i ^ 1];
            out = ordered;
        }
        if (!rx) {
            for (Controller* c : selected) c->exchangeBlock(out, nullptr, length);
            return;
        }
        // The controllers that are selected together drive the same line.
        if (!isShort) {
            longIn.resize(length);
            longPart.resize(length);
        }
        uint8_t* in = isShort ? shortIn : longIn.data();
        uint8_t* part = isShort ? shortPart : longPart.data();
        std::fill(in, in + length, uint8_t(0));
        for (Controller* c : selected) {
            c->exchangeBlock(out, part, length);
            for (size_t i = 0; i < length; ++i) in[i] |= part[i];
        }
        for (size_t i = 0; i < length; ++i) rx[bits == 16 ? (i ^ 1) : i] = in[i];
    }

    // Board GPIO --------------------------------------------------------------
    bool lineLocked(unsigned number) const {
        auto it = lines.find(number);
        return it == lines.end() ? true : it->second;
    }

    bool get(unsigned line) override {
        std::lock_guard<std::mutex> l(m);
        return lineLocked(line);
    }

    bool set(unsigned line, int value) override {
        std::lock_guard<std::mutex> l(m);
        bool level = value != 0;
        lines[line] = level;
        if (gpioTracing) gpioEvents.push_back(GpioEvent{GpioEvent::Line, line, level});
        for (BoardPort& p : board) {
            if (line == p.csLine) p.controller->setSelected(!level);
            if (line == p.resetLine) p.controller->setResetAsserted(!level);
            if (line == Simulation::kHdcLine) p.controller->setHdc(level);
        }
        return true;
    }

    bool setEpdcPowerGlobal(bool on) override {
        std::lock_guard<std::mutex> l(m);
        if (gpioTracing) gpioEvents.push_back(GpioEvent{GpioEvent::Supply, 0, on});
        setSupplyLocked(on);
        return true;
    }

    void setSupplyLocked(bool on) {
        supply = on;
        for (BoardPort& p : board) p.controller->setPowered(on);
        for (auto& b : bridges) {
            b->controller->setPowered(on);
            if (!on) b->spiReady = false;
        }
    }

    // FT4222H bridges -----------------------------------------------------------
    class BridgeChannel : public ft4222::Channel {
    public:
        BridgeChannel(Impl& impl, std::shared_ptr<Bridge> bridge, bool spiSide)
            : impl_(impl), bridge_(std::move(bridge)), spiSide_(spiSide) {}

        FT_STATUS setClock(int) override { return check(); }
        FT_STATUS setSuspendOut(bool) override { return check(); }
        FT_STATUS setWakeUpInterrupt(bool) override { return check(); }
        FT_STATUS spiMasterInit(int, int clockDiv, int, int, uint8_t) override {
            std::lock_guard<std::mutex> l(impl_.m);
            FT_STATUS st = checkLocked(true);
            if (st == FT_OK) {
                bridge_->spiReady = true;
                bridge_->clockDivider = clockDiv;
            }
            return st;
        }
        FT_STATUS spiSetDrivingStrength(int, int, int) override { return check(); }

        FT_STATUS spiSingleRead(uint8_t* data, uint16_t size, uint16_t* transferred, bool end) override {
            std::lock_guard<std::mutex> l(impl_.m);
            FT_STATUS st = checkLocked(true);
            if (st != FT_OK) return st;
            if (!bridge_->spiReady) return FT_OTHER_ERROR;
            clock(nullptr, data, size, end);
            *transferred = size;
            return FT_OK;
        }

        FT_STATUS spiSingleWrite(const uint8_t* data, uint16_t size, uint16_t* transferred, bool end) override {
            std::lock_guard<std::mutex> l(impl_.m);
            FT_STATUS st = checkLocked(true);
            if (st != FT_OK) return st;
            if (!bridge_->spiReady) return FT_OTHER_ERROR;
            clock(data, nullptr, size, end);
            *transferred = size;
            return FT_OK;
        }

        FT_STATUS gpioInit(const int*) override { return checkGpio(); }

        FT_STATUS gpioRead(int pin, bool* value) override {
            std::lock_guard<std::mutex> l(impl_.m);
            FT_STATUS st = checkLocked(false);
            if (st != FT_OK) return st;
            if (pin < 0 || pin > 3) return FT_INVALID_PARAMETER;
            *value = bridge_->pins[pin];
            return FT_OK;
        }

        FT_STATUS gpioWrite(int pin, bool value) override {
            std::lock_guard<std::mutex> l(impl_.m);
            FT_STATUS st = checkLocked(false);
            if (st != FT_OK) return st;
            if (pin < 0 || pin > 3) return FT_INVALID_PARAMETER;
            bridge_->pins[pin] = value;
            Controller& c = *bridge_->controller;
            if (pin == 0) c.setHdc(value);
            if (pin == 1) c.setResetAsserted(!value);
            updateSelect();
            return FT_OK;
        }

    private:
        FT_STATUS check() {
            std::lock_guard<std::mutex> l(impl_.m);
            return checkLocked(spiSide_);
        }
        FT_STATUS checkGpio() {
            std::lock_guard<std::mutex> l(impl_.m);
            return checkLocked(false);
        }
        // Calls of the wrong side, or of an interface that has gone, fail.
        FT_STATUS checkLocked(bool needSpi) const {
            if (needSpi != spiSide_) return FT_INVALID_HANDLE;
            bool present = spiSide_ ? bridge_->presentA : bridge_->presentB;
            return present && impl_.supply ? FT_OK : FT_IO_ERROR;
        }
        // The controller is selected while the bridge's slave select is
        // active and the SPI enable pin is low.
        void updateSelect() {
            bridge_->controller->setSelected(bridge_->ssActive && !bridge_->pins[2]);
        }
        void clock(const uint8_t* tx, uint8_t* rx, size_t size, bool end) {
            bridge_->ssActive = true;
            updateSelect();
            bridge_->controller->exchangeBlock(tx, rx, size);
            if (end) {
                bridge_->ssActive = false;
                updateSelect();
            }
        }

        Impl& impl_;
        std::shared_ptr<Bridge> bridge_;
        bool spiSide_;
    };

    FT_STATUS listDevices(std::vector<ft4222::DeviceInfo>& out) override {
        std::lock_guard<std::mutex> l(m);
        out.clear();
        if (listFailure) return listFailure;
        if (!supply) return FT_OK;  // the bridges sit on the switched supply
        for (size_t i = 0; i < bridges.size(); ++i) {
            const Bridge& b = *bridges[i];
            for (int side = 0; side < 2; ++side) {
                if (!(side == 0 ? b.presentA : b.presentB)) continue;
                ft4222::DeviceInfo d;
                d.type = FT_DEVICE_4222H_0;
                d.locId = kLocationBase + uint32_t(i) * 2 + uint32_t(side);
                d.serial = std::to_string(b.serial) + (side == 0 ? "A" : "B");
                d.description = side == 0 ? "FT4222 A" : "FT4222 B";
                out.push_back(d);
            }
        }
        return FT_OK;
    }

    ft4222::Channel* open(uint32_t locId, FT_STATUS* status) override {
        std::lock_guard<std::mutex> l(m);
        uint32_t index = locId - kLocationBase;
        if (locId < kLocationBase || index / 2 >= bridges.size() || !supply) {
            *status = FT_DEVICE_NOT_FOUND;
            return nullptr;
        }
        const std::shared_ptr<Bridge>& b = bridges[index / 2];
        bool spiSide = (index & 1) == 0;
        if (!(spiSide ? b->presentA : b->presentB)) {
            *status = FT_DEVICE_NOT_FOUND;
            return nullptr;
        }
        *status = FT_OK;
        return new BridgeChannel(*this, b, spiSide);
    }
};

Simulation::Simulation(const std::string& spidevPath) : spidevPath_(spidevPath), impl_(new Impl) {
    spidevio::registerProvider(spidevPath_.c_str(), impl_.get());
    pk_gpio::setBackend(impl_.get());
    ft4222::setBackend(impl_.get());
}

Simulation::~Simulation() {
    ft4222::setBackend(nullptr);
    pk_gpio::setBackend(nullptr);
    spidevio::registerProvider(spidevPath_.c_str(), nullptr);
}

Controller& Simulation::addBoardController(unsigned port, const ControllerConfig& config) {
    return addBoardController(17 + port, 32 + port, config);
}

Controller& Simulation::addBoardController(unsigned csLine, unsigned resetLine, const ControllerConfig& config) {
    std::lock_guard<std::mutex> l(impl_->m);
    auto c = std::make_shared<Controller>(config);
    c->setPowered(impl_->supply);
    c->setSelected(!impl_->lineLocked(csLine));
    c->setHdc(impl_->lineLocked(kHdcLine));
    impl_->board.push_back(BoardPort{csLine, resetLine, c});
    return *c;
}

Controller& Simulation::addBridgeController(long long serial, const ControllerConfig& config) {
    std::lock_guard<std::mutex> l(impl_->m);
    auto b = std::make_shared<Bridge>();
    b->serial = serial;
    b->controller = std::make_shared<Controller>(config);
    b->controller->setPowered(impl_->supply);
    impl_->bridges.push_back(b);
    return *b->controller;
}

Controller* Simulation::boardController(unsigned csLine) {
    std::lock_guard<std::mutex> l(impl_->m);
    for (BoardPort& p : impl_->board)
        if (p.csLine == csLine) return p.controller.get();
    return nullptr;
}

Controller* Simulation::bridgeController(long long serial) {
    std::lock_guard<std::mutex> l(impl_->m);
    for (auto& b : impl_->bridges)
        if (b->serial == serial) return b->controller.get();
    return nullptr;
}

void Simulation::setBridgeInterfaces(long long serial, bool interfaceA, bool interfaceB) {
    std::lock_guard<std::mutex> l(impl_->m);
    for (auto& b : impl_->bridges) {
        if (b->serial != serial) continue;
        b->presentA = interfaceA;
        b->presentB = interfaceB;
    }
}

void Simulation::setDeviceListFailure(uint32_t status) {
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->listFailure = status;
}

bool Simulation::line(unsigned number) const {
    std::lock_guard<std::mutex> l(impl_->m);
    return impl_->lineLocked(number);
}

bool Simulation::supplyOn() const {
    std::lock_guard<std::mutex> l(impl_->m);
    return impl_->supply;
}

void Simulation::setSupply(bool on) {
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->setSupplyLocked(on);
}

void Simulation::setGpioTracing(bool on) {
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->gpioTracing = on;
    if (on) impl_->gpioEvents.clear();
}

std::vector<GpioEvent> Simulation::gpioEvents() const {
    std::lock_guard<std::mutex> l(impl_->m);
    return impl_->gpioEvents;
}

SpiStats Simulation::spiStats() const {
    std::lock_guard<std::mutex> l(impl_->m);
    return impl_->stats;
}

int Simulation::bridgeClockDivider(long long serial) const {
    std::lock_guard<std::mutex> l(impl_->m);
    for (auto& b : impl_->bridges)
        if (b->serial == serial) return b->clockDivider;
    return 0;
}

} // namespace epdcsim

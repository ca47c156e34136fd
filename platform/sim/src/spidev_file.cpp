// An spidev device of the simulated board: the ioctl calls the kernel driver
// takes, and bytes clocked through the devices whose chip-select line is low.
#include <algorithm>
#include <cerrno>
#include <linux/spi/spidev.h>

#include "board_impl.h"

namespace sim {

namespace {

class SpidevFile : public DeviceFile {
public:
    SpidevFile(std::shared_ptr<Board::Impl> board, Board::Impl::SpiBus& bus) : board_(std::move(board)), bus_(bus) {}

    int ioctl(unsigned long request, void* arg) override {
        if (!arg) return fail(EFAULT);
        std::lock_guard<std::mutex> l(board_->m);
        SpiStats& stats = bus_.stats;
        switch (request) {
        case SPI_IOC_WR_MODE: stats.mode = *static_cast<uint8_t*>(arg); return 0;
        case SPI_IOC_RD_MODE: *static_cast<uint8_t*>(arg) = stats.mode; return 0;
        case SPI_IOC_WR_MAX_SPEED_HZ: stats.speedHz = *static_cast<uint32_t*>(arg); return 0;
        case SPI_IOC_RD_MAX_SPEED_HZ: *static_cast<uint32_t*>(arg) = stats.speedHz; return 0;
        case SPI_IOC_WR_BITS_PER_WORD: {
            const uint8_t bits = *static_cast<uint8_t*>(arg);
            if (bits != 8 && bits != 16) return fail(EINVAL);
            stats.bitsPerWord = bits;
            return 0;
        }
        default: break;
        }
        if (_IOC_TYPE(request) == SPI_IOC_MAGIC && _IOC_NR(request) == 0 && _IOC_DIR(request) == _IOC_WRITE) {
            const size_t n = _IOC_SIZE(request) / sizeof(spi_ioc_transfer);
            auto* t = static_cast<spi_ioc_transfer*>(arg);
            int total = 0;
            for (size_t i = 0; i < n; ++i) {
                const unsigned bits = t[i].bits_per_word ? t[i].bits_per_word : stats.bitsPerWord;
                if ((bits != 8 && bits != 16) || (bits == 16 && (t[i].len & 1))) return fail(EINVAL);
                const auto* tx = reinterpret_cast<const uint8_t*>(uintptr_t(t[i].tx_buf));
                auto* rx = reinterpret_cast<uint8_t*>(uintptr_t(t[i].rx_buf));
                board_->clockLocked(bus_, tx, rx, t[i].len, bits);
                total += int(t[i].len);
            }
            return total;
        }
        return fail(ENOTTY);
    }

    ssize_t write(const void* data, size_t length) override {
        std::lock_guard<std::mutex> l(board_->m);
        if (bus_.stats.bitsPerWord == 16 && (length & 1)) return fail(EINVAL);
        board_->clockLocked(bus_, static_cast<const uint8_t*>(data), nullptr, length, bus_.stats.bitsPerWord);
        return ssize_t(length);
    }

    ssize_t read(void* data, size_t length) override {
        std::lock_guard<std::mutex> l(board_->m);
        if (bus_.stats.bitsPerWord == 16 && (length & 1)) return fail(EINVAL);
        board_->clockLocked(bus_, nullptr, static_cast<uint8_t*>(data), length, bus_.stats.bitsPerWord);
        return ssize_t(length);
    }

private:
    static int fail(int e) {
        errno = e;
        return -1;
    }

    std::shared_ptr<Board::Impl> board_;
    Board::Impl::SpiBus& bus_;
};

} // namespace

std::unique_ptr<DeviceFile> openSpidev(std::shared_ptr<Board::Impl> board, Board::Impl::SpiBus& bus) {
    return std::make_unique<SpidevFile>(std::move(board), bus);
}

// With 16-bit words the kernel sends each native (little-endian) word most
// significant byte first, and stores received words the same way.
void Board::Impl::clockLocked(SpiBus& bus, const uint8_t* tx, uint8_t* rx, size_t length, unsigned bitsPerWord) {
    ++bus.stats.transfers;
    bus.stats.bytes += length;
    // No line changes during one transfer: the selection holds for all of it.
    std::vector<SpiSlave*> chosen;
    chosen.reserve(bus.slaves.size());
    for (auto& s : bus.slaves)
        if (!lineLocked(s.first)) chosen.push_back(s.second.get());
    // Bytes in the order they go over the wire; short transfers (commands,
    // register access) need no heap.
    constexpr size_t kShort = 64;
    uint8_t shortOrdered[kShort], shortIn[kShort], shortPart[kShort];
    std::vector<uint8_t> longOrdered, longIn, longPart;
    const bool isShort = length <= kShort;
    const uint8_t* out = tx;
    if (bitsPerWord == 16 && tx) {
        if (!isShort) longOrdered.resize(length);
        uint8_t* ordered = isShort ? shortOrdered : longOrdered.data();
        for (size_t i = 0; i < length; ++i) ordered[i] = tx[i ^ 1];
        out = ordered;
    }
    if (!rx) {
        for (SpiSlave* s : chosen) s->exchange(out, nullptr, length);
        return;
    }
    // Devices selected together drive the same line: their bits combine.
    if (!isShort) {
        longIn.resize(length);
        longPart.resize(length);
    }
    uint8_t* in = isShort ? shortIn : longIn.data();
    uint8_t* part = isShort ? shortPart : longPart.data();
    std::fill(in, in + length, uint8_t(0));
    for (SpiSlave* s : chosen) {
        s->exchange(out, part, length);
        for (size_t i = 0; i < length; ++i) in[i] |= part[i];
    }
    for (size_t i = 0; i < length; ++i) rx[bitsPerWord == 16 ? (i ^ 1) : i] = in[i];
}

} // namespace sim

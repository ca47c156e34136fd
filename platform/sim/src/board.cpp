// The simulated board: its lines, its attach calls and the switch that makes
// it the board of the process.
#include "board_impl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/routes.h"

namespace sim {

namespace {

// The one board of the process; routes take a shared_ptr copy, so an Impl outlives a Board
// destroyed during a call.
std::mutex selectedMutex;
std::shared_ptr<Board::Impl> selected;

std::shared_ptr<Board::Impl> selectedBoard() {
    std::lock_guard<std::mutex> l(selectedMutex);
    return selected;
}

} // namespace

// Called with m held: the level is stored and traced, every slave selected by this line on any bus
// is told (low selects), then the line's listeners.
void Board::Impl::setLineLocked(unsigned number, bool level) {
    lines[number] = level;
    if (tracing) events.push_back(LineEvent{number, level});
    for (auto& bus : buses)
        for (auto& slave : bus.second.slaves)
            if (slave.first == number) slave.second->select(!level);
    auto range = listeners.equal_range(number);
    for (auto it = range.first; it != range.second; ++it) it->second->lineChanged(number, level);
}

// Board creation aborts rather than throws, so a second board can never run.
Board::Board() : impl_(std::make_shared<Impl>()) {
    std::lock_guard<std::mutex> l(selectedMutex);
    if (selected) {
        // Two boards would split the process's lines and devices between them.
        std::fprintf(stderr, "sim::Board: a simulated board already exists\n");
        std::abort();
    }
    selected = impl_;
}

Board::~Board() {
    std::lock_guard<std::mutex> l(selectedMutex);
    // Clears the selection only when it is this board's.
    if (selected == impl_) selected.reset();
}

std::unique_ptr<Board> Board::fromEnvironment() {
    const char* value = std::getenv(kSwitch);
    // Only exactly "1" selects the board; "true" or "01" leave the program on real hardware.
    if (!value || std::strcmp(value, "1") != 0) return nullptr;
    return std::make_unique<Board>();
}

void Board::attachSpiMaster(const std::string& spidevPath) {
    std::lock_guard<std::mutex> l(impl_->m);
    // operator[] creates an empty bus or leaves an existing one, and owning the path is what
    // routes it.
    impl_->buses[spidevPath];
}

void Board::attachSpi(const std::string& spidevPath, unsigned csLine, std::shared_ptr<SpiSlave> slave) {
    if (!slave) return;
    std::lock_guard<std::mutex> l(impl_->m);
    // The slave learns its chip-select state at once; an unset line reads 1, so it starts
    // deselected.
    slave->select(!impl_->lineLocked(csLine));
    impl_->buses[spidevPath].slaves.emplace_back(csLine, std::move(slave));
}

void Board::attachLine(unsigned line, std::shared_ptr<LineListener> listener) {
    if (!listener) return;
    std::lock_guard<std::mutex> l(impl_->m);
    listener->lineChanged(line, impl_->lineLocked(line));
    impl_->listeners.emplace(line, std::move(listener));
}

void Board::attachUsb(std::shared_ptr<UsbDevice> device) {
    if (!device) return;
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->usb.push_back(std::move(device));
}

void Board::attachMemory(uint64_t physicalAddress, size_t length, std::shared_ptr<MemoryBlock> block) {
    // A null block or zero length is ignored.
    if (!block || length == 0) return;
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->memory.push_back(Impl::MemoryRegion{physicalAddress, length, std::move(block)});
}

bool Board::line(unsigned number) const {
    std::lock_guard<std::mutex> l(impl_->m);
    return impl_->lineLocked(number);
}

void Board::setLine(unsigned number, bool level) {
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->setLineLocked(number, level);
}

void Board::setLineStuck(unsigned number, bool level) {
    std::lock_guard<std::mutex> l(impl_->m);
    // The stuck level only overrides driveLine; setLine from a test still drives the line freely.
    impl_->stuck[number] = level;
    impl_->setLineLocked(number, level);
}

void Board::setLineTracing(bool on) {
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->tracing = on;
    // Stopping keeps the recorded events readable; only starting clears them.
    if (on) impl_->events.clear();
}

std::vector<LineEvent> Board::lineEvents() const {
    std::lock_guard<std::mutex> l(impl_->m);
    return impl_->events;
}

SpiStats Board::spiStats(const std::string& spidevPath) const {
    std::lock_guard<std::mutex> l(impl_->m);
    auto it = impl_->buses.find(spidevPath);
    // An unknown path gives zero counts and the defaults.
    return it == impl_->buses.end() ? SpiStats() : it->second.stats;
}

std::vector<std::shared_ptr<UsbDevice>> Board::usbDevices() const {
    std::lock_guard<std::mutex> l(impl_->m);
    // Unlike the route, this lists disconnected devices too and ignores the failure switch.
    return impl_->usb;
}

void Board::setUsbFailure(bool failing) {
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->usbFailure = failing;
}

void Board::recordSystemAction(const std::string& action) {
    std::lock_guard<std::mutex> l(impl_->m);
    impl_->systemActions.push_back(action);
}

std::vector<std::string> Board::systemActions() const {
    std::lock_guard<std::mutex> l(impl_->m);
    return impl_->systemActions;
}

// Routes of the platform libraries ----------------------------------------------

bool onBoard() { return selectedBoard() != nullptr; }

std::unique_ptr<DeviceFile> openDevice(const std::string& path, int /*flags*/, bool* routed) {
    *routed = false;
    std::shared_ptr<Board::Impl> board = selectedBoard();
    if (!board) return nullptr;
    std::lock_guard<std::mutex> l(board->m);
    auto it = board->buses.find(path);
    if (it == board->buses.end()) {
        // The board has nothing else: a path it does not own does not exist.
        *routed = true;
        errno = ENOENT;
        return nullptr;
    }
    *routed = true;
    // Opens are counted before the file is made.
    ++it->second.stats.opens;
    return openSpidev(board, it->second);
}

std::shared_ptr<MemoryBlock> mapMemory(uint64_t address, size_t length, bool* routed) {
    *routed = false;
    std::shared_ptr<Board::Impl> board = selectedBoard();
    if (!board) return nullptr;
    *routed = true;
    std::lock_guard<std::mutex> l(board->m);
    for (const auto& region : board->memory)
        if (region.address == address && length <= region.length) return region.block;
    return nullptr;
}

bool readLine(unsigned line, bool* level) {
    std::shared_ptr<Board::Impl> board = selectedBoard();
    if (!board) return false;
    std::lock_guard<std::mutex> l(board->m);
    *level = board->lineLocked(line);
    return true;
}

bool driveLine(unsigned line, bool level) {
    std::shared_ptr<Board::Impl> board = selectedBoard();
    if (!board) return false;
    std::lock_guard<std::mutex> l(board->m);
    auto held = board->stuck.find(line);
    // A stuck line takes its stuck level, yet the drive is still traced and the listeners are
    // told.
    board->setLineLocked(line, held == board->stuck.end() ? level : held->second);
    return true;
}

bool usbDevices(std::vector<std::shared_ptr<UsbDevice>>* devices, bool* failed) {
    // The outputs are cleared first, so even an unrouted call leaves them empty.
    devices->clear();
    *failed = false;
    std::shared_ptr<Board::Impl> board = selectedBoard();
    if (!board) return false;
    std::vector<std::shared_ptr<UsbDevice>> all;
    {
        std::lock_guard<std::mutex> l(board->m);
        if (board->usbFailure) {
            *failed = true;
            // A failing listing is still routed, with an empty list.
            return true;
        }
        // The list is copied under the lock so the loop below works on a snapshot.
        all = board->usb;
    }
    // Asked outside the board's lock: a device may look at its own lines.
    for (auto& d : all)
        if (d->connected()) devices->push_back(d);
    return true;
}

} // namespace sim

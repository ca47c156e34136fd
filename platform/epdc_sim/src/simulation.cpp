// The e-paper controllers of a simulated board: how each is wired to the
// board's lines, its SPI bus or a bridge on its USB.
#include <string>

#include "epdc_sim.h"
#include "ft4222_sim.h"
#include "pk_gpio.h"
#include "sim/board.h"

namespace epdcsim {

namespace {

// The controller's power: the board's switched e-paper supply.
class SupplyWiring : public sim::LineListener {
public:
    explicit SupplyWiring(std::shared_ptr<Controller> c) : c_(std::move(c)) {}
    // The supply level passes straight through: high powers the controller and low cuts it.
    void lineChanged(unsigned, bool level) override { c_->setPowered(level); }

private:
    std::shared_ptr<Controller> c_;
};

// A controller on the board SPI bus with its reset line and the shared
// data/command line.
class BoardWiring : public sim::SpiSlave, public sim::LineListener {
public:
    BoardWiring(std::shared_ptr<Controller> c, unsigned resetLine) : c_(std::move(c)), resetLine_(resetLine) {}
    void select(bool selected) override { c_->setSelected(selected); }
    void exchange(const uint8_t* tx, uint8_t* rx, size_t length) override { c_->exchangeBlock(tx, rx, length); }
    void lineChanged(unsigned line, bool level) override {
        // Reset is active low, so a low level asserts it.
        if (line == resetLine_) c_->setResetAsserted(!level);
        if (line == Simulation::kHdcLine) c_->setHdc(level);
    }

private:
    std::shared_ptr<Controller> c_;
    unsigned resetLine_;
};

// A controller behind a bridge: bridge pin 0 is its data/command line, pin 1
// its reset (low), and it is selected while a transaction runs and pin 2
// (SPI enable, low) lets the selection through.
class BridgeWiring : public sim::SpiSlave, public sim::LineListener {
public:
    explicit BridgeWiring(std::shared_ptr<Controller> c) : c_(std::move(c)) {}
    void select(bool selected) override {
        std::lock_guard<std::mutex> l(m_);
        // Only records the transaction; whether the controller sees a selection also depends on
        // pin 2.
        transaction_ = selected;
        updateLocked();
    }
    void exchange(const uint8_t* tx, uint8_t* rx, size_t length) override { c_->exchangeBlock(tx, rx, length); }
    void lineChanged(unsigned pin, bool level) override {
        std::lock_guard<std::mutex> l(m_);
        // The lock keeps a pin change and a transaction edge from interleaving their updates to
        // the controller.
        if (pin == 0) c_->setHdc(level);
        if (pin == 1) c_->setResetAsserted(!level);
        if (pin == 2) spiDisabled_ = level;
        updateLocked();
    }

private:
    // Recomputed after every change of either input, so driving pin 2 in mid-transaction selects
    // or deselects the controller at once.
    void updateLocked() { c_->setSelected(transaction_ && !spiDisabled_); }

    std::shared_ptr<Controller> c_;
    std::mutex m_;
    bool transaction_ = false;
    // Starts disabled, matching the bridge's pin 2 starting high, so no transaction reaches the
    // controller until the host drives pin 2 low.
    bool spiDisabled_ = true;
};

} // namespace

struct Simulation::Wired {
    // Prefixes each of this controller's texts in violations().
    std::string name;  // "board <cs line>" or "bridge <serial>"
    unsigned csLine = 0;
    // Stays -1 for board controllers; the lookups tell the two kinds apart by whether bridge is
    // set.
    long long serial = -1;
    std::shared_ptr<Controller> controller;
    std::shared_ptr<ft4222::SimulatedBridge> bridge;
};

Simulation::Simulation(sim::Board& board, const std::string& spidevPath) : board_(board), spidevPath_(spidevPath) {
    board_.attachSpiMaster(spidevPath_);
}

Simulation::~Simulation() = default;

Controller& Simulation::addBoardController(unsigned port, const ControllerConfig& config) {
    return addBoardController(17 + port, 32 + port, config);
}

Controller& Simulation::addBoardController(unsigned csLine, unsigned resetLine, const ControllerConfig& config) {
    auto w = std::make_unique<Wired>();
    w->name = "board " + std::to_string(csLine);
    w->csLine = csLine;
    w->controller = std::make_shared<Controller>(config);
    auto wiring = std::make_shared<BoardWiring>(w->controller, resetLine);
    // Every controller gets its own listener on the single e-paper supply line, so all of them
    // power up and down together.
    board_.attachLine(pk_gpio::kEpdcPowerLine, std::make_shared<SupplyWiring>(w->controller));
    board_.attachLine(resetLine, wiring);
    // One wiring object listens on both lines; lineChanged tells them apart by line number.
    board_.attachLine(kHdcLine, wiring);
    board_.attachSpi(spidevPath_, csLine, wiring);
    std::lock_guard<std::mutex> l(m_);
    controllers_.push_back(std::move(w));
    // The Controller sits in its own shared allocation, so later additions that grow the list do
    // not move it.
    return *controllers_.back()->controller;
}

Controller& Simulation::addBridgeController(long long serial, const ControllerConfig& config) {
    auto w = std::make_unique<Wired>();
    w->name = "bridge " + std::to_string(serial);
    w->serial = serial;
    w->controller = std::make_shared<Controller>(config);
    auto wiring = std::make_shared<BridgeWiring>(w->controller);
    // The same wiring serves as the bridge's SPI device and as the listener of its four GPIO pins.
    w->bridge = std::make_shared<ft4222::SimulatedBridge>(std::to_string(serial), wiring, wiring);
    board_.attachLine(pk_gpio::kEpdcPowerLine, std::make_shared<SupplyWiring>(w->controller));
    // The bridge also follows the supply line, so the bridge library lists it only while it is
    // powered.
    board_.attachLine(pk_gpio::kEpdcPowerLine, w->bridge);
    board_.attachUsb(w->bridge);
    std::lock_guard<std::mutex> l(m_);
    controllers_.push_back(std::move(w));
    return *controllers_.back()->controller;
}

Controller* Simulation::boardController(unsigned csLine) {
    std::lock_guard<std::mutex> l(m_);
    // Returns the first board controller added with this chip select line.
    for (auto& w : controllers_)
        if (!w->bridge && w->csLine == csLine) return w->controller.get();
    return nullptr;
}

Controller* Simulation::bridgeController(long long serial) {
    std::lock_guard<std::mutex> l(m_);
    for (auto& w : controllers_)
        if (w->bridge && w->serial == serial) return w->controller.get();
    return nullptr;
}

void Simulation::setBridgeInterfaces(long long serial, bool interfaceA, bool interfaceB) {
    std::lock_guard<std::mutex> l(m_);
    // Acts on every bridge with this serial, while the lookups stop at the first.
    for (auto& w : controllers_)
        if (w->bridge && w->serial == serial) w->bridge->setInterfaces(interfaceA, interfaceB);
}

int Simulation::bridgeClockDivider(long long serial) const {
    std::lock_guard<std::mutex> l(m_);
    for (auto& w : controllers_)
        if (w->bridge && w->serial == serial) return w->bridge->clockDivider();
    // Zero for an unknown serial as well as for a bridge whose SPI master was never set up.
    return 0;
}

std::vector<std::string> Simulation::violations() const {
    std::lock_guard<std::mutex> l(m_);
    std::vector<std::string> out;
    for (auto& w : controllers_)
        for (const std::string& v : w->controller->violations()) out.push_back(w->name + ": " + v);
    return out;
}

} // namespace epdcsim

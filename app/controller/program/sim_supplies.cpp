#include "sim_supplies.h"

#include <memory>
#include <string>
#include <utility>

#include "core/dfi_ovra_log.h"
#include "pk_gpio.h"
#include "sim/board.h"

namespace ovra {

namespace {

class SupplyLog : public sim::LineListener {
public:
    explicit SupplyLog(std::string supply) : supply_(std::move(supply)) {}
    void lineChanged(unsigned, bool level) override {
        // The board tells the level it has when attached: nothing driven yet.
        if (!attached_) {
            attached_ = true;
            return;
        }
        dfi_ovra_log("main: simulated board: %s %s", supply_.c_str(), level ? "on" : "off");
    }

private:
    const std::string supply_;
    bool attached_ = false;  // the board calls under its own lock, one at a time
};

} // namespace

void logSimulatedSupplies(sim::Board& board) {
    board.attachLine(pk_gpio::kEpdcPowerLine, std::make_shared<SupplyLog>("e-paper supply"));
    // The modem slot's supply is the same line on every board revision.
    board.attachLine(pk_gpio().lines().miniPciExpress, std::make_shared<SupplyLog>("modem supply"));
}

} // namespace ovra

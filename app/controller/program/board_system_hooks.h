#pragma once
// The system actions of ovra on the simulated board: recorded by the board
// and logged, never done to the host.
#include "controller/system_hooks.h"
#include "sim/board.h"

namespace ovra {

class tBoardSystemHooks : public tSystemHooks {
public:
    // board is borrowed; it outlives the hooks.
    explicit tBoardSystemHooks(sim::Board& board) : board_(board) {}
    void reboot() override;
    void shutdown() override;
    bool setClock(int64_t seconds) override;
    bool setCpuSpeed(bool high) override;
    bool setEthernet(bool up) override;
    void restartNetworking() override;
    void restartOwnProcess() override;
    void exitProcess(int status) override;

private:
    void record(const std::string& action);
    sim::Board& board_;
};

} // namespace ovra

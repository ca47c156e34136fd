#pragma once
// A command layer opened on the receiver board of the simulated board, with a manual
// clock (waits pass at once) and the library log collected.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api_command.h"
#include "dab_log.h"
#include "dabsim/receiver_board.h"
#include "kt/clock.h"
#include "sim/board.h"

// The library log's lines while it lives.
class DabLogLines {
public:
    DabLogLines() : log_(&DabLogLines::collect) {
        std::lock_guard<std::mutex> l(mutex());
        store().clear();
        log_.setLevel(dab_log::LOG_MAX);
    }
    dab_log& log() { return log_; }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> l(mutex());
        return store();
    }
    bool contains(const std::string& part) const {
        for (const std::string& line : lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& store() {
        static std::vector<std::string> s;
        return s;
    }
    static void collect(tString line) {
        std::lock_guard<std::mutex> l(mutex());
        store().push_back(line);
    }
    dab_log log_;
};

class ChipTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto hw = std::make_unique<cHw_Access>();
        ASSERT_TRUE(hw->openPort());
        api = std::make_unique<cApi_Command>(std::move(hw));
    }

    dabsim::Receiver& chip() { return *board.receiver; }
    cyusb::SimulatedBridge& bridge() { return *board.bridge; }
    std::vector<uint8_t> lastSent() {
        auto all = chip().commands();
        return all.empty() ? std::vector<uint8_t>() : all.back();
    }

    // Power-up, one host load and boot: the chip runs its DAB image.
    void boot() {
        _get_power_up_args__data args{0, 1, 7, 40, 19200000, 37, 24};
        ASSERT_EQ(api->power_up__command(&args), SUCCESS);
        ASSERT_EQ(api->load_init__command(), SUCCESS);
        const uint8_t image[] = {1, 2, 3, 4};
        ASSERT_EQ(api->host_load__command(sizeof image, image), SUCCESS);
        ASSERT_EQ(api->boot__command(), SUCCESS);
        ASSERT_EQ(chip().powerState(), 3);
    }

    // The ensemble on the only frequency of the list, tuned.
    void tuneTo(const dabsim::Ensemble& ensemble) {
        chip().addEnsemble(ensemble);
        uint32_t f = ensemble.frequencyKHz;
        ASSERT_EQ(api->dab_set_freq_list__command(1, &f), SUCCESS);
        ASSERT_EQ(api->dab_tune_freq__command(0, 0, 1), SUCCESS);
    }

    kt::ScopedManualClock clock;
    DabLogLines logLines;
    sim::Board simBoard;
    dabsim::ReceiverBoard board = dabsim::attachReceiverBoard(simBoard, cCySerial::kVendorId, cCySerial::kProductId);
    std::unique_ptr<cApi_Command> api;
};

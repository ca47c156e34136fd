/*
 * Builds the simulated DAB receiver from the JSON script named by OVRA_SIM_DAB. The ensemble, with
 * its services and their components, is handed to the receiver, and the data blocks go into
 * blocks_. A feeder thread then queues those blocks in script order once a service runs. The
 * destructor raises stop_ and joins the thread, and every wait in feed checks stop_ at least every
 * 50 ms, so the join does not hang on a long delay or an absent waitFor file.
 */
#include "sim_dab.h"

#include <cstdio>
#include <cstdlib>

#include "json/tJson.h"
#include "kt/tFile.h"
#include "kt/tTime.h"
#include "sim/board.h"

namespace ovra {

namespace {

// The receiver library looks for its bridge by this USB identity.
constexpr uint16_t kBridgeVendor = 0x04B4;
constexpr uint16_t kBridgeProduct = 0x0004;
constexpr int kPoll_ms = 50;
constexpr size_t kScriptLimit = 4 * 1024 * 1024;

dabsim::Component component(const tJson& json) {
    dabsim::Component c;
    c.cid = static_cast<uint16_t>(json.getInt("cid"));
    c.label = json.getString("label");
    for (int i = 0; i < json.arraySize("userApplications"); ++i) {
        tJson type;
        json.arrayItem("userApplications", i, type);
        int64_t value = 0;
        // Each userApplications item is a bare number read from the item itself; it is cut to 16
        // bits and paired with the same two fixed bytes for every type.
        type.getInt(nullptr, value);
        c.userApplications.push_back({static_cast<uint16_t>(value), {0x01, 0xAB}});
    }
    return c;
}

} // namespace

std::unique_ptr<SimulatedDab> SimulatedDab::fromEnvironment(sim::Board& board) {
    const char* path = std::getenv("OVRA_SIM_DAB");
    if (!path || !*path) return nullptr;
    tString text;
    tJson script;
    if (!text.loadFromFile(path, kScriptLimit) || !script.parse(text)) {
        std::fprintf(stderr, "ovra: OVRA_SIM_DAB script %s unreadable\n", path);
        return nullptr;
    }
    dabsim::Ensemble ensemble;
    ensemble.frequencyKHz = static_cast<uint32_t>(script.getInt("frequency"));
    ensemble.eid = static_cast<uint16_t>(script.getInt("eid"));
    ensemble.label = script.getString("label");
    for (int i = 0; i < script.arraySize("services"); ++i) {
        tJson item;
        script.arrayItem("services", i, item);
        dabsim::Service service;
        service.sid = static_cast<uint32_t>(item.getInt("sid"));
        service.label = item.getString("label");
        for (int k = 0; k < item.arraySize("components"); ++k) {
            tJson c;
            item.arrayItem("components", k, c);
            service.components.push_back(component(c));
        }
        ensemble.services.push_back(service);
    }
    std::unique_ptr<SimulatedDab> dab(new SimulatedDab());
    for (int i = 0; i < script.arraySize("blocks"); ++i) {
        tJson item;
        script.arrayItem("blocks", i, item);
        Block b;
        b.waitFor = item.getString("waitFor");
        b.delay_ms = static_cast<int>(item.getInt("delay_ms"));
        b.block.dscty = static_cast<uint8_t>(item.getInt("dscty"));
        item.getBinary("payload", b.block.payload);
        dab->blocks_.push_back(b);
    }
    dab->receiver_ = dabsim::attachReceiverBoard(board, kBridgeVendor, kBridgeProduct);
    dab->receiver_.receiver->addEnsemble(ensemble);
    // blocks_ and receiver_ are complete before the feeder starts, so feed reads them without a
    // lock. The thread holds a raw pointer, which stays valid because the destructor joins the
    // thread.
    dab->feeder_ = std::thread([d = dab.get()] { d->feed(); });
    return dab;
}

SimulatedDab::~SimulatedDab() {
    stop_.store(true);
    if (feeder_.joinable()) feeder_.join();
}

void SimulatedDab::feed() {
    while (!stop_.load() && !receiver_.receiver->runningService()) tTime::sleep(kPoll_ms);
    for (const Block& b : blocks_) {
        // Delays are waited in whole 50 ms steps rounded up: 120 ms gives three sleeps, 150 ms in
        // all, and zero or a negative delay gives none.
        for (int waited = 0; waited < b.delay_ms && !stop_.load(); waited += kPoll_ms) tTime::sleep(kPoll_ms);
        while (!b.waitFor.empty() && !stop_.load() && !tFileInfo::exists(b.waitFor.c_str())) tTime::sleep(kPoll_ms);
        // Checked after both waits, so no block is queued once destruction has begun.
        if (stop_.load()) return;
        receiver_.receiver->queueData(b.block);
    }
}

} // namespace ovra

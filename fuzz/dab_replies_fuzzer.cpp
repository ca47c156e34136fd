// libFuzzer entry: receiver replies of every shape through the command
// layer's decoders.  Byte 0 picks the command, bytes 1..2 an offset (the
// service list window), the rest is the chip's reply after its status bytes.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "api_command.h"
#include "cyusb_sim.h"
#include "sim/board.h"

namespace {

// A chip that answers every read with CTS and the bytes it was given.
class ReplyFeeder : public sim::SpiSlave {
public:
    // Sets the body returned after the fixed leading bytes of every later read. It shares state
    // with select and exchange under m_.
    void setReply(std::vector<uint8_t> body) {
        std::lock_guard<std::mutex> l(m_);
        body_ = std::move(body);
    }
    // Each new select starts a new transaction, so the first byte of the next exchange is taken as
    // the command again.
    void select(bool selected) override {
        std::lock_guard<std::mutex> l(m_);
        if (selected) {
            first_ = true;
            reading_ = false;
            pos_ = 0;
        }
    }
    void exchange(const uint8_t* tx, uint8_t* rx, size_t length) override {
        std::lock_guard<std::mutex> l(m_);
        for (size_t i = 0; i < length; ++i) {
            uint8_t in = tx ? tx[i] : 0, out = 0;
            if (first_) {
                first_ = false;
                // A transaction whose first byte is 0 counts as a read. Any other first byte makes
                // every reply byte 0 until the next select.
                reading_ = in == 0;
            } else if (reading_) {
                size_t p = pos_++;
                // Read replies: byte 0 is 0x80 and byte 3 is 0xC0, and the body starts at the
                // fifth byte. Every position past the body is 0. For body {0xAA}, six bytes read
                // give 80 00 00 C0 AA 00.
                if (p == 0) out = 0x80;
                else if (p == 3) out = 0xC0;
                else if (p >= 4 && p - 4 < body_.size()) out = body_[p - 4];
            }
            // A null rx is allowed, for transfers whose received bytes nobody keeps. The position
            // still advances.
            if (rx) rx[i] = out;
        }
    }

private:
    std::mutex m_;
    std::vector<uint8_t> body_;
    bool first_ = true, reading_ = false;
    size_t pos_ = 0;
};

struct Rig {
    sim::Board board;
    // The Rig keeps its own pointer to the feeder, so setReply reaches the same object that the
    // simulated bridge passes transfers to.
    std::shared_ptr<ReplyFeeder> feeder = std::make_shared<ReplyFeeder>();
    std::unique_ptr<cApi_Command> api;
    Rig() {
        cyusb::BridgeIdentity id;
        id.vid = cCySerial::kVendorId;
        id.pid = cCySerial::kProductId;
        board.attachUsb(std::make_shared<cyusb::SimulatedBridge>(id, feeder));
        auto hw = std::make_unique<cHw_Access>();
        if (!hw->openPort()) abort();  // every input would end at the closed port
        api = std::make_unique<cApi_Command>(std::move(hw));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = new Rig;  // lives for the whole run
    if (size < 3) return 0;
    const uint8_t which = data[0];
    // Two little-endian bytes times 4. For bytes 0x10 and 0x01 that is 0x0110 = 272, times 4 =
    // 1088.
    const uint32_t offset = uint32_t(data[1] | (data[2] << 8)) * 4;
    rig->feeder->setReply(std::vector<uint8_t>(data + 3, data + size));
    cApi_Command& api = *rig->api;
    // The value which % 10 can take ten values: 0 to 8 pick cases 0 to 8, and 9 reaches the
    // default.
    switch (which % 10) {
    case 0: {
        _dab_get_component_info__data info;
        api.getComponentInfo(1, 2, &info);
        break;
    }
    case 1: {
        _get_digital_service_list__data list{};
        // The list is realigned only after a successful read with a non-zero size, using a window
        // of 24 at the offset taken from the input.
        if (api.getDigitalServiceList(0, 0, &list, 0) == SUCCESS && list.size)
            api.realign_service_list_buffer(offset, 24, &list);
        break;
    }
    case 2: {
        _get_digital_service_data__data block;
        api.getDigitalServiceData(false, true, &block);
        break;
    }
    case 3: {
        _dab_get_service_linking_info__data link;
        if (api.dab_get_service_linking_info__command(1) == SUCCESS) api.dab_get_service_linking_info__reply(&link);
        break;
    }
    case 4: {
        _dab_get_freq_list__data list;
        if (api.dab_get_freq_list__command() == SUCCESS) api.dab_get_freq_list__reply(&list);
        break;
    }
    case 5: {
        _dab_get_freq_info__data info;
        if (api.dab_get_freq_info__command() == SUCCESS) api.dab_get_freq_info__reply(&info);
        break;
    }
    case 6: {
        dab_metrics_digital metrics{};
        api.digRadioState(false, false, false, &metrics);
        break;
    }
    case 7: {
        _dab_get_event_status__data events;
        _dab_get_ensemble_info__data ensemble;
        api.getEventStatus(false, &events, 0);
        if (api.dab_get_ensemble_info__command() == SUCCESS) api.dab_get_ensemble_info__reply(&ensemble);
        break;
    }
    case 8: {
        _dab_get_time__data time;
        _dab_get_audio_info__data audio;
        api.getTime(0, &time);
        api.getAudioInfo(&audio);
        break;
    }
    default: {
        uint8_t storage[64];
        // The cast keeps only the low 16 bits of the offset, so offsets from 65536 up to 262140
        // wrap around. For example, 65540 becomes 4.
        api.read_storage(uint16_t(offset), sizeof storage, storage);
        break;
    }
    }
    return 0;
}

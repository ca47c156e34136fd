/*
 * Implements the slave side of the station-bus frames behind the C handle tKelosLib.
 * lib_kelos_init stores the three line functions, and each register call fills one handler slot.
 * lib_kelos_poll pulls at most one frame through receive into a stack buffer and hands it to
 * lib_kelos_handleFrame. The decoder records the contact time, drops frames for other addresses
 * and checks each command's argument count. It then calls the handler if one is registered and
 * builds a payload, which answer sends behind the own address and command letter. A missing
 * handler still gets a neutral answer.
 */
#include "stationbus/lib_kelos.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

struct tKelosLib {
    tKelosSend send = nullptr;
    tKelosReceive receive = nullptr;
    tKelosGetAddress getAddress = nullptr;
    tKelosOnStateRequest onStateRequest = nullptr;
    tKelosOnShowGraphic onShowGraphic = nullptr;
    tKelosOnSetNewAddress onSetNewAddress = nullptr;
    tKelosOnGetHumidity onGetHumidity = nullptr;
    tKelosOnGetGraphicChecksum onGetChecksum = nullptr;
    tKelosOnSetDateTime onSetDateTime = nullptr;
    tKelosOnInitFileDownload onInitFileDownload = nullptr;
    tKelosOnFileDownload onFileDownload = nullptr;
    tKelosOnGetTemperatures onGetTemperatures = nullptr;
    tKelosOnBypassData onBypassData = nullptr;
    std::atomic<int64_t> lastContact{0};  // read by other threads than the poller
};

namespace {

// The humidity answered when no handler is registered.
constexpr uint8_t kNoHumidity = 200;

// Big-endian: the bytes 0x07 0xEA give 2026.
uint16_t u16At(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// Two's complement, high byte first: -32 becomes 0xFF 0xE0.
void putI16(std::vector<uint8_t>& out, int value) {
    const uint16_t v = uint16_t(int16_t(value));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Temperatures travel in tenths of a degree; what does not fit 16 bits is
// clamped rather than wrapped into a plausible wrong reading.
int tenths(double value) {
    const double t = std::round(value * 10.0);
    // The negated test also catches NaN, which compares false and so becomes -32768. For example,
    // -3.2 gives round(-32.0) = -32, and 21.5 gives 215.
    if (!(t > -32768.0)) return -32768;
    if (t > 32767.0) return 32767;
    return int(t);
}

void answer(tKelosLib* h, uint8_t address, uint8_t command, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame{address, command};
    frame.insert(frame.end(), payload.begin(), payload.end());
    // A payload too long for the 255-byte bus maximum is cut, not split.
    if (frame.size() > kKelosFrameMax) frame.resize(kKelosFrameMax);
    h->send(frame.data(), uint16_t(frame.size()));
}

} // namespace

tKelosLib* lib_kelos_init(tKelosSend send, tKelosReceive receive, tKelosGetAddress getAddress,
                          const char* /*applicationVersion*/) {
    // All three line functions are required, since poll and handleFrame call them unchecked.
    if (!send || !receive || !getAddress) return nullptr;
    tKelosLib* h = new (std::nothrow) tKelosLib;  // C interface: lib_kelos_exit deletes it
    if (!h) return nullptr;
    h->send = send;
    h->receive = receive;
    h->getAddress = getAddress;
    return h;
}

void lib_kelos_exit(tKelosLib* handle) { delete handle; }

// A null handle is ignored. A null handler clears the slot, so the dispatch falls back to the
// neutral answer.
void lib_kelos_registerOnStateRequest(tKelosLib* h, tKelosOnStateRequest f) { if (h) h->onStateRequest = f; }
void lib_kelos_registerOnShowGrphic(tKelosLib* h, tKelosOnShowGraphic f) { if (h) h->onShowGraphic = f; }
void lib_kelos_registerOnSetNewKelosAddress(tKelosLib* h, tKelosOnSetNewAddress f) { if (h) h->onSetNewAddress = f; }
void lib_kelos_registerOnGetHumidity(tKelosLib* h, tKelosOnGetHumidity f) { if (h) h->onGetHumidity = f; }
void lib_kelos_registerOnGetGraphicChecksum(tKelosLib* h, tKelosOnGetGraphicChecksum f) { if (h) h->onGetChecksum = f; }
void lib_kelos_registerOnSetDateTime(tKelosLib* h, tKelosOnSetDateTime f) { if (h) h->onSetDateTime = f; }
void lib_kelos_registerOnInitFileDownload(tKelosLib* h, tKelosOnInitFileDownload f) { if (h) h->onInitFileDownload = f; }
void lib_kelos_registerOnFileDownload(tKelosLib* h, tKelosOnFileDownload f) { if (h) h->onFileDownload = f; }
void lib_kelos_registerOnGetTemeratures(tKelosLib* h, tKelosOnGetTemperatures f) { if (h) h->onGetTemperatures = f; }
void lib_kelos_registerOnBypassKelosData(tKelosLib* h, tKelosOnBypassData f) { if (h) h->onBypassData = f; }

void lib_kelos_poll(tKelosLib* handle, int64_t now) {
    if (!handle) return;
    uint8_t frame[kKelosFrameMax];
    // A length of 0 means nothing arrived. The uint8_t length cannot exceed the 255-byte buffer.
    const uint8_t length = handle->receive(frame);
    if (length > 0) lib_kelos_handleFrame(handle, frame, length, now);
}

int64_t lib_kelos_lastContact(const tKelosLib* handle) { return handle ? handle->lastContact.load() : 0; }

void lib_kelos_handleFrame(tKelosLib* h, const uint8_t* frame, unsigned length, int64_t now) {
    // A frame needs at least an address and a command letter. The contact time is stored before
    // the address test, so frames for other slaves count as the master speaking; frames that are
    // too short or too long do not.
    if (!h || !frame || length < 2 || length > kKelosFrameMax) return;
    h->lastContact.store(now);
    const uint8_t own = h->getAddress();
    if (frame[0] != own) return;
    const uint8_t command = frame[1];
    const uint8_t* args = frame + 2;
    const unsigned n = length - 2;
    std::vector<uint8_t> reply;
    switch (command) {
    case 'Q':
        if (h->onStateRequest) h->onStateRequest();
        break;
    case 'G':
        // Each command returns unanswered when its fixed arguments are incomplete.
        if (n < 2) return;
        if (h->onShowGraphic) h->onShowGraphic(u16At(args));
        break;
    case 'A':
        if (n < 1) return;
        if (h->onSetNewAddress) h->onSetNewAddress(args[0]);
        break;
    case 'H':
        reply.push_back(h->onGetHumidity ? h->onGetHumidity() : kNoHumidity);
        break;
    case 'C': {
        // The arguments are a graphic number (u16) and the wanted text length. The length is
        // capped at 253 so that address, letter and text fit one frame. A handler reporting more
        // than it was asked for is clamped.
        if (n < 3) return;
        char text[kKelosFrameMax] = {};
        const uint16_t wanted = std::min<uint16_t>(args[2], kKelosFrameMax - 2);
        uint16_t copied = h->onGetChecksum ? h->onGetChecksum(text, wanted, u16At(args)) : 0;
        if (copied > wanted) copied = wanted;
        reply.assign(text, text + copied);
        break;
    }
    case 'D': {
        // Year (u16), month, day, hour, minute, second. The handler's result byte is the answer,
        // or 0 without a handler.
        if (n < 7) return;
        const uint8_t result = h->onSetDateTime
                                   ? h->onSetDateTime(u16At(args), args[2], args[3], args[4], args[5], args[6], "kelos")
                                   : 0;
        reply.push_back(result);
        break;
    }
    case 'I': {
        // A number (u16) followed by at least one name byte. The name is at most 251 bytes, so the
        // zeroed 255-byte buffer always keeps a terminator.
        if (n < 3) return;
        char name[kKelosFrameMax] = {};
        std::memcpy(name, args + 2, n - 2);
        // A name with a zero byte inside is not the name the master sent.
        const bool whole = std::strlen(name) == n - 2;
        reply.push_back(whole && h->onInitFileDownload && h->onInitFileDownload(name, u16At(args)) ? 1 : 0);
        break;
    }
    case 'B': {
        // Number (u16), block (u16), last flag, then content, which may be empty. For example, 0 3
        // 0 9 1 'x' 'y' gives number 3, block 9, last true and content "xy".
        if (n < 5) return;
        const bool ok = h->onFileDownload &&
                        h->onFileDownload(args + 5, uint16_t(n - 5), u16At(args), args[4] != 0, u16At(args + 2));
        reply.push_back(ok ? 1 : 0);
        break;
    }
    case 'T': {
        // Without a handler all readings stay 0. Display temperatures are sent in tenths; the case
        // temperature is sent as given.
        double d1 = 0, d2 = 0;
        short caseTemperature = 0;
        if (h->onGetTemperatures) h->onGetTemperatures(&d1, &d2, &caseTemperature);
        putI16(reply, tenths(d1));
        putI16(reply, tenths(d2));
        putI16(reply, caseTemperature);
        break;
    }
    case 'X':
        // All argument bytes go to the handler. Bypassed data and unknown letters get no answer.
        if (h->onBypassData) h->onBypassData(args, uint16_t(n));
        return;
    default:
        return;
    }
    answer(h, own, command, reply);
}

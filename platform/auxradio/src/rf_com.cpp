/*
 * Implements the C library that drives the radio module over a serial line. All state lives in one
 * Library object, and each entry point locks its mutex for its whole run. Each module call becomes
 * one or more exchange() round trips: a numbered request is framed and sent, then the library
 * waits up to 300 ms for the answer carrying the same sequence number. rf_com_init must open the
 * line first; without it exchange returns -10. Threads started for interface callbacks are joined
 * by the next init or by exit.
 */
#include "auxradio/rf_com.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auxradio/hdlc.h"
#include "auxradio/wire.h"
#include "kt/tSerial.h"
#include "kt/tTime.h"

namespace {

using auxradio::Bytes;
using auxradio::Command;

constexpr int kSerialSetting = 5;           // 115200 baud
// Both the send and the wait for an answer use this limit.
constexpr int kAnswerTimeoutMs = 300;
// 4 MiB; a larger image is refused before anything is sent.
constexpr size_t kMaxFirmwareBytes = 4u << 20;

// Shared state of the library; every entry point locks m before touching the rest.
struct Library {
    std::mutex m;
    std::unique_ptr<tSerial> serial;
    auxradio::FrameDecoder decoder;
    uint64_t framesBefore = 0;  // decoder counts at init, so the rate is per link
    uint64_t badBefore = 0;
    // Wraps from 255 to 0; only this byte tells answers to different requests apart.
    uint8_t sequence = 0;
    rf_com_log_fn log = nullptr;
    rf_com_interface_cb interfaceCb = nullptr;
    // Threads running interface callbacks, joined by the next init or by exit.
    std::vector<std::thread> callbacks;
    std::string appVersion;
    std::string btlVersion;
};

// Function-local static, so the object is built on first use.
Library& lib() {
    static Library l;
    return l;
}

void logLine(Library& l, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Does nothing until a log function is registered; vsnprintf cuts lines longer than 255
// characters.
void logLine(Library& l, const char* fmt, ...) {
    if (!l.log) return;
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    l.log(text);
}

// Appends the low n bytes of v, least significant first: n 2 with 0x1234 gives 0x34, 0x12.
void putLe(Bytes& out, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One request and its answer; the answer's data goes to data.  The result
// byte, or -3 without an answer.
int exchange(Library& l, Command cmd, const Bytes& args, Bytes* data) {
    // Returns -10 when no line is open, and -9 when the whole frame cannot be sent or the read
    // reports an error.
    if (!l.serial || !l.serial->isOpen()) return -10;
    // Incremented before use, so the first request after start carries 1.
    const uint8_t seq = ++l.sequence;
    // Sized once and then filled: appending to a two-byte list made GCC's
    // optimiser see a copy past its end.
    Bytes body(2 + args.size());
    body[0] = seq;
    body[1] = uint8_t(cmd);
    std::copy(args.begin(), args.end(), body.begin() + 2);
    const Bytes frame = auxradio::encodeFrame(body);
    if (l.serial->send(frame.data(), int(frame.size()), kAnswerTimeoutMs) != int(frame.size())) return -9;
    // The deadline starts after the send, and each recv waits only for the time left, so the whole
    // wait stays within 300 ms however many reads it takes.
    const int64_t deadline = tTime::sysTime_ms() + kAnswerTimeoutMs;
    uint8_t buffer[512];
    for (;;) {
        const int64_t left = deadline - tTime::sysTime_ms();
        if (left <= 0) return -3;
        // A read of zero bytes just loops back to the deadline check.
        const int n = l.serial->recv(buffer, sizeof buffer, int(left));
        if (n < 0) return -9;
        // One read may complete several frames; all but the matching answer are discarded.
        for (Bytes& answer : l.decoder.feed(buffer, size_t(n))) {
            // Answers to earlier requests that timed out are stale.
            if (answer.size() < 2 || answer[0] != seq) continue;
            if (data) data->assign(answer.begin() + 2, answer.end());
            // The result byte is read as int8_t, so 0xFE comes back as -2.
            return int8_t(answer[1]);
        }
    }
}

// Blocks until every callback thread started since the last join has returned.
void joinCallbacks(Library& l) {
    for (std::thread& t : l.callbacks) t.join();
    l.callbacks.clear();
}

// Most significant byte first: 0xC0A80A01 gives 192.168.10.1.
std::string ipText(uint32_t ip) {
    char t[16];
    std::snprintf(t, sizeof t, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
    return t;
}

} // namespace

extern "C" {

void rf_com_registerLog(rf_com_log_fn fn) {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    l.log = fn;
}

// Replaces any previous line after joining its callback threads. The decoder keeps its counts
// across links, so the error-rate base is taken here. master and tunnelPort only appear in the
// log. Returns -1 for a null or unopenable device, 1 otherwise.
int rf_com_init(const char* device, bool master, rf_com_interface_cb interfaceCb, int tunnelPort) {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    joinCallbacks(l);
    l.serial = std::make_unique<tSerial>();
    if (!device || !l.serial->init(device, kSerialSetting)) {
        logLine(l, "cannot open %s", device ? device : "(none)");
        l.serial.reset();
        return -1;
    }
    l.interfaceCb = interfaceCb;
    l.framesBefore = l.decoder.goodFrames() + l.decoder.badFrames();
    l.badBefore = l.decoder.badFrames();
    logLine(l, "link on %s (%s, tunnel port %d)", device, master ? "master" : "slave", tunnelPort);
    return 1;
}

void rf_com_exit() {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    // Joined before the line goes, so no callback of this link still runs once exit returns.
    joinCallbacks(l);
    l.serial.reset();
    l.interfaceCb = nullptr;
}

int rf_com_initialied() {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    return l.serial && l.serial->isOpen() ? 1 : 0;
}

int rf_com_app_is_running() {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    return exchange(l, Command::AppRunning, {}, nullptr);
}

int rf_com_start_application() {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    return exchange(l, Command::StartApp, {}, nullptr);
}

// Stores the text in the Library field named by the member pointer, and the returned pointer
// refers to that field until the next successful fetch of the same version. Any result other than
// 1 gives null and keeps the old text.
static const char* versionText(Command cmd, std::string Library::*field) {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    Bytes data;
    if (exchange(l, cmd, {}, &data) != 1) return nullptr;
    l.*field = std::string(data.begin(), data.end());
    return (l.*field).c_str();
}

const char* rf_com_get_app_version() { return versionText(Command::AppVersion, &Library::appVersion); }
const char* rf_com_get_btl_version() { return versionText(Command::BtlVersion, &Library::btlVersion); }

int rf_com_restart_module() {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    return exchange(l, Command::Restart, {}, nullptr);
}

int rf_com_set_param(int id, const void* data, int size) {
    // id and size must each fit 0..255. Size 0 may come with null data and sends only the id.
    if (id < 0 || id > 255 || size < 0 || size > 255 || (size > 0 && !data)) return -10;
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    Bytes args{uint8_t(id)};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    args.insert(args.end(), p, p + size);
    return exchange(l, Command::SetParam, args, nullptr);
}

int rf_com_get_param(int id, void* buffer, int size) {
    // size travels as the u16 wanted size, so it must be 1..65535.
    if (id < 0 || id > 255 || size <= 0 || size > 0xFFFF || !buffer) return -10;
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    Bytes args{uint8_t(id)};
    putLe(args, uint64_t(size), 2);
    Bytes data;
    const int r = exchange(l, Command::GetParam, args, &data);
    if (r != 1) return r;
    // A success without data returns 0.
    if (data.empty()) return 0;
    // At most size bytes are copied, but the count returned is what the module sent, which may
    // differ from size; it is 15 when the answer is one byte short of 16.
    std::memcpy(buffer, data.data(), std::min(data.size(), size_t(size)));
    return int(data.size());
}

int rf_com_get_if_state(uint64_t address) {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    Bytes args;
    putLe(args, address, 8);
    return exchange(l, Command::IfState, args, nullptr);
}

int rf_com_new_if(uint64_t address, uint32_t localIp, uint32_t remoteIp) {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    Bytes args;
    putLe(args, address, 8);
    putLe(args, localIp, 4);
    putLe(args, remoteIp, 4);
    const int r = exchange(l, Command::NewIf, args, nullptr);
    // Only on success and with a registered callback.
    if (r == 1 && l.interfaceCb) {
        // The tunnel comes up on the library's side; its owner hears of it
        // from there, not from the caller's thread.
        const std::string name = "rf" + std::to_string(l.callbacks.size());
        rf_com_interface_cb cb = l.interfaceCb;
        l.callbacks.emplace_back([cb, address, name, localIp, remoteIp]() {
            // The callback gets a pointer to this thread's own copy of the address.
            uint64_t a = address;
            cb(&a, name.c_str(), localIp, remoteIp);
        });
        logLine(l, "interface %s up (%s)", name.c_str(), ipText(localIp).c_str());
    }
    return r;
}

int rf_com_delete_if(uint64_t address) {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    Bytes args;
    putLe(args, address, 8);
    return exchange(l, Command::DeleteIf, args, nullptr);
}

int rf_com_write_fw(const char* path) {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    // A null path becomes an empty name, which fails to open and returns 0 like a missing file.
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in) {
        logLine(l, "firmware file %s cannot be read", path ? path : "(none)");
        return 0;
    }
    const Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty image or one over 4 MiB returns 0 without any request.
    if (image.empty() || image.size() > kMaxFirmwareBytes) return 0;
    Bytes begin;
    putLe(begin, image.size(), 4);
    int r = exchange(l, Command::FirmwareBegin, begin, nullptr);
    // Stops at the first chunk not answered 1 and returns that result. A 1000-byte image goes out
    // as 256, 256, 256 and 232 bytes.
    for (size_t at = 0; r == 1 && at < image.size(); at += auxradio::kFirmwareChunk) {
        const size_t n = std::min<size_t>(auxradio::kFirmwareChunk, image.size() - at);
        r = exchange(l, Command::FirmwareData, Bytes(image.begin() + long(at), image.begin() + long(at + n)), nullptr);
    }
    // The end is requested only after every chunk succeeded, and its answer is the result.
    return r == 1 ? exchange(l, Command::FirmwareEnd, {}, nullptr) : r;
}

int rf_com_set_app_valid() {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    return exchange(l, Command::SetAppValid, {}, nullptr);
}

int rf_com_check_I2C_device(uint8_t address) {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    return exchange(l, Command::CheckI2c, {address}, nullptr);
}

double rf_com_hdlcErrorRate() {
    Library& l = lib();
    std::lock_guard<std::mutex> g(l.m);
    // Counts only frames since init: one bad frame among two gives 0.5, and no frames give 0.
    const uint64_t frames = l.decoder.goodFrames() + l.decoder.badFrames() - l.framesBefore;
    return frames ? double(l.decoder.badFrames() - l.badBefore) / double(frames) : 0.0;
}

} // extern "C"

#pragma once
// The library's command and reply buffers, shared by every chip operation;
// all chip traffic comes from one thread at a time (the radio lock).  Replies
// are decoded out of reply_buffer; labels, lists and payloads handed out
// point into it and stay valid until the next reply is read.  Fields on the
// wire are little-endian whatever the host.
#include <cstddef>
#include <cstdint>

constexpr size_t kCmdBufferSize = 4096;
constexpr size_t kReplyBufferSize = 32796;

extern uint8_t cmd_arg[kCmdBufferSize];
extern uint8_t reply_buffer[kReplyBufferSize];

inline uint16_t replyU16(size_t at) { return uint16_t(reply_buffer[at] | (reply_buffer[at + 1] << 8)); }
inline int16_t replyS16(size_t at) { return int16_t(replyU16(at)); }
inline uint32_t replyU32(size_t at) {
    return uint32_t(reply_buffer[at]) | (uint32_t(reply_buffer[at + 1]) << 8) | (uint32_t(reply_buffer[at + 2]) << 16) |
           (uint32_t(reply_buffer[at + 3]) << 24);
}
inline void cmdU16(size_t at, uint16_t v) {
    cmd_arg[at] = uint8_t(v);
    cmd_arg[at + 1] = uint8_t(v >> 8);
}
inline void cmdU32(size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) cmd_arg[at + i] = uint8_t(v >> (8 * i));
}
// A little-endian u32 anywhere (lists handed out as byte pointers).
inline uint32_t le32At(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

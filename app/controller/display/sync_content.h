#pragma once
// What a synchronisation drain takes from a peer's message: the content
// of one port, only when it fills that port's framebuffer exactly.
#include <cstddef>
#include <cstdint>
#include <vector>

class tJson;

namespace ovra {

// The member name of a port's content: "fb" and the port number.
const char* syncPortMember(unsigned port);

// Whether the message is a synchronisation request.
bool isSyncRequest(const tJson& message);

// The content of port, byteCount bytes long, into out; false (out
// cleared) when the message has none or content of another length.
bool syncPortContent(const tJson& message, unsigned port, size_t byteCount, std::vector<uint8_t>& out);

} // namespace ovra

#pragma once
// A loopback TCP port a test can name to a program it starts later.
//
// A port the kernel picks for bind(0) comes from the ephemeral range, where
// it also picks the source ports of outgoing connections: on a busy machine
// one of those takes the port before the program listens on it.  The port
// returned here lies below that range, is picked at random (tests run side
// by side) and could be bound just now.  0 when none was found.
#include <cstdint>

namespace testsupport {

uint16_t freePort();

} // namespace testsupport

#pragma once
// The armhf test run executes the suite under qemu-user on a 64-bit host
// (scripts/test-armhf.sh sets OVRA_QEMU_USER).  Two host facilities do not
// pass the emulator: serial speeds above 460800 baud (read back as 0), and
// directory reads by 32-bit libraries built without large-file support
// (readdir fails with EOVERFLOW on the host's 64-bit directory offsets), so
// eSpeak NG finds none of its voices there.  Tests that need either skip
// under the emulator; the native runs keep them.
#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

inline bool underQemuUser() { return std::getenv("OVRA_QEMU_USER") != nullptr; }

} // namespace testsupport

#define OVRA_SKIP_UNDER_QEMU_USER(why)                                  \
    do {                                                                \
        if (::testsupport::underQemuUser()) GTEST_SKIP() << (why);      \
    } while (0)

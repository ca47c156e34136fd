// libFuzzer entry: one message of the device program's command queue, as
// another program on the device may send it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "msg_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const ovra::tQueueCommand command = ovra::parseQueueCommand(bytes);
    // What is taken is short text: never more than was sent.
    if (command.text.size() > size) __builtin_trap();
    return 0;
}

// libFuzzer entry: one binary message of the central server, answered by
// the protocol handler.
#include <cstddef>
#include <cstdint>

#include "fake_controller.h"
#include "server/pk_protocolSlave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeController fake;
    fake.workDir = "/nonexistent-ovra-fuzz/";  // nothing of the machine is listed
    pk_protocolSlave slave(nullptr, &fake.methods);
    tBlob message(data, size);
    slave.protHandler(1, &message);
    return 0;
}

// libFuzzer entry: the access point's settings file through its reader, a
// new SSID and the writer.
#include <cstddef>
#include <cstdint>

#include "kt/log.h"
#include "memfd_input.h"
#include "tHostApDConf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kt::setLogSink([](const char*) {});
    tHostApDConf ap(memfdInput(data, size));
    ap.getSsid();
    ap.setSsid("sign");
    ap.content();
    return 0;
}

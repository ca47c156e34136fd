// libFuzzer entry: the interfaces file through the model's reader, a change
// of the kind the network page makes, and the writer.
#include <cstddef>
#include <cstdint>

#include "kt/log.h"
#include "memfd_input.h"
#include "pk_networkConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kt::setLogSink([](const char*) {});
    pk_networkConfig cfg(memfdInput(data, size));
    cfg.content();
    if (tNetworkInterface* wlan = cfg.getInterface("wlan0", true)) {
        wlan->setMethodByName("accesspoint");
        wlan->setHotplug("");
        wlan->clearPostUp();
    }
    cfg.content();
    return 0;
}

// libFuzzer entry: a commissioning commit's query as a browser (or anyone
// with a session) may send it.  What is read holds only names inside their
// directories and a power supply type the board knows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kt/safe_name.h"
#include "startup_form.h"

namespace {

bool insideOrEmpty(const tString& path, const char* directory) {
    if (path.empty()) return true;
    return path.startsWith(directory) && kt::isSafeBaseName(path.substr(tString(directory).size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string query(reinterpret_cast<const char*>(data), size);
    startupform::tValues v;
    startupform::parse(query.c_str(), &v);
    if (!insideOrEmpty(v.identity.testIface, "/dev/") || !insideOrEmpty(v.identity.lcdSpiDevice, "/dev/") ||
        !insideOrEmpty(v.identity.mobileConfigFile, "/etc/"))
        __builtin_trap();
    for (const startupform::tPortValues& p : v.port)
        if ((!p.waveform.empty() && !kt::isSafeBaseName(p.waveform)) ||
            (!p.wtwfWaveform.empty() && !kt::isSafeBaseName(p.wtwfWaveform)))
            __builtin_trap();
    if (v.powerSupplyType < 0 || v.powerSupplyType > 2) __builtin_trap();
    return 0;
}

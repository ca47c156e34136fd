// libFuzzer entry: cfg.xml through pk_config::read, then written back by
// saveConfig_ and read again, so whatever the reader accepted the writer
// must handle.  One private directory per process holds the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "kt/tFile.h"

namespace {
void quiet(const char*, va_list) {}

// Removed with everything in it when the process ends.
struct tWorkDir {
    std::string path;
    tWorkDir() {
        char pattern[] = "/tmp/ovra-cfg-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? std::string(made) + "/" : std::string();
    }
    ~tWorkDir() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

const std::string& workDir() {
    static const tWorkDir dir;
    return dir.path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dfi_ovra_log_init(&quiet);
    if (workDir().empty()) return 0;
    const std::string path = workDir() + "cfg.xml";
    if (!tFile::writeFileAtomic(path.c_str(), data, size)) return 0;
    pk_config cfg(path);
    cfg.setAnalogInputRoot(workDir() + "no-sys/");
    if (cfg.read(workDir(), nullptr) && cfg.saveConfig_()) {
        pk_config again(path);
        again.setAnalogInputRoot(workDir() + "no-sys/");
        again.read(workDir(), nullptr);
    }
    return 0;
}

// libFuzzer entry: the rendering engine's output file and its date-time
// texts.
#include <cstddef>
#include <cstdint>

#include "scheduler/render_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tString text(reinterpret_cast<const char*>(data), size);
    ovra::parseRenderOutput(text, [](const tString& name) { return name.endsWith(".png"); });
    ovra::parseDateTimeStr(text);
    return 0;
}

// libFuzzer entry: a frame layout body of "/ajaxFrames" through its reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "json/tJson.h"
#include "webconfig/pk_wjx_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tJson request;
    if (!request.parse(reinterpret_cast<const char*>(data), size)) return 0;
    std::vector<tFrame> frames;
    pk_wjx_frames::parseLayout(request, &frames);
    return 0;
}

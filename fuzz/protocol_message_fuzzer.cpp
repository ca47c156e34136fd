// libFuzzer entry: bytes as one message through pk_message::getMessage; a
// message that reads must write again and survive its JSON form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "json/tJson.h"
#include "protocol/pk_messages.h"

static void quiet(const char*, va_list) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pk_message::setLogHook(&quiet);
    tBlob blob(data, size);
    std::unique_ptr<pk_message> m(pk_message::getMessage(&blob));
    if (!m) return 0;
    pk_serializer again;
    if (!m->serializeMsg(&again)) std::abort();
    std::unique_ptr<pk_message> reread(pk_message::getMessage(&again));
    if (!reread) std::abort();
    tJson json;
    m->serializeToJson(&json);
    reread->serializeFromJson(&json);
    return 0;
}

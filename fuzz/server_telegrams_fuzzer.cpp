// libFuzzer entry: bytes on the server's JSON link, cut into telegrams and
// answered by the protocol handler as from either source; the same objects
// as tasks of a generic message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fake_controller.h"
#include "json/tJson.h"
#include "protocol/pk_messageSimple.h"
#include "server/pk_protocolSlave.h"
#include "server/telegram_cutter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeController fake;
    fake.workDir = "/nonexistent-ovra-fuzz/";  // nothing of the machine is listed
    pk_protocolSlave slave(nullptr, &fake.methods);
    tTelegramCutter cutter(4096);
    const char* text = reinterpret_cast<const char*>(data);
    const size_t half = size / 2;
    auto answer = [&](std::string&& telegram) {
        tJson request;
        if (!request.parse(telegram)) return;
        for (teTlgSource_ source : {TLG_SRC_CENTRAL_SERVER, TLG_SRC_CUSTOMER_INTERFACE}) {
            tJson copy = request, response;
            slave.handleJsonTelegram(copy, response, source, nullptr);
        }
        pk_messageGenericReq task(4);
        task.set("json", telegram);
        pk_serializer bytes;
        if (!task.serializeMsg(&bytes)) return;
        tBlob blob(bytes.getBuf(), bytes.size());
        slave.protHandler(1, &blob);
    };
    cutter.feed(text, half, answer, [](size_t) {});
    cutter.feed(text + half, size - half, answer, [](size_t) {});
    return 0;
}

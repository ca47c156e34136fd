// libFuzzer entry: bytes from the customer system, cut into objects by the
// stream splitter in two pieces and answered as requests; keep-alive
// answers go to a running keep-alive.
#include <cstddef>
#include <cstdint>

#include "jsonstream/tJsonStream.h"
#include "pcdi/pcdi_keep_alive.h"
#include "pcdi/pcdi_requests.h"
#include "pcdi_fake_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakePcdiController fake;
    fake.workFiles["info2.png"] = "PNG";
    fake.calls.log = nullptr;
    tKeepAlive keepAlive(nullptr);
    keepAlive.changeState(tKeepAlive::KA_START);
    tPcdiRequests::Link link;
    link.keepAliveAnswer = [&](const tJson& answer) {
        keepAlive.answer(answer);
        keepAlive.pass(false);
    };
    tPcdiRequests requests(&fake.table, fake.calls, link);
    tJsonStream stream(nullptr, 1u << 20);
    auto answer = [&](tJson request) {
        tJson response;
        int code = 0;
        requests.handle(request, fake.pcdi, response, code);
        response.getJson(false);
    };
    const char* text = reinterpret_cast<const char*>(data);
    const size_t half = size / 2;
    stream.appendAndHandle(text, half, answer);
    stream.appendAndHandle(text + half, size - half, answer);
    return 0;
}

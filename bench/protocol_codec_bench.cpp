// Encode plus decode of a state reply and of an image message carrying a
// 2048-byte file, each beside cJSON writing and parsing the same fields in
// the same run (messages per second; the target is at least cJSON's rate),
// and a 1 MB "sendFile" task through frames, fragments and reassembly
// between two transports in memory.
#include <benchmark/benchmark.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "json/tJson.h"
#include "kt/sha1.h"
#include "protocol/pk_messages.h"
#include "protocol/pk_protocol.h"

namespace {

// Both the state reply and its cJSON counterpart carry these same eight ids, so the two sides
// encode equal content.
const std::vector<uint64_t> kImageIds = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008};

// Fills the reply with the values that BM_StateReply_cJSON writes field by field, so the protocol
// and cJSON rates are taken on the same data.
void fillState(pk_messageStateRsp& m) {
    m.set(0x12345678, "image_id1001.png", "0123456789abcdef0123456789abcdef01234567",
          "89abcdef0123456789abcdef0123456789abcdef", 86400u * 400, 12345, "2.39.0.1933 - REL 94", "", 17, "",
          "Hauptbahnhof Steig 3", "cus", kImageIds);
    // The cJSON side mirrors this as ranType 4 and mobileEnabled true.
    m.setMobileState(4, true);
}

// Byte i is the low eight bits of i * 37; for example, i = 7 gives 259, stored as 3. Because 37 is
// odd, every run of 256 bytes holds each byte value once.
std::vector<uint8_t> imageContent() {
    std::vector<uint8_t> c(2048);
    for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint8_t>(i * 37);
    return c;
}

// The message is filled once, outside the loop. Each iteration encodes it into a fresh serializer
// and decodes it back, and the unique_ptr frees the decoded message, so one item is one encode
// plus one decode.
void BM_StateReply_Protocol(benchmark::State& state) {
    pk_messageStateRsp m(4);
    fillState(m);
    for (auto _ : state) {
        pk_serializer s;
        m.serializeMsg(&s);
        std::unique_ptr<pk_message> back(pk_message::getMessage(&s));
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations());
}

// The object is rebuilt every iteration, so cJSON's tree building counts as part of writing, just
// as serializeMsg does on the protocol side.
void BM_StateReply_cJSON(benchmark::State& state) {
    for (auto _ : state) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddNumberToObject(o, "deviceSerial", 0x12345678);
        cJSON_AddStringToObject(o, "currentImage", "image_id1001.png");
        cJSON_AddStringToObject(o, "configChecksum", "0123456789abcdef0123456789abcdef01234567");
        cJSON_AddStringToObject(o, "schedulesChecksum", "89abcdef0123456789abcdef0123456789abcdef");
        cJSON_AddNumberToObject(o, "operatingTime", 86400.0 * 400);
        cJSON_AddNumberToObject(o, "imageUpdateCount", 12345);
        cJSON_AddStringToObject(o, "appVersion", "2.39.0.1933 - REL 94");
        cJSON_AddStringToObject(o, "systemVersion", "");
        cJSON_AddNumberToObject(o, "eventCount", 17);
        cJSON_AddStringToObject(o, "statusText", "");
        cJSON_AddStringToObject(o, "deviceName", "Hauptbahnhof Steig 3");
        cJSON_AddStringToObject(o, "customerCode", "cus");
        cJSON* ids = cJSON_AddArrayToObject(o, "imageIds");
        for (uint64_t id : kImageIds) cJSON_AddItemToArray(ids, cJSON_CreateNumber(static_cast<double>(id)));
        cJSON_AddNumberToObject(o, "ranType", 4);
        cJSON_AddBoolToObject(o, "mobileEnabled", 1);
        char* text = cJSON_PrintUnformatted(o);
        cJSON_Delete(o);
        cJSON* back = cJSON_Parse(text);
        cJSON_free(text);
        size_t read = 0;
        // Counting the parsed top-level members uses the parse result. A failed parse leaves back
        // null and the count at zero.
        for (cJSON* item = back ? back->child : nullptr; item; item = item->next) ++read;
        benchmark::DoNotOptimize(read);
        cJSON_Delete(back);
    }
    state.SetItemsProcessed(state.iterations());
}

// The message and its file are made anew each round, matching the cJSON side, which builds its
// object each round.
void BM_Image2048_Protocol(benchmark::State& state) {
    const std::vector<uint8_t> content = imageContent();
    for (auto _ : state) {
        pk_messageImage m(4);
        m.addFile(7, "image_id7.png", "image/png", tBlob(content.data(), content.size()));
        pk_serializer s;
        m.serializeMsg(&s);
        std::unique_ptr<pk_message> back(pk_message::getMessage(&s));
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations());
    // Only the file's 2048 bytes count, not message framing, so both image benchmarks report byte
    // rates on the same basis.
    state.SetBytesProcessed(state.iterations() * int64_t(content.size()));
}

// A JSON string cannot hold raw bytes, so the content is base64-encoded before printing and
// decoded after parsing. The null checks leave decoded empty when any step of the parse fails.
void BM_Image2048_cJSON(benchmark::State& state) {
    const std::vector<uint8_t> content = imageContent();
    for (auto _ : state) {
        cJSON* o = cJSON_CreateObject();
        cJSON* files = cJSON_AddArrayToObject(o, "files");
        cJSON* f = cJSON_CreateObject();
        cJSON_AddNumberToObject(f, "id", 7);
        cJSON_AddStringToObject(f, "name", "image_id7.png");
        cJSON_AddStringToObject(f, "mimeType", "image/png");
        cJSON_AddStringToObject(f, "content", kt::base64Encode(content.data(), content.size()).c_str());
        cJSON_AddItemToArray(files, f);
        char* text = cJSON_PrintUnformatted(o);
        cJSON_Delete(o);
        cJSON* back = cJSON_Parse(text);
        cJSON_free(text);
        std::vector<uint8_t> decoded;
        cJSON* file = back ? cJSON_GetArrayItem(cJSON_GetObjectItem(back, "files"), 0) : nullptr;
        cJSON* c = file ? cJSON_GetObjectItem(file, "content") : nullptr;
        if (cJSON_IsString(c)) kt::base64Decode(c->valuestring, decoded);
        benchmark::DoNotOptimize(decoded);
        cJSON_Delete(back);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(content.size()));
}

// Byte queues between two transports.
struct End {
    // Each End writes to the queue the other End reads. send appends all n bytes and reports n as
    // sent. receive hands over at most max bytes and returns zero when its queue is empty.
    std::deque<uint8_t>* in;
    std::deque<uint8_t>* out;
    static int send(void* s, void*, const uint8_t* d, int n, int*) {
        static_cast<End*>(s)->out->insert(static_cast<End*>(s)->out->end(), d, d + n);
        return n;
    }
    static int receive(void* s, void*, uint8_t* b, int max, int*) {
        End* e = static_cast<End*>(s);
        size_t n = std::min(static_cast<size_t>(max), e->in->size());
        std::copy(e->in->begin(), e->in->begin() + static_cast<std::ptrdiff_t>(n), b);
        e->in->erase(e->in->begin(), e->in->begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<int>(n);
    }
};

// The payload cap of 2048 bytes makes the request travel as many fragments that the device side
// must reassemble.
void BM_SendFile1MB_Transport(benchmark::State& state) {
    pk_protocol::setMaxPayloadSize(2048);
    std::vector<uint8_t> file(1 << 20);
    // i * 131 repeats every 256 bytes. Adding i >> 12 shifts that pattern every 4096 bytes, so the
    // blocks differ.
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
    tJson task;
    task.set("action", "handleTask");
    task.set("task", "addFile");
    task.set("stage", "sendFile");
    task.set("filename", "big.png");
    task.setBinary("content", file.data(), file.size());
    pk_messageGenericReq req(4);
    req.set("json", task.getJson(false));
    pk_serializer bytes;
    // The request is serialized once, and every iteration enqueues these same bytes.
    req.serializeMsg(&bytes);

    std::deque<uint8_t> aToB, bToA;
    // aToB carries server-to-device bytes and bToA carries device-to-server bytes.
    End server{&bToA, &aToB}, device{&aToB, &bToA};
    size_t delivered = 0;
    pk_protocol serverSide(pk_protocol::kAddressServer, nullptr, nullptr, 10, nullptr, nullptr, nullptr);
    pk_protocol deviceSide(
        7, [](uint32_t, tBlob* m, void* ctx) {
            std::unique_ptr<pk_message> got(pk_message::getMessage(m));
            if (got) ++*static_cast<size_t*>(ctx);
            const uint8_t ok[] = {0, pk_message::TYPE_GENERIC_RSP, 4};
            m->setBlob(ok, sizeof ok);
        },
        &delivered, 10, nullptr, nullptr, nullptr);
    // The first server poll sends what was enqueued. The device is then polled until every byte
    // sent to it has been taken, and a last server poll reads the device's reply.
    for (auto _ : state) {
        // Address 7 matches the address given to deviceSide.
        serverSide.enqueue_TS(bytes, 7, nullptr, 60, nullptr);
        serverSide.poll(&server, nullptr, &End::send, &End::receive);
        while (!aToB.empty()) deviceSide.poll(&device, nullptr, &End::send, &End::receive);
        serverSide.poll(&server, nullptr, &End::send, &End::receive);
    }
    // Exactly one delivery is expected per iteration; any shortfall marks the whole run as failed.
    if (delivered != static_cast<size_t>(state.iterations())) state.SkipWithError("a message was lost");
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

} // namespace

BENCHMARK(BM_StateReply_Protocol);
BENCHMARK(BM_StateReply_cJSON);
BENCHMARK(BM_Image2048_Protocol);
BENCHMARK(BM_Image2048_cJSON);
// Each iteration moves over a megabyte through the transports, so times are shown in milliseconds.
BENCHMARK(BM_SendFile1MB_Transport)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "hex_file.h"
#include "json/tJson.h"
#include "message_samples.h"
#include "testsupport/log_capture.h"

namespace {

std::unique_ptr<pk_message> decodeInput(const std::vector<uint8_t>& bytes) {
    tBlob b(bytes.data(), bytes.size());
    return std::unique_ptr<pk_message>(pk_message::getMessage(&b));
}

std::vector<uint8_t> repeated(const std::string& headerHex, const std::string& itemHex, size_t times) {
    std::vector<uint8_t> out = fromHex(headerHex);
    std::vector<uint8_t> item = fromHex(itemHex);
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), item.begin(), item.end());
    return out;
}

TEST(MessageInput, HostileBytesAreRefusedWithALogLine) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logPart;
    };
    const Case cases[] = {
        {"empty", {}, "shorter than its header"},
        {"header cut", fromHex("0001"), "shorter than its header"},
        {"unknown type", fromHex("006304"), "unknown type 99"},
        {"field runs past the end", fromHex("000b01 0105 0102"), "cut off"},
        {"endless varint", fromHex("000b01 ffffffffffffffffffff01"), "cut off"},
        {"tag beyond 16 bits", fromHex("000b01 808004 00"), "malformed"},
        {"integer of 9 bytes", fromHex("000b01 0109 000000000000000001"), "wider than 64 bits"},
        {"byte field holding 256", fromHex("000301 0102 0100"), "out of range"},
        {"signed byte holding 150", fromHex("000501 0202 012c"), "out of range"},
        {"flag holding 2", fromHex("000d01 010102"), "neither 0 nor 1"},
        {"real of 4 bytes", fromHex("000f01 0204 00000000"), "not 8 bytes"},
        {"broken nested event", fromHex("000401 0203 010500"), "item does not read"},
        {"257 files", repeated("000d01", "0300", 257), "too many items"},
        {"1001 events", repeated("000401", "0200", 1001), "too many items"},
        {"65537 fields", repeated("000b01", "7f00", 65537), "more than 65536 fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        EXPECT_FALSE(decodeInput(c.bytes));
        EXPECT_TRUE(log.contains(c.logPart));
    }
    testsupport::LogCapture log;
    EXPECT_FALSE(pk_message::getMessage(nullptr));
}

std::vector<std::string> g_hooked;
void hook(const char* fmt, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, fmt, args);
    g_hooked.push_back(line);
}

TEST(MessageInput, LogLinesGoToTheProgramsHook) {
    testsupport::LogCapture base;
    pk_message::setLogHook(&hook);
    EXPECT_FALSE(decodeInput(fromHex("006304")));
    pk_message::setLogHook(nullptr);
    EXPECT_EQ(g_hooked, std::vector<std::string>{"message of unknown type 99 refused"});
    EXPECT_TRUE(base.lines().empty());
    EXPECT_FALSE(decodeInput(fromHex("006304")));
    EXPECT_TRUE(base.contains("prot: message of unknown type 99 refused"));
}

TEST(MessageInput, EveryCutOfEveryMessageIsHandled) {
    testsupport::LogCapture quiet;
    for (const samples::Sample& s : samples::all()) {
        std::vector<uint8_t> bytes = samples::encode(*s.make(4));
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
            auto m = decodeInput(cut);  // may read when cut between fields, never past the end
            if (n < pk_message::kHeaderSize) {
                EXPECT_FALSE(m);
            }
        }
    }
}

TEST(MessageJson, KeysAreCamelCaseAndLargeIntegersTravelAsText) {
    auto m = samples::all()[1].make(4);
    tJson j;
    ASSERT_TRUE(m->serializeToJson(&j));
    const std::string text = j.getJson(false);
    for (const char* key : {"\"deviceSerial\":305419896", "\"configChecksum\":\"cfgcs\"", "\"operatingTime\":",
                            "\"imageIds\":[1,2,\"18446744073709551615\"]", "\"mobileEnabled\":true"})
        EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
}

TEST(MessageJson, MembersOfTheWrongKindOrRangeAreRefused) {
    struct Case {
        unsigned type;
        const char* json;
        bool ok;
    };
    const Case cases[] = {
        {pk_message::TYPE_STATE_REQ, R"({"deviceNameFlag":1,"deviceName":"x"})", true},
        {pk_message::TYPE_STATE_REQ, R"({})", true},
        {pk_message::TYPE_STATE_REQ, R"({"deviceNameFlag":"1"})", true},
        {pk_message::TYPE_STATE_REQ, R"({"deviceNameFlag":true})", false},
        {pk_message::TYPE_STATE_REQ, R"({"deviceNameFlag":300})", false},
        {pk_message::TYPE_STATE_REQ, R"({"deviceNameFlag":-1})", false},
        {pk_message::TYPE_STATE_REQ, R"({"deviceNameFlag":1.5})", false},
        {pk_message::TYPE_STATE_REQ, R"({"deviceName":5})", false},
        {pk_message::TYPE_TIME, R"({"time":"-9223372036854775808"})", true},
        {pk_message::TYPE_TIME, R"({"time":"9223372036854775808"})", false},
        {pk_message::TYPE_TIME, R"({"time":"12x"})", false},
        {pk_message::TYPE_IMAGE, R"({"files":[{"id":"18446744073709551615","content":"AAE="}]})", true},
        {pk_message::TYPE_IMAGE, R"({"files":[{"id":"18446744073709551616"}]})", false},
        {pk_message::TYPE_IMAGE, R"({"files":[{"content":"not base64!"}]})", false},
        {pk_message::TYPE_IMAGE, R"({"files":[1]})", false},
        {pk_message::TYPE_IMAGE, R"({"files":{"id":1}})", false},
        {pk_message::TYPE_EVENTS_RSP, R"({"events":[{"subEvents":["a",2]}]})", false},
        {pk_message::TYPE_STATE_RSP, R"({"imageIds":[1,-2]})", false},
        {pk_message::TYPE_STATISTICS_RSP, R"({"energy":"1"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        testsupport::LogCapture log;
        auto m = decodeInput({uint8_t(c.type >> 8), uint8_t(c.type), 4});
        ASSERT_TRUE(m);
        tJson j;
        ASSERT_TRUE(j.parse(c.json));
        EXPECT_EQ(m->serializeFromJson(&j), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(log.lines().empty());
        }
    }
}

TEST(MessageJson, BytesAndLargeIdsReadBack) {
    tJson j;
    ASSERT_TRUE(j.parse(R"({"files":[{"id":"18446744073709551615","content":"AAE=","mimeType":"image/png"}]})"));
    pk_messageImage m(4);
    ASSERT_TRUE(m.serializeFromJson(&j));
    ASSERT_EQ(m.fileCount(), 1u);
    EXPECT_EQ(m.getFile(0)->id, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(m.getFile(0)->content, (std::vector<uint8_t>{0, 1}));
}

} // namespace

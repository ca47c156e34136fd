#include <gtest/gtest.h>

#include <memory>

#include "hex_file.h"
#include "json/tJson.h"
#include "message_samples.h"

namespace {

std::unique_ptr<pk_message> decode(const std::vector<uint8_t>& bytes) {
    tBlob b(bytes.data(), bytes.size());
    return std::unique_ptr<pk_message>(pk_message::getMessage(&b));
}

// An empty message of the same class and version.
std::unique_ptr<pk_message> emptyLike(const pk_message& m) {
    std::vector<uint8_t> header = {uint8_t(m.type() >> 8), uint8_t(m.type()), uint8_t(m.version())};
    return decode(header);
}

TEST(MessageRoundTrip, EveryClassInEveryVersionReadsBackUnchanged) {
    for (const samples::Sample& s : samples::all()) {
        for (unsigned v = 1; v <= 4; ++v) {
            SCOPED_TRACE(std::string(s.name) + " v" + std::to_string(v));
            auto m = s.make(v);
            std::vector<uint8_t> bytes = samples::encode(*m);
            ASSERT_GE(bytes.size(), pk_message::kHeaderSize);
            auto got = decode(bytes);
            ASSERT_TRUE(got);
            EXPECT_STREQ(got->typeName(), s.name);
            EXPECT_EQ(got->type(), m->type());
            EXPECT_EQ(got->version(), v);
            EXPECT_EQ(samples::encode(*got), bytes);
        }
    }
}

TEST(MessageRoundTrip, JsonFormReadsBackToTheSameMessage) {
    for (const samples::Sample& s : samples::all()) {
        for (unsigned v = 1; v <= 4; ++v) {
            SCOPED_TRACE(std::string(s.name) + " v" + std::to_string(v));
            auto m = s.make(v);
            tJson json;
            ASSERT_TRUE(m->serializeToJson(&json));
            tJson reparsed;
            ASSERT_TRUE(reparsed.parse(json.getJson(false)));
            auto fresh = emptyLike(*m);
            ASSERT_TRUE(fresh);
            ASSERT_TRUE(fresh->serializeFromJson(&reparsed));
            EXPECT_EQ(samples::encode(*fresh), samples::encode(*m));
        }
    }
}

TEST(MessageRoundTrip, UnknownFieldsOfANewerPeerAreSkipped) {
    for (const samples::Sample& s : samples::all()) {
        SCOPED_TRACE(s.name);
        auto m = s.make(4);
        std::vector<uint8_t> bytes = samples::encode(*m);
        std::vector<uint8_t> newer = bytes;
        newer[2] = 9;
        for (uint8_t b : {0xc8, 0x01, 0x03, 0xde, 0xad, 0x00}) newer.push_back(b);  // tag 200, 3 bytes
        auto got = decode(newer);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->version(), 9u);
        std::vector<uint8_t> again = samples::encode(*got);
        again[2] = 4;
        EXPECT_EQ(again, bytes);
    }
}

TEST(MessageVersions, FieldsANewerVersionIntroducedAreLeftOutOfOlderOnes) {
    auto v2 = decode(samples::encode(*samples::all()[1].make(2)));
    auto v4 = decode(samples::encode(*samples::all()[1].make(4)));
    auto* old = dynamic_cast<pk_messageStateRsp*>(v2.get());
    auto* cur = dynamic_cast<pk_messageStateRsp*>(v4.get());
    ASSERT_TRUE(old && cur);
    EXPECT_EQ(old->getDeviceName(), "sign");
    EXPECT_TRUE(old->getImageIds().empty());
    EXPECT_EQ(old->getRanType(), 0);
    EXPECT_EQ(cur->getImageIds(), (std::vector<uint64_t>{1, 2, 0xFFFFFFFFFFFFFFFFull}));
    EXPECT_EQ(cur->getRanType(), 7);
    EXPECT_TRUE(cur->getMobileEnabled());
    EXPECT_EQ(cur->getOperatingTime_s(), 1234567890123ull);
}

TEST(MessageVersions, ExtremeValuesSurviveBothCodings) {
    auto m = samples::all()[8].make(4);  // schedules
    auto got = decode(samples::encode(*m));
    auto* s = dynamic_cast<pk_messageSetSchedulesReq*>(got.get());
    ASSERT_TRUE(s);
    ASSERT_EQ(s->scheduleCount(), 2u);
    EXPECT_EQ(s->getSchedule(0)->id, -9);
    EXPECT_EQ(s->getSchedule(0)->getScheduleEntry(1)->imageId, 0x8000000000000001ull);
    EXPECT_EQ(s->getSchedule(1)->id, INT64_MAX);
    EXPECT_EQ(s->getSchedule(1)->start, -5);
    EXPECT_EQ(s->getSchedule(1)->getScheduleEntry(0)->id, INT64_MIN);
    EXPECT_EQ(s->getSchedule(1)->getScheduleEntry(0)->duration_s, -1);

    auto stats = decode(samples::encode(*samples::all()[14].make(1)));
    auto* st = dynamic_cast<pk_messageStatisticsRsp*>(stats.get());
    ASSERT_TRUE(st);
    EXPECT_EQ(st->getMinCaseTemp(), -17.5);
    EXPECT_EQ(st->getEnergy_kWh(), 12.625);
}

// The golden vectors pin the format: a change that moves a byte fails here.
TEST(MessageGolden, EncodingsMatchTheKeptBytes) {
    pk_messageTime time(1);
    time.setTime(0x01020304);
    EXPECT_EQ(samples::encode(time), readHexFile("time_v1.hex"));

    pk_messageStateReq state(4);
    state.set(1, "ab");
    EXPECT_EQ(samples::encode(state), readHexFile("state_req_v4.hex"));

    pk_messageGenericReq generic(2);
    generic.set("json", "{}");
    EXPECT_EQ(samples::encode(generic), readHexFile("generic_req_v2.hex"));

    pk_messageEventsRsp events(2);
    tStringList subs;
    subs.push_back("s");
    events.addEvent(1, 2, 3, 5, "x", 2, &subs, 1, "left out before version 3");
    EXPECT_EQ(samples::encode(events), readHexFile("events_rsp_v2.hex"));
}

TEST(MessageGolden, KeptBytesDecode) {
    auto e = decode(readHexFile("events_rsp_v2.hex"));
    auto* events = dynamic_cast<pk_messageEventsRsp*>(e.get());
    ASSERT_TRUE(events);
    ASSERT_EQ(events->count(), 1u);
    const pk_messageEvent* ev = events->getEvent(0);
    EXPECT_EQ(ev->id, 3u);
    EXPECT_EQ(ev->text, "x");
    EXPECT_STREQ(pk_messageEvent::typeName(ev->type), "CON");
    EXPECT_EQ(ev->subEvents.size(), 1u);
    EXPECT_TRUE(ev->refImage.empty());

    auto s = decode(readHexFile("state_req_v4.hex"));
    auto* state = dynamic_cast<pk_messageStateReq*>(s.get());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->getDeviceNameFlag(), 1);
    EXPECT_EQ(state->getDeviceName(), "ab");
}

} // namespace

#include "message_samples.h"

namespace samples {

namespace {
template <class T>
std::unique_ptr<pk_message> plain(unsigned v) {
    return std::make_unique<T>(v);
}
} // namespace

std::vector<uint8_t> encode(pk_message& m) {
    pk_serializer s;
    if (!m.serializeMsg(&s)) return {};
    return s.bytes();
}

const std::vector<Sample>& all() {
    static const std::vector<Sample> table = {
        {"StateReq",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageStateReq>(v);
             m->set(1, "Stop Hauptbahnhof \xc3\xa4");
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"StateRsp",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageStateRsp>(v);
             m->set(0x12345678, "image_id42.png", "cfgcs", "schcs", 1234567890123ull, 77, "2.39.0.1933 - REL 94",
                    "", 12, "", "sign", "cus", {1, 2, 0xFFFFFFFFFFFFFFFFull});
             m->setMobileState(7, true);
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"EventsReq",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageEventsReq>(v);
             m->setTask(pk_messageEventsReq::TASK_REMOVE);
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"EventsRsp",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageEventsRsp>(v);
             tStringList subs;
             subs.push_back("line 1");
             subs.push_back("");
             m->addEvent(100, 200, 3, 5, "connected", 2, &subs, 4, "a.png");
             m->addEvent(300, 300, 4, 2, "port 1", 0, nullptr, 1, "");
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"SetConfigReq",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageSetConfigReq>(v);
             m->setUpdateTime_s(7200);
             m->setMinUpdateTemp(-20);
             m->setBalanceTime(3);
             m->setUpdateTemp(5);
             m->setOperationMode(2);
             m->setHeatingMode(1);
             m->setSlideShowInterval_s(5);
             m->sleep_setUserEnabled(true);
             m->device_setName("sign 7");
             m->setDefaultLogicalDisplay(1);
             m->setDisplaySwConfiguration(2);
             m->frm_change_ts("main", 0, 0, 1600, 1200, 1, 0, 120);
             m->frm_change_ts("ticker", 0, 1100, 1600, 100, 2, 0, 30);
             m->timeSlot_add_ts("morning", 18000, 36000, true, false);
             m->timeSlot_add_ts("night", 79200, 90000, false, true);
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"SetConfigRsp",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageSetConfigRsp>(v);
             m->setChecksum("0123456789abcdef0123456789abcdef01234567");
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"GetDisplayConfigurationReq", plain<pk_messageGetDisplayConfigurationReq>},
        {"GetDisplayConfigurationRsp",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageGetDisplayConfigurationRsp>(v);
             m->set("luB3 2x13.3", -1);
             m->addDisplayConfiguration("landscape", 0, false);
             m->addLogicalDisplay("left", 0, 1600, 1200, false, 0, 0);
             m->addDisplayConfiguration("portrait", 1, true);
             m->addLogicalDisplay("all", 0, 1200, 3200, true, 0, 0);
             m->addLogicalDisplay("top", 1, 1200, 1600, false, 0, 1600);
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"SetSchedulesReq",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageSetSchedulesReq>(v);
             pk_messageSchedule* s = m->addSchedule_(-9, "loop", 1767225600, 0, 0x21, 3);
             s->addScheduleEntry(1, "a", 10, 4242, false);
             s->addScheduleEntry(2, "b", 20, 0x8000000000000001ull, false);
             pk_messageSchedule* w = m->addSchedule_(INT64_MAX, "window", -5, 1767229200, 0x1c, 0);
             w->addScheduleEntry(INT64_MIN, "c", -1, 1, false);
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"SetSchedulesRsp",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageSetSchedulesRsp>(v);
             m->setChecksum("cs");
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"Time",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageTime>(v);
             m->setTime(1767225600);
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"ShutdownAdvice", plain<pk_messageShutdownAdvice>},
        {"Image",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageImage>(v);
             m->setRemoveImagesNotRelatedToSchedules(true);
             const uint8_t png[] = {0x89, 'P', 'N', 'G', 0, 0xff};
             m->addFile(7, "fbc", "image/png", tBlob(png, sizeof png));
             m->addFile(8, "image_id8.jpg", "da39a3ee5e6b4b0d3255bfef95601890afd80709");
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"StatisticsReq", plain<pk_messageStatisticsReq>},
        {"StatisticsRsp",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageStatisticsRsp>(v);
             m->set(99, 12.625, -17.5, 1767225600, 61.25, 1767229200);
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"GenericReq",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageGenericReq>(v);
             m->set("json", R"({"action":"notify sleep","duration":60})");
             return std::unique_ptr<pk_message>(std::move(m));
         }},
        {"GenericRsp",
         [](unsigned v) {
             auto m = std::make_unique<pk_messageGenericRsp>(v);
             m->set("json", "{}");
             return std::unique_ptr<pk_message>(std::move(m));
         }},
    };
    return table;
}

} // namespace samples

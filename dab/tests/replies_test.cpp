// Replies decoded from the simulated chip: order checks, metrics, lists and
// component information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "chip_fixture.h"

namespace {

// Builds one ensemble with one service and one component; the tests below compare decoded reply
// fields against these values, and ServiceListReadWhole rebuilds the expected list bytes from a
// fresh call. The component's three user applications carry 3, 2 and 1 data bytes, so one
// odd-length and one even-length entry come before the last.
dabsim::Ensemble ensemble() {
    dabsim::Ensemble e;
    e.frequencyKHz = 178352;
    e.eid = 0x10B1;
    e.label = "DR Deutschland";
    e.listVersion = 7;
    e.rssi = -3;
    e.snr = 18;
    e.ficQuality = 99;
    e.cnr = 21;
    // Two different bytes, so a swapped byte order in the decoder would show as 0x0302 instead of
    // 0x0203.
    e.fibErrors = 0x0203;
    e.fftOffset = -2;
    e.cuLevel = 432;
    e.highResolutionRssi = -1234;
    dabsim::Service news;
    news.sid = 0xE0D01234;
    news.pty = 3;
    news.label = "Newsline";
    news.audioBitRate = 96;
    news.audioSampleRate = 48000;
    news.audioMode = 2;
    dabsim::Component c;
    c.cid = 0x4012;
    c.flags = 0x5C;
    c.globalId = 9;
    c.language = 8;
    c.charset = 15;
    c.label = "Journal";
    c.abbreviationMask = 0x00F0;
    c.userApplications = {{0x44A, {0xAA, 0xBB, 0xCC}}, {0x002, {0x01, 0x02}}, {0x007, {0x09}}};
    news.components.push_back(c);
    e.services.push_back(news);
    return e;
}

// Takes exactly 16 bytes with no terminator check, so every expected label is a space-padded
// 16-character string, for example "Newsline" plus 8 spaces.
std::string label(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 16); }

} // namespace

// A reply is checked against the last command sent on the same cApi_Command before any bus
// traffic. `fresh` has sent nothing, so its reply fails and the transfer count is unchanged. On
// `api`, a part-info reply after a sys-state command is refused the same way. The sys-state reply
// can still be read afterwards, so a refused reply does not use up the pending one.
TEST_F(ChipTest, ReplyAfterAnotherCommandOrNoneIsRefusedWithoutATransfer) {
    boot();
    _get_part_info__data info{};
    _get_sys_state__data state{};
    cApi_Command fresh(std::make_unique<cHw_Access>());
    ASSERT_TRUE(fresh.hw()->openPort());
    uint64_t before = bridge().transfers();
    EXPECT_EQ(fresh.get_part_info__reply(&info), COMMAND_ERROR);
    EXPECT_EQ(bridge().transfers(), before);

    ASSERT_EQ(api->get_sys_state__command(), SUCCESS);
    before = bridge().transfers();
    EXPECT_EQ(api->get_part_info__reply(&info), COMMAND_ERROR);
    EXPECT_EQ(bridge().transfers(), before);
    EXPECT_EQ(api->get_sys_state__reply(&state), SUCCESS);
    EXPECT_EQ(state.IMAGE, 2);
}

// failTransfers(1) makes the next bridge transfer fail. The failed sys-state command also drops
// the part-info command sent before it, so that reply is refused as well.
TEST_F(ChipTest, AFailedCommandLeavesNoReplyToRead) {
    boot();
    _get_part_info__data info{};
    ASSERT_EQ(api->get_part_info__command(), SUCCESS);
    bridge().failTransfers(1);
    EXPECT_EQ(api->get_sys_state__command(), COMMAND_ERROR);
    EXPECT_EQ(api->get_part_info__reply(&info), COMMAND_ERROR);
}

// Before boot the chip answers with CTS set and PUP_STATE 0. After boot PUP_STATE is 0xC0 and the
// host image bytes {1, 2, 3, 4} were loaded exactly once.
TEST_F(ChipTest, StartUpAndStatus) {
    _status_bits status{};
    ASSERT_EQ(api->read_status(&status), SUCCESS);
    EXPECT_TRUE(status.CTS);
    EXPECT_EQ(status.PUP_STATE, 0);
    boot();
    EXPECT_EQ(chip().hostLoads(), (std::vector<std::vector<uint8_t>>{{1, 2, 3, 4}}));
    ASSERT_EQ(api->read_status(&status), SUCCESS);
    EXPECT_EQ(status.PUP_STATE, 0xC0);
    EXPECT_FALSE(status.ERR_CMD);

    _get_power_up_args__data args{};
    ASSERT_EQ(api->get_power_up_args__command(), SUCCESS);
    ASSERT_EQ(api->get_power_up_args__reply(&args), SUCCESS);
    EXPECT_EQ(args.CLK_MODE, 1);
    EXPECT_EQ(args.TR_SIZE, 7);
    EXPECT_EQ(args.IBIAS, 40);
    EXPECT_EQ(args.XTAL_FREQ, 19200000u);
    EXPECT_EQ(args.CTUN, 37);
    EXPECT_EQ(args.IBIAS_RUN, 24);

    uint16_t value = 0;
    // A property write followed by getProperty on the same id reads back the written value 6.
    ASSERT_EQ(api->set_property__command(0xB201, 6), SUCCESS);
    ASSERT_EQ(api->getProperty(0xB201, &value), SUCCESS);
    EXPECT_EQ(value, 6);
}

TEST_F(ChipTest, TuneMetricsEnsembleAndEvents) {
    boot();
    tuneTo(ensemble());
    _status_bits status{};
    ASSERT_EQ(api->read_status(&status), SUCCESS);
    // Tuning leaves the seek/tune-complete interrupt pending until the metrics call below
    // acknowledges it.
    EXPECT_TRUE(status.STCINT);

    dab_metrics_digital m{};
    m.valid = 0xF0;  // bits the decoder keeps
    // The call with its last flag true clears STCINT, as the status read after the checks shows.
    ASSERT_EQ(api->digRadioState(false, false, true, &m), SUCCESS);
    EXPECT_EQ(m.flags, DAB_METRIC_ACQ);
    // The decoder keeps the preset 0xF0 and sets bit 0 for valid metrics: 0xF0 | 0x01 = 0xF1.
    EXPECT_EQ(m.valid, 0xF1);
    EXPECT_EQ(m.rssi, -3);
    EXPECT_EQ(m.snr, 18);
    EXPECT_EQ(m.ficQuality, 99);
    EXPECT_EQ(m.cnr, 21);
    EXPECT_EQ(m.fibErrorCount, 0x0203);
    EXPECT_EQ(m.frequency, 178352u);
    EXPECT_EQ(m.frequencyIndex, 0);
    EXPECT_EQ(m.fftOffset, -2);
    EXPECT_EQ(m.antcap, 1);
    EXPECT_EQ(m.cuLevel, 432);
    ASSERT_EQ(api->read_status(&status), SUCCESS);
    EXPECT_FALSE(status.STCINT);  // acknowledged

    _dab_get_ensemble_info__data info{};
    ASSERT_EQ(api->dab_get_ensemble_info__command(), SUCCESS);
    ASSERT_EQ(api->dab_get_ensemble_info__reply(&info), SUCCESS);
    EXPECT_EQ(info.EID, 0x10B1);
    EXPECT_EQ(label(info.label), "DR Deutschland  ");

    _dab_get_event_status__data events{};
    // The call with its first flag true acknowledges the service-list interrupt, so the second
    // call, with that flag false, sees SVRLISTINT cleared.
    ASSERT_EQ(api->getEventStatus(true, &events, 25), SUCCESS);
    EXPECT_TRUE(events.SVRLISTINT);
    EXPECT_TRUE(events.SVRLIST);
    EXPECT_EQ(events.SVRLIST_VER, 7);
    ASSERT_EQ(api->getEventStatus(false, &events, 0), SUCCESS);
    EXPECT_FALSE(events.SVRLISTINT);  // acknowledged before

    int16_t rssi = 0;
    ASSERT_EQ(api->getHighResolutionRssi(&rssi), SUCCESS);
    EXPECT_EQ(rssi, -1234);

    _dab_get_freq_list__data list{};
    ASSERT_EQ(api->dab_get_freq_list__command(), SUCCESS);
    ASSERT_EQ(api->dab_get_freq_list__reply(&list), SUCCESS);
    ASSERT_EQ(list.count, 1);
    ASSERT_NE(list.frequencies, nullptr);
    // The frequency list comes back as a raw buffer; each entry is read as a little-endian 32-bit
    // kHz value.
    EXPECT_EQ(le32At(list.frequencies), 178352u);
}

// After loseAcquisition the first metrics read reports ACQINT and clears the DAB_METRIC_VALID bit.
// That call has its first flag true, and the next read shows no flags.
TEST_F(ChipTest, AcquisitionLossShowsInTheMetrics) {
    boot();
    tuneTo(ensemble());
    chip().loseAcquisition();
    dab_metrics_digital m{};
    ASSERT_EQ(api->digRadioState(true, false, false, &m), SUCCESS);
    EXPECT_EQ(m.flags, DAB_METRIC_ACQINT);
    EXPECT_EQ(m.valid & DAB_METRIC_VALID, 0);
    ASSERT_EQ(api->digRadioState(false, false, false, &m), SUCCESS);
    EXPECT_EQ(m.flags, 0);  // the interrupt was acknowledged
}

// Frequency 181936 has no ensemble. After tuning, the metrics report the frequency without ACQ.
// The ensemble-info command is still sent successfully at the layer level, but the chip sets
// ERR_CMD in its status.
TEST_F(ChipTest, NoEnsembleOnTheFrequency) {
    boot();
    uint32_t f = 181936;
    ASSERT_EQ(api->dab_set_freq_list__command(1, &f), SUCCESS);
    ASSERT_EQ(api->dab_tune_freq__command(0, 0, 1), SUCCESS);
    dab_metrics_digital m{};
    ASSERT_EQ(api->digRadioState(false, false, false, &m), SUCCESS);
    EXPECT_EQ(m.flags & DAB_METRIC_ACQ, 0);
    EXPECT_EQ(m.frequency, 181936u);
    _status_bits status{};
    ASSERT_EQ(api->dab_get_ensemble_info__command(), SUCCESS);
    ASSERT_EQ(api->read_status(&status), SUCCESS);
    EXPECT_TRUE(status.ERR_CMD);
}

// The whole list fits in one read, so size and sizeRead match. The first service entry starts at
// byte 6, after the list header: its SID is a little-endian 32-bit value at entry offset 0 and its
// 16-byte label is at entry offset 8.
TEST_F(ChipTest, ServiceListReadWhole) {
    boot();
    tuneTo(ensemble());
    _get_digital_service_list__data list{};
    ASSERT_EQ(api->getDigitalServiceList(0, 0, &list, 25), SUCCESS);
    const std::vector<uint8_t> expected = dabsim::serviceListBytes(ensemble());
    ASSERT_EQ(list.size, expected.size());
    ASSERT_EQ(list.sizeRead, expected.size());
    EXPECT_EQ(list.readPosition, 2);
    EXPECT_EQ(std::vector<uint8_t>(list.data, list.data + list.sizeRead), expected);
    EXPECT_EQ(le32At(list.data + 6), 0xE0D01234u);
    EXPECT_EQ(label(list.data + 6 + 8), "Newsline        ");
}

// Another command was sent between the list command and its reply. The reply re-sends the list
// command (0x80 with the argument 2) before reading, and this is the only command the chip sees.
TEST_F(ChipTest, ServiceListReplyAfterAnotherCommandResendsTheListCommand) {
    boot();
    tuneTo(ensemble());
    ASSERT_EQ(api->get_digital_service_list__command(2), SUCCESS);
    ASSERT_EQ(api->get_part_info__command(), SUCCESS);
    chip().clearCommands();
    _get_digital_service_list__data list{};
    ASSERT_EQ(api->get_digital_service_list__reply(0, &list), SUCCESS);
    EXPECT_EQ(chip().commands(), (std::vector<std::vector<uint8_t>>{{0x80, 0x02}}));
    EXPECT_EQ(list.size, dabsim::serviceListBytes(ensemble()).size());
}

// A raw service list of 40000 bytes is larger than one reply window. The pattern i * 7 + i / 256
// makes bytes at different offsets differ, so a window read from the wrong offset would fail the
// comparison.
TEST_F(ChipTest, LongServiceListIsReadInWindows) {
    boot();
    dabsim::Ensemble e = ensemble();
    e.rawServiceList.resize(40000);
    for (size_t i = 0; i < e.rawServiceList.size(); ++i) e.rawServiceList[i] = uint8_t(i * 7 + i / 256);
    tuneTo(e);
    _get_digital_service_list__data list{};
    ASSERT_EQ(api->getDigitalServiceList(0, 0, &list, 0), SUCCESS);
    EXPECT_EQ(list.size, 40000);
    // The first window from offset 0 holds 32790 of the 40000 bytes.
    ASSERT_EQ(list.sizeRead, 32790);
    EXPECT_EQ(list.offset, 0u);
    EXPECT_EQ(std::vector<uint8_t>(list.data, list.data + 32790),
              std::vector<uint8_t>(e.rawServiceList.begin(), e.rawServiceList.begin() + 32790));

    EXPECT_EQ(api->get_digital_service_list__reply(30002, &list), INVALID_INPUT);  // not a multiple of 4
    // The offset 39990 is rounded down to the multiple of 4 below it, 39988. The read then returns
    // the 12 bytes up to the end of the list, because 39988 + 12 = 40000.
    ASSERT_EQ(api->realign_service_list_buffer(39990, 10, &list), SUCCESS);
    EXPECT_EQ(list.offset, 39988u);
    ASSERT_EQ(list.sizeRead, 12);
    EXPECT_EQ(std::vector<uint8_t>(list.data, list.data + 12),
              std::vector<uint8_t>(e.rawServiceList.begin() + 39988, e.rawServiceList.end()));

    ASSERT_EQ(api->get_digital_service_list__reply(4, &list), SUCCESS);
    EXPECT_EQ(list.sizeRead, 32792);  // the reply buffer's worth from offset 4
    EXPECT_EQ(list.data[0], e.rawServiceList[4]);
    EXPECT_EQ(list.data[32791], e.rawServiceList[32795]);
    // 39999 + 2 = 40001 goes past the 40000-byte list, so the request is refused.
    EXPECT_EQ(api->realign_service_list_buffer(39999, 2, &list), INVALID_INPUT);  // past the list
}

// User-application entries follow one another in the reply with a pad byte after even-length data
// only. The test walks one odd entry, then one even entry, to check both steps.
TEST_F(ChipTest, ComponentInformationWithPaddedEntries) {
    boot();
    tuneTo(ensemble());
    _dab_get_component_info__data info{};
    ASSERT_EQ(api->getComponentInfo(0xE0D01234, 0x4012, &info), SUCCESS);
    EXPECT_EQ(info.GLOBAL_ID, 9);
    EXPECT_EQ(info.LANGUAGE, 8);
    EXPECT_EQ(info.CHARSET, 15);
    // "Journal" has 7 characters, so 9 spaces pad it to the 16-byte label.
    EXPECT_EQ(label(info.label), std::string("Journal") + std::string(9, ' '));
    EXPECT_EQ(info.CHAR_ABBREV, 0x00F0);
    ASSERT_EQ(info.NUM_ENTRIES, 3);
    EXPECT_EQ(info.entries[0].type, 0x44A);  // odd length: no pad byte
    ASSERT_EQ(info.entries[0].dataLength, 3);
    EXPECT_EQ(std::vector<uint8_t>(info.entries[0].data, info.entries[0].data + 3), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(info.entries[1].type, 0x002);  // after the odd entry directly
    ASSERT_EQ(info.entries[1].dataLength, 2);
    EXPECT_EQ(info.entries[1].data[1], 0x02);
    EXPECT_EQ(info.entries[2].type, 0x007);  // after the even entry's pad byte
    ASSERT_EQ(info.entries[2].dataLength, 1);
    EXPECT_EQ(info.entries[2].data[0], 0x09);
}

// Twenty entries of 31 bytes each, with 255 announced, are more than the decoder keeps. Only
// kMaxUserApplications entries are stored. Entry 15 is still the 16th application in order: type
// 0x100 + 15 = 0x10F, with data bytes equal to 15.
TEST_F(ChipTest, ComponentInformationKeepsAtMostSixteenEntries) {
    boot();
    dabsim::Ensemble e = ensemble();
    dabsim::Component& c = e.services[0].components[0];
    c.userApplications.clear();
    for (uint16_t i = 0; i < 20; ++i) c.userApplications.push_back({uint16_t(0x100 + i), std::vector<uint8_t>(31, uint8_t(i))});
    c.announcedUserApplications = 255;
    tuneTo(e);
    _dab_get_component_info__data info{};
    ASSERT_EQ(api->getComponentInfo(0xE0D01234, 0x4012, &info), SUCCESS);
    ASSERT_EQ(info.NUM_ENTRIES, kMaxUserApplications);
    EXPECT_EQ(info.entries[15].type, 0x10F);
    EXPECT_EQ(info.entries[15].dataLength, 31);
    EXPECT_EQ(info.entries[15].data[30], 15);
}

// The first reply fails on its second transfer, the re-read of the entry data, and returns 33. The
// second reply fails on its first read. The third reply decodes all 3 entries without sending the
// command again, so a pending component-info reply survives failed reads.
TEST_F(ChipTest, ComponentInformationReReadFailure) {
    boot();
    tuneTo(ensemble());
    ASSERT_EQ(api->dab_get_component_info__command(0xE0D01234, 0x4012), SUCCESS);
    _dab_get_component_info__data info{};
    bridge().failTransfers(1, 1);  // the first read works, the re-read for the entry's data fails
    EXPECT_EQ(api->dab_get_component_info__reply(&info), 33);
    bridge().failTransfers(1);
    EXPECT_EQ(api->dab_get_component_info__reply(&info), COMMAND_ERROR);
    EXPECT_EQ(api->dab_get_component_info__reply(&info), SUCCESS);
    EXPECT_EQ(info.NUM_ENTRIES, 3);
}

TEST_F(ChipTest, ServiceDataTimeAudioAndBer) {
    boot();
    tuneTo(ensemble());
    ASSERT_EQ(api->start_digital_service__command(0, 0xE0D01234, 0x4012), SUCCESS);
    dabsim::DataBlock block;
    block.dataSource = 1;
    block.dscty = 60;
    block.serviceState = 4;
    block.uaType = 0x44A;
    block.segment = 2;
    block.segments = 5;
    block.overflow = true;
    block.payload = {9, 8, 7, 6, 5};
    // One queued block with the overflow flag raises DSRVINT in the status.
    chip().queueData(block);
    _status_bits status{};
    ASSERT_EQ(api->read_status(&status), SUCCESS);
    EXPECT_TRUE(status.DSRVINT);

    _get_digital_service_data__data data{};
    // The overflow block reports DSRVOVFLINT but not DSRVPCKTINT. Reading it clears DSRVINT, as
    // the status read after the checks shows.
    ASSERT_EQ(api->getDigitalServiceData(false, true, &data), SUCCESS);
    EXPECT_TRUE(data.DSRVOVFLINT);
    EXPECT_FALSE(data.DSRVPCKTINT);
    EXPECT_EQ(data.DATA_SRC, 1);
    EXPECT_EQ(data.DSCTY, 60);
    EXPECT_EQ(data.SRV_STATE, 4);
    EXPECT_EQ(data.BUFF_COUNT, 1);
    EXPECT_EQ(data.SERVICE_ID, 0xE0D01234u);
    EXPECT_EQ(data.COMPONENT_ID, 0x4012u);
    EXPECT_EQ(data.UATYPE, 0x44A);
    EXPECT_EQ(data.SEG_NUM, 2);
    EXPECT_EQ(data.NUM_SEGS, 5);
    ASSERT_EQ(data.BYTE_COUNT, 5);
    EXPECT_EQ(std::vector<uint8_t>(data.payload, data.payload + 5), block.payload);
    ASSERT_EQ(api->read_status(&status), SUCCESS);
    EXPECT_FALSE(status.DSRVINT);

    _dab_get_audio_info__data audio{};
    ASSERT_EQ(api->getAudioInfo(&audio), SUCCESS);
    EXPECT_EQ(audio.AUDIO_BIT_RATE, 96);
    EXPECT_EQ(audio.AUDIO_SAMPLE_RATE, 48000);
    EXPECT_EQ(audio.AUDIO_MODE, 2);

    chip().setTime({2026, 12, 13, 17, 45, 30});
    _dab_get_time__data time{};
    // When the chip has no time, getTime still returns SUCCESS. It reports YEAR 0, and the chip
    // raises ERR_CMD in its status.
    ASSERT_EQ(api->getTime(0, &time), SUCCESS);
    EXPECT_EQ(time.YEAR, 2026);
    EXPECT_EQ(time.MONTH, 12);
    EXPECT_EQ(time.DAYS, 13);
    EXPECT_EQ(time.HOURS, 17);
    EXPECT_EQ(time.MINUTES, 45);
    EXPECT_EQ(time.SECONDS, 30);
    chip().setTimeUnavailable(true);
    ASSERT_EQ(api->getTime(0, &time), SUCCESS);
    EXPECT_EQ(time.YEAR, 0);
    ASSERT_EQ(api->read_status(&status), SUCCESS);
    EXPECT_TRUE(status.ERR_CMD);

    chip().setBer(17, 1000000);
    _dab_test_get_ber_info__data ber{};
    ASSERT_EQ(api->getBerInfo(&ber), SUCCESS);
    EXPECT_EQ(ber.ERR_BITS, 17u);
    EXPECT_EQ(ber.TOTAL_BITS, 1000000u);
}

// rssi starts at 55, so the later check for 0 shows that a failed reply read zeroes the output.
TEST_F(ChipTest, FailedReadsOfTheSimpleReplies) {
    boot();
    tuneTo(ensemble());
    int16_t rssi = 55;
    ASSERT_EQ(api->test_get_rssi__command(), SUCCESS);
    bridge().failTransfers(1);
    EXPECT_EQ(api->test_get_rssi__reply(&rssi), COMMAND_ERROR);
    EXPECT_EQ(rssi, 0);

    _dab_get_audio_info__data audio{};
    ASSERT_EQ(api->dab_get_audio_info__command(), SUCCESS);
    bridge().failTransfers(1);
    // A failed audio-info read returns TIMEOUT, not the COMMAND_ERROR that the RSSI reply gives.
    EXPECT_EQ(api->dab_get_audio_info__reply(&audio), TIMEOUT);

    uint8_t storage[8];
    memset(storage, 0xEE, sizeof storage);
    bridge().failTransfers(1);  // the command cannot go out
    chip().clearCommands();
    // storage is pre-filled with 0xEE. A command that cannot be sent still leaves the buffer
    // zeroed.
    ASSERT_EQ(api->read_storage(0, sizeof storage, storage), COMMAND_ERROR);
    EXPECT_EQ(std::vector<uint8_t>(storage, storage + 8), std::vector<uint8_t>(8, 0));
    std::vector<uint8_t> tooLong(cApi_Command::kMaxStorageRead + 1, 0xEE);
    // A request one byte over kMaxStorageRead is refused with INVALID_INPUT, and the caller's
    // buffer is zeroed in that case too.
    EXPECT_EQ(api->read_storage(0, tooLong.size(), tooLong.data()), INVALID_INPUT);
    EXPECT_EQ(tooLong, std::vector<uint8_t>(tooLong.size(), 0));
}

// A second thread queues 100 blocks while this thread polls, so queueing and reading overlap. Each
// block i carries segment i and i % 7 + 1 copies of byte i. The check is that blocks arrive whole
// and in queue order.
TEST_F(ChipTest, DataScriptedWhileTheLayerReadsArrivesInOrder) {
    boot();
    tuneTo(ensemble());
    ASSERT_EQ(api->start_digital_service__command(0, 0xE0D01234, 0x4012), SUCCESS);
    constexpr int kBlocks = 100;
    std::thread script([this] {
        for (int i = 0; i < kBlocks; ++i) {
            dabsim::DataBlock block;
            block.segment = uint16_t(i);
            block.payload.assign(size_t(i % 7 + 1), uint8_t(i));
            chip().queueData(block);
        }
    });
    int next = 0;
    // The 100000-poll limit ends the loop if blocks stop arriving; `next` then stays below kBlocks
    // and the final check fails.
    for (int polls = 0; next < kBlocks && polls < 100000; ++polls) {
        _status_bits status{};
        ASSERT_EQ(api->read_status(&status), SUCCESS);
        if (!status.DSRVINT) continue;
        _get_digital_service_data__data data{};
        ASSERT_EQ(api->getDigitalServiceData(false, true, &data), SUCCESS);
        ASSERT_EQ(data.SEG_NUM, next);
        ASSERT_EQ(data.BYTE_COUNT, next % 7 + 1);
        EXPECT_EQ(data.payload[0], uint8_t(next));
        ++next;
    }
    // The join must happen before the test returns, because the thread captures `this`.
    script.join();
    EXPECT_EQ(next, kBlocks);
}

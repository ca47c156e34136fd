// EEPROM access, hardware and display information and the waveform library
// read from the panel EEPROM, through the simulated controller's I2C master.
#include <cstring>

#include "epdc_sim_i2c.h"
#include "pl_crc.h"
#include "pl_i2c.h"
#include "pl_lzss.h"
#include "sim_fixture.h"

using namespace inkpanel_test;

namespace {

// Bus address at which the simulated EEPROM is attached and which the eeprom_device records use.
constexpr uint8_t kEepromAddress = 0x50;

// Compresses data with the library's own encoder: the read callback hands out one byte per call
// and -1 at the end, the write callback appends each output byte to io.out.
std::vector<uint8_t> lzssEncode(const std::vector<uint8_t>& data) {
    // Shared by both callbacks through their context pointer: input cursor and collected output.
    struct Io {
        const std::vector<uint8_t>* in;
        size_t pos;
        std::vector<uint8_t> out;
    } io{&data, 0, {}};
    lzss_state s;
    lzss_init(&s, 7, 4);
    // EXPECT rather than ASSERT because gtest's ASSERT cannot return from a function that returns
    // a value; the buffer is freed after encoding.
    EXPECT_EQ(lzss_alloc_buffer(&s), 0);
    lzss_io calls{[](void* c) -> int {
                      auto* i = static_cast<Io*>(c);
                      return i->pos < i->in->size() ? (*i->in)[i->pos++] : -1;
                  },
                  &io,
                  [](int b, void* c) -> int {
                      static_cast<Io*>(c)->out.push_back(uint8_t(b));
                      return 0;
                  },
                  &io};
    EXPECT_EQ(lzss_encode(&s, &calls), 0);
    lzss_free_buffer(&s);
    return io.out;
}

// SetUp binds the bridge to the port's context, so every eeprom_device here reads through the
// simulated controller's I2C master.
class PanelInfoTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        epson_i2c_init(&port.ctx, &bridge);
    }

    // Replaces any device already at the address; size and address-byte count shape the simulated
    // chip, while type goes only to the driver's record.
    void attachEeprom(size_t size, unsigned addressBytes, uint8_t type) {
        eepromSim = std::make_shared<epdcsim::Eeprom>(size, addressBytes);
        board->attachI2c(kEepromAddress, eepromSim);
        eeprom = eeprom_device{&bridge, kEepromAddress, type};
    }

    // A panel EEPROM: display information, LZSS stream, CRC-16 big-endian.
    void storeWaveform(const std::vector<uint8_t>& wf, uint32_t announcedSize, int crcDelta = 0) {
        std::vector<uint8_t> packed = lzssEncode(wf);
        dispinfo = dispinfo_record{};
        pl_dispinfo_init_fatfs(&dispinfo, 5000);
        strcpy(dispinfo.waveform_id, "S042_T1.1");
        dispinfo.waveform_full_length = announcedSize;
        dispinfo.waveform_lzss_length = uint32_t(packed.size());
        // The record is copied byte for byte, so its in-memory layout is what the EEPROM holds.
        std::vector<uint8_t> image(reinterpret_cast<uint8_t*>(&dispinfo),
                                   reinterpret_cast<uint8_t*>(&dispinfo) + sizeof dispinfo);
        image.insert(image.end(), packed.begin(), packed.end());
        uint16_t crc = uint16_t(crc16_run(crc16_init, packed.data(), packed.size()) + crcDelta);
        image.push_back(uint8_t(crc >> 8));
        image.push_back(uint8_t(crc & 0xFF));
        eepromSim->setContents(0, image);
    }

    // Fields are big-endian; put32 splits into two put16 calls, e.g. -20000 becomes FF FF B1 E0.
    // The CRC covers the first HWINFO_CRC_SPAN bytes and is stored at 100, shifted by crcDelta.
    std::vector<uint8_t> hwinfoBytes(uint8_t version, int crcDelta = 0) {
        std::vector<uint8_t> b(HWINFO_SIZE, 0);
        b[0] = version;
        auto put16 = [&](size_t at, int v) {
            b[at] = uint8_t(v >> 8);
            b[at + 1] = uint8_t(v);
        };
        auto put32 = [&](size_t at, int v) {
            put16(at, int(uint32_t(v) >> 16));
            put16(at + 2, v & 0xFFFF);
        };
        put16(1, 63);
        put16(3, 4586);
        put16(5, 189);
        put16(7, 9800);
        put32(9, 27000);
        put32(13, -20000);
        put32(17, 47000);
        memcpy(&b[21], "Raven-2 board type", 18);
        b[85] = 1;
        b[86] = 2;
        b[88] = 1;
        b[92] = 3;
        b[93] = 1;
        b[95] = 1;
        put16(96, 3);
        put16(98, -4);
        uint16_t crc = uint16_t(crc16_run(crc16_init, b.data(), HWINFO_CRC_SPAN) + crcDelta);
        put16(100, crc);
        return b;
    }

    i2c_bridge bridge{};
    eeprom_device eeprom{};
    std::shared_ptr<epdcsim::Eeprom> eepromSim;
    dispinfo_record dispinfo{};
    // pl_wflib_init_eeprom stores a pointer to this source in port.epdc.wflib, so it must outlive
    // the loads.
    eeprom_wflib_source source{};
};

// On this 128-byte device 26 bytes from offset 100 are read and 27 are refused with 117; a null
// device returns 2.
TEST_F(PanelInfoTest, EepromReadLimits) {
    attachEeprom(128, 1, EEPROM_TYPE_24LC014);
    std::vector<uint8_t> content = patternBytes(128, 3);
    eepromSim->setContents(0, content);
    uint8_t buf[32];
    EXPECT_EQ(eeprom_read(&eeprom, 100, 27, buf), 117);
    ASSERT_EQ(eeprom_read(&eeprom, 100, 26, buf), 0);
    EXPECT_EQ(0, memcmp(buf, &content[100], 26));
    EXPECT_EQ(eeprom_read(nullptr, 0, 1, buf), 2);
}

// 700 bytes from 0x1234 on a two-address-byte device must arrive as one unbroken run matching the
// stored content.
TEST_F(PanelInfoTest, EepromReadsInPiecesAcrossTheLargeType) {
    attachEeprom(32768, 2, EEPROM_TYPE_24AA256);
    std::vector<uint8_t> content = patternBytes(700, 8);
    eepromSim->setContents(0x1234, content);
    std::vector<uint8_t> buf(700);
    ASSERT_EQ(eeprom_read(&eeprom, 0x1234, 700, buf.data()), 0);
    EXPECT_EQ(buf, content);
}

// Nothing answers at 0x51: the read returns 118 and leaves three codes in the error list.
TEST_F(PanelInfoTest, AbsentEepromIsAnAddressFailure) {
    eeprom = eeprom_device{&bridge, 0x51, EEPROM_TYPE_24AA256};
    uint8_t buf[4];
    EXPECT_EQ(eeprom_read(&eeprom, 0, 4, buf), 118);
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{56, 95, 95}));
}

// The checked values are the ones hwinfoBytes writes; the name lookups map known indices to names
// and unknown ones, including -1, to "invalid".
TEST_F(PanelInfoTest, HardwareInformation) {
    attachEeprom(32768, 2, EEPROM_TYPE_24AA256);
    eepromSim->setContents(0, hwinfoBytes(1));
    hwinfo_record hw;
    ASSERT_EQ(pl_hwinfo_init(&hw, &eeprom), 0);
    EXPECT_EQ(int64_t(hw.vcom.dac_x1), 63);
    EXPECT_EQ(int64_t(hw.vcom.dac_y2), 9800);
    EXPECT_EQ(int64_t(hw.vcom.vgneg_mv), -20000);
    EXPECT_EQ(int64_t(hw.vcom.swing_ideal), 47000);
    EXPECT_EQ(int64_t(hw.adc_scale_2), -4);
    EXPECT_STREQ(hw.board_type, "Raven-2 ");
    pl_hwinfo_log(&hw);
    EXPECT_EQ(countLines("hwinfo : VCOM DAC info: dac[63]=4586, dac[189]=9800"), 1u);
    EXPECT_EQ(countLines("hwinfo : Board type: Raven-2 , version: 1.2"), 1u);
    EXPECT_EQ(countLines("hwinfo : vcom_mode=0, hv_pmic=MAX17135, vcom_dac=0, vcom_adc=0"), 1u);
    EXPECT_EQ(countLines("hwinfo : io_config=0, i2c_mode=S1D13524, temp_sensor=LM75, frame_buffer=0"), 1u);
    EXPECT_EQ(countLines("hwinfo : epdc_ref=S1D13524, adc_scale_1=3, adc_scale_2=-4"), 1u);
    EXPECT_EQ(logLines().size(), 8u);
    EXPECT_STREQ(pl_hwinfo_hvPmic(2), "TPS65185");
    EXPECT_STREQ(pl_hwinfo_i2cMode(4), "SC18IS6XX");
    EXPECT_STREQ(pl_hwinfo_tempSensor(2), "invalid");
    EXPECT_STREQ(pl_hwinfo_epdcRef(2), "S1D13541");
    EXPECT_STREQ(pl_hwinfo_epdcRef(-1), "invalid");
}

// Three refusals, each -1 with its own log line: CRC one off, version 2, and an address with no
// device.
TEST_F(PanelInfoTest, HardwareInformationRefusals) {
    attachEeprom(32768, 2, EEPROM_TYPE_24AA256);
    hwinfo_record hw;
    eepromSim->setContents(0, hwinfoBytes(1, 1));
    EXPECT_EQ(pl_hwinfo_init(&hw, &eeprom), -1);
    EXPECT_EQ(countLines("hwinfo : CRC mismatch: "), 1u);
    eepromSim->setContents(0, hwinfoBytes(2));
    EXPECT_EQ(pl_hwinfo_init(&hw, &eeprom), -1);
    EXPECT_EQ(countLines("hwinfo : Unsupported version number: 2, required version is 1"), 1u);
    eeprom_device missing{&bridge, 0x57, EEPROM_TYPE_24AA256};
    EXPECT_EQ(pl_hwinfo_init(&hw, &missing), -1);
    EXPECT_EQ(countLines("hwinfo : Failed to read EEPROM contents"), 1u);
}

// Filling with 0x55 first shows which fields init sets: magic, version, vcom, lengths, checksum
// 0xFFFF, reserved 0xFF and a cleared panel id, while panel_type is kept.
TEST_F(PanelInfoTest, DisplayInformationDefaults) {
    dispinfo_record d;
    memset(&d, 0x55, sizeof d);
    memset(d.panel_type, 0, sizeof d.panel_type);
    strcpy(d.panel_type, "eInk moebius");
    ASSERT_EQ(pl_dispinfo_init_fatfs(&d, -2500), 0);
    EXPECT_EQ(0, memcmp(d.magic, "PLWF", 4));
    EXPECT_EQ(d.version[0], 1);
    EXPECT_EQ(d.version[1], 0);
    EXPECT_EQ(d.panel_id[0], 0);
    EXPECT_STREQ(d.panel_type, "eInk moebius");  // kept
    EXPECT_EQ(int64_t(d.vcom), -2500);
    EXPECT_EQ(d.reserved[15], 0xFF);
    EXPECT_EQ(int64_t(d.waveform_full_length), 0);
    EXPECT_EQ(int64_t(d.checksum), 0xFFFF);
    EXPECT_EQ(pl_dispinfo_init_fatfs(nullptr, 0), 2);
    pl_dispinfo_log(&d);
    EXPECT_EQ(countLines("dispinfo : Panel Type: eInk moebius"), 1u);
    EXPECT_EQ(countLines("dispinfo : VCOM: -2500"), 1u);
    wflib_reader reader{};
    rc_file handle = nullptr;
    // Probing a missing file returns 116 and leaves 115 in the error list.
    EXPECT_EQ(probe_dispinfo(&d, &reader, &handle, "/nonexistent/wf.wbf", 5000), 116);
    EXPECT_EQ(errorList(), (std::vector<unsigned short>{115}));
}

// The repeated values in 1000..2499 give the encoder matches; the decoded 3000 bytes must reach
// the board unchanged and marked valid.
TEST_F(PanelInfoTest, WaveformFromEepromReachesTheController) {
    attachEeprom(32768, 2, EEPROM_TYPE_24AA256);
    std::vector<uint8_t> wf = patternBytes(3000, 21);
    for (size_t i = 1000; i < 2500; ++i) wf[i] = uint8_t(i / 100);  // compressible part
    storeWaveform(wf, uint32_t(wf.size()));
    ASSERT_EQ(pl_wflib_init_eeprom(&port.epdc.wflib, &source, &eeprom, &dispinfo), 0);
    EXPECT_EQ(countLines("wflib : EEPROM + LZSS (S042_T1.1)"), 1u);
    EXPECT_EQ(int64_t(port.epdc.wflib.size), 3000);
    ASSERT_EQ(s1d13524_load_wflib(&port.epdc), 0);
    EXPECT_EQ(board->waveform(), wf);
    EXPECT_TRUE(board->waveformValid());
    // The source is not a file: nothing was closed, a second load works.
    EXPECT_EQ(port.epdc.wflib.source, &source);
    // A second load from the same source must also succeed and give the same bytes.
    ASSERT_EQ(s1d13524_load_wflib(&port.epdc), 0);
    EXPECT_EQ(board->waveform(), wf);
}

// init accepts every case; the fault only shows when load_wflib decodes, returning 97 with a
// case-specific pair of codes.
TEST_F(PanelInfoTest, CorruptEepromWaveformsAreRefused) {
    attachEeprom(32768, 2, EEPROM_TYPE_24AA256);
    std::vector<uint8_t> wf = patternBytes(1000, 5);
    struct Case {
        const char* what;
        uint32_t announced;
        int crcDelta;
        std::vector<unsigned short> list;
    } cases[] = {
        {"bad CRC", 1000, 1, {22, 15}},
        {"stream shorter than announced", 1200, 0, {19, 15}},
        {"stream longer than announced", 800, 0, {19, 15}},
    };
    for (const Case& c : cases) {
        // Cleared per case so the comparison sees only this load's codes.
        epdc_err_clearErrorList();
        storeWaveform(wf, c.announced, c.crcDelta);
        ASSERT_EQ(pl_wflib_init_eeprom(&port.epdc.wflib, &source, &eeprom, &dispinfo), 0) << c.what;
        EXPECT_EQ(s1d13524_load_wflib(&port.epdc), 97) << c.what;
        EXPECT_EQ(errorList(), c.list) << c.what;
    }
    // A compressed length beyond the EEPROM is refused before anything is read.
    storeWaveform(wf, 1000);
    // Both lengths, one just under the device size and one near the top of uint32_t, are refused
    // by init itself with 117 and a log line each.
    dispinfo.waveform_lzss_length = 32767 - 292 - 2;
    EXPECT_EQ(pl_wflib_init_eeprom(&port.epdc.wflib, &source, &eeprom, &dispinfo), 117);
    dispinfo.waveform_lzss_length = 0xFFFFFFF0u;
    EXPECT_EQ(pl_wflib_init_eeprom(&port.epdc.wflib, &source, &eeprom, &dispinfo), 117);
    EXPECT_EQ(countLines("does not fit the EEPROM"), 2u);
    // A truncated EEPROM: the stream runs past the device's last byte.
    attachEeprom(1024, 2, EEPROM_TYPE_24AA256);
    eeprom_device small{&bridge, kEepromAddress, EEPROM_TYPE_24LC014};
    storeWaveform(std::vector<uint8_t>(10, 1), 10);
    EXPECT_EQ(pl_wflib_init_eeprom(&port.epdc.wflib, &source, &small, &dispinfo), 117);
}

TEST_F(PanelInfoTest, FailedEepromReadEndsTheDecoder) {
    attachEeprom(32768, 2, EEPROM_TYPE_24AA256);
    std::vector<uint8_t> wf = patternBytes(500, 6);
    storeWaveform(wf, 500);
    ASSERT_EQ(pl_wflib_init_eeprom(&port.epdc.wflib, &source, &eeprom, &dispinfo), 0);
    // Detaching after init makes the decoder's reads fail midway; load returns 97, logs the failed
    // read, and the list ends with 19 then 15 whatever precedes them.
    board->detachI2c(kEepromAddress);
    EXPECT_EQ(s1d13524_load_wflib(&port.epdc), 97);
    EXPECT_EQ(countLines("wflib : Failed to read LZSS data from EEPROM"), 1u);
    std::vector<unsigned short> list = errorList();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[list.size() - 2], 19);
    EXPECT_EQ(list.back(), 15);
}

} // namespace

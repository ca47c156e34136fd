// Every command's bytes on the wire, as the chip receives them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "chip_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each case holds a name for failure messages, a call that issues exactly one command, and the
// exact bytes the chip should receive for that command.
struct Case {
    const char* name;
    std::function<int(cApi_Command&)> send;
    Bytes wire;
};

// Appends length bytes counting up from first, wrapping at 256. For example,
// withData({0x04,0,0,0}, 5, 0x10) gives 04 00 00 00 10 11 12 13 14, which is the head followed by
// the first five bytes of data.
Bytes withData(Bytes head, size_t length, uint8_t first) {
    for (size_t i = 0; i < length; ++i) head.push_back(uint8_t(first + i));
    return head;
}

} // namespace

TEST_F(ChipTest, CommandBytesOnTheWire) {
    static const uint8_t data[8] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    static const uint32_t freqs[2] = {174928, 229072};
    // The crystal frequency 19200000 is 0x0124F800, so it appears little-endian as 00 F8 24 01 in
    // bytes 4 to 7 of the POWER_UP wire bytes.
    const _get_power_up_args__data powerUp{1, 1, 7, 40, 19200000, 37, 24};
    // Multi-byte arguments go out little-endian. FLASH_LOAD 0x00012345 becomes 45 23 01 00. The
    // frequencies 174928 (0x0002AB50) and 229072 (0x00037ED0) become 50 AB 02 00 and D0 7E 03 00.
    const Case cases[] = {
        {"POWER_UP", [&](cApi_Command& a) { return a.power_up__command(&powerUp); },
         {0x01, 0x80, 0x17, 40, 0x00, 0xF8, 0x24, 0x01, 37, 0x10, 0, 0, 0, 24, 0, 0}},
        {"HOST_LOAD", [](cApi_Command& a) { return a.host_load__command(5, data); },
         withData({0x04, 0, 0, 0}, 5, 0x10)},
        {"FLASH_LOAD", [](cApi_Command& a) { return a.flash_load__command(0x00012345); },
         {0x05, 0, 0, 0, 0x45, 0x23, 0x01, 0x00, 0, 0, 0, 0}},
        {"flash write", [](cApi_Command& a) { return a.host_to_flash_write__command(3, data); },
         withData({0x05, 0xF0, 0x0C, 0xED, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}, 3, 0x10)},
        {"flash property set", [](cApi_Command& a) { return a.Flash_Set_Property(0x0201, 0xABCD); },
         {0x05, 0x10, 0, 0, 0x01, 0x02, 0xCD, 0xAB}},
        {"flash erase", [](cApi_Command& a) { return a.Erase_Flash(); }, {0x05, 0xFF, 0xDE, 0xC0}},
        {"LOAD_INIT", [](cApi_Command& a) { return a.load_init__command(); }, {0x06, 0}},
        {"BOOT", [](cApi_Command& a) { return a.boot__command(); }, {0x07, 0}},
        {"GET_PART_INFO", [](cApi_Command& a) { return a.get_part_info__command(); }, {0x08, 0}},
        {"GET_SYS_STATE", [](cApi_Command& a) { return a.get_sys_state__command(); }, {0x09, 0}},
        {"GET_POWER_UP_ARGS", [](cApi_Command& a) { return a.get_power_up_args__command(); }, {0x0A, 0}},
        {"READ_OFFSET", [](cApi_Command& a) { return a.read_offset__command(0x1234); }, {0x10, 0, 0x34, 0x12}},
        {"GET_FUNC_INFO", [](cApi_Command& a) { return a.get_func_info__command(); }, {0x12, 0}},
        {"SET_PROPERTY", [](cApi_Command& a) { return a.set_property__command(0xB400, 0x2003); },
         {0x13, 0, 0x00, 0xB4, 0x03, 0x20}},
        {"GET_PROPERTY", [](cApi_Command& a) { return a.get_property__command(0x1710); }, {0x14, 0x01, 0x10, 0x17}},
        {"GET_DIGITAL_SERVICE_LIST", [](cApi_Command& a) { return a.get_digital_service_list__command(0xFE); },
         {0x80, 0x02}},
        {"START_DIGITAL_SERVICE",
         [](cApi_Command& a) { return a.start_digital_service__command(3, 0xE1C238A1, 0x00000012); },
         {0x81, 0x01, 0, 0, 0xA1, 0x38, 0xC2, 0xE1, 0x12, 0, 0, 0}},
        {"STOP_DIGITAL_SERVICE", [](cApi_Command& a) { return a.stop_digital_service__command(0, 0x1234, 7); },
         {0x82, 0x00, 0, 0, 0x34, 0x12, 0, 0, 7, 0, 0, 0}},
        {"GET_DIGITAL_SERVICE_DATA ack", [](cApi_Command& a) { return a.get_digital_service_data__command(false, true); },
         {0x84, 0x01}},
        {"GET_DIGITAL_SERVICE_DATA status only",
         [](cApi_Command& a) { return a.get_digital_service_data__command(true, false); }, {0x84, 0x10}},
        {"DAB_TUNE_FREQ", [](cApi_Command& a) { return a.dab_tune_freq__command(7, 12, 0x0102); },
         {0xB0, 0x03, 12, 0, 0x02, 0x01}},
        {"DAB_DIGRAD_STATUS acks", [](cApi_Command& a) { return a.dab_digrad_status__command(true, false, true); },
         {0xB2, 0x09}},
        {"DAB_DIGRAD_STATUS attune", [](cApi_Command& a) { return a.dab_digrad_status__command(false, true, false); },
         {0xB2, 0x04}},
        {"DAB_GET_EVENT_STATUS", [](cApi_Command& a) { return a.dab_get_event_status__command(true); }, {0xB3, 0x01}},
        {"DAB_GET_ENSEMBLE_INFO", [](cApi_Command& a) { return a.dab_get_ensemble_info__command(); }, {0xB4, 0}},
        {"DAB_GET_SERVICE_LINKING_INFO",
         [](cApi_Command& a) { return a.dab_get_service_linking_info__command(0x0A0B0C0D); },
         {0xB7, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}},
        {"DAB_SET_FREQ_LIST", [](cApi_Command& a) { return a.dab_set_freq_list__command(2, freqs); },
         {0xB8, 2, 0, 0, 0x50, 0xAB, 0x02, 0x00, 0xD0, 0x7E, 0x03, 0x00}},
        {"DAB_GET_FREQ_LIST", [](cApi_Command& a) { return a.dab_get_freq_list__command(); }, {0xB9, 0}},
        {"DAB_GET_COMPONENT_INFO", [](cApi_Command& a) { return a.dab_get_component_info__command(0x11223344, 0x5566); },
         {0xBB, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0, 0}},
        {"DAB_GET_TIME", [](cApi_Command& a) { return a.dab_get_time__command(1); }, {0xBC, 1}},
        {"DAB_GET_AUDIO_INFO", [](cApi_Command& a) { return a.dab_get_audio_info__command(); }, {0xBD, 0}},
        {"DAB_GET_FREQ_INFO", [](cApi_Command& a) { return a.dab_get_freq_info__command(); }, {0xBF, 0}},
        {"TEST_GET_RSSI", [](cApi_Command& a) { return a.test_get_rssi__command(); }, {0xE5, 0}},
        {"DAB_TEST_GET_BER_INFO", [](cApi_Command& a) { return a.dab_test_get_ber_info__command(); }, {0xE8, 0}},
    };
    // Clearing the chip's log before each case makes sure each call produced exactly one write,
    // compared as a whole. lastCommand must then equal the opcode in the first wire byte.
    for (const Case& c : cases) {
        chip().clearCommands();
        EXPECT_EQ(c.send(*api), SUCCESS) << c.name;
        EXPECT_EQ(chip().commands(), std::vector<Bytes>{c.wire}) << c.name;
        EXPECT_EQ(api->lastCommand(), c.wire[0]) << c.name;
    }
}

// Each combined operation must send one command, and the two must appear in call order. The
// address 0x0102 goes out as 02 01.
TEST_F(ChipTest, CommandBytesOfTheCombinedOperations) {
    uint8_t storage[3];
    uint16_t value = 0;
    chip().clearCommands();
    EXPECT_EQ(api->read_storage(0x0102, sizeof storage, storage), SUCCESS);
    EXPECT_EQ(api->Flash_Get_Properties(0x0304, &value), SUCCESS);
    EXPECT_EQ(chip().commands(), (std::vector<Bytes>{{0x16, 0, 0x02, 0x01}, {0x05, 0x11, 0x04, 0x03}}));
}

TEST_F(ChipTest, OversizedLoadsAreRefusedWithoutATransfer) {
    // The buffer is one byte larger than a host load allows. It is also far larger than one flash
    // write, so the same buffer serves both oversized calls.
    std::vector<uint8_t> big(cApi_Command::kMaxHostLoad + 1, 0xAA);
    const uint64_t before = bridge().transfers();
    EXPECT_EQ(api->host_load__command(big.size(), big.data()), INVALID_INPUT);
    EXPECT_EQ(api->host_to_flash_write__command(cApi_Command::kMaxFlashWrite + 1, big.data()), INVALID_INPUT);
    // The size checks come before any transfer, so the bridge's transfer counter does not move.
    EXPECT_EQ(bridge().transfers(), before);

    EXPECT_EQ(api->host_load__command(cApi_Command::kMaxHostLoad, big.data()), SUCCESS);
    // A load of exactly the limit is accepted and sent as the 4-byte header followed by the data.
    EXPECT_EQ(lastSent().size(), 4 + cApi_Command::kMaxHostLoad);
}

TEST_F(ChipTest, FlashWritesAdvanceTheWriteAddress) {
    std::vector<uint8_t> chunk(cApi_Command::kMaxFlashWrite, 0x5A);
    ASSERT_EQ(api->host_to_flash_write__command(chunk.size(), chunk.data()), SUCCESS);
    // The second write is a 16-byte header plus 10 data bytes, so 26 bytes in all.
    ASSERT_EQ(api->host_to_flash_write__command(10, chunk.data()), SUCCESS);
    const Bytes second = lastSent();
    ASSERT_EQ(second.size(), 26u);
    // The address field in bytes 8 and 9 has moved on by the first chunk and reads 4080. Byte 12
    // carries the length of this write, 10.
    EXPECT_EQ(second[8] | (second[9] << 8), 4080);
    EXPECT_EQ(second[12], 10);
}

// With no hardware access, every operation answers COMMAND_ERROR instead of using the missing
// port.
TEST_F(ChipTest, WithoutHardwareAccessEveryOperationIsACommandError) {
    cApi_Command none(nullptr);
    _get_part_info__data info{};
    _status_bits status{};
    EXPECT_EQ(none.load_init__command(), COMMAND_ERROR);
    EXPECT_EQ(none.getPartinfo(&info), COMMAND_ERROR);
    EXPECT_EQ(none.get_part_info__reply(&info), COMMAND_ERROR);
    EXPECT_EQ(none.read_status(&status), COMMAND_ERROR);
}

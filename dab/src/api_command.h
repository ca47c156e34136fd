#pragma once
// One operation per receiver command.  A command operation (…__command)
// builds the bytes in cmd_arg and sends them; a reply operation (…__reply)
// reads and decodes the reply, and only right after its own command: any
// other order is COMMAND_ERROR without a transfer.  The getters do both.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "chip_buffers.h"
#include "chip_records.h"
#include "dab/dab_metrics.h"
#include "hw_access.h"
#include "return_code.h"

class cApi_Command {
public:
    static constexpr size_t kMaxHostLoad = 4092;
    static constexpr size_t kMaxFlashWrite = 4080;
    static constexpr size_t kMaxStorageRead = kReplyBufferSize - 4;
    // Lists this long or longer are read in windows.
    static constexpr uint32_t kWholeListLimit = 32791;

    // Owns the hardware access; null leaves every operation COMMAND_ERROR.
    explicit cApi_Command(std::unique_ptr<cHw_Access> hw);

    cHw_Access* hw() { return hw_.get(); }
    uint8_t lastCommand() const { return lastCommand_; }

    int read_status(_status_bits* status);

    int power_up__command(const _get_power_up_args__data* args);
    int host_load__command(size_t length, const uint8_t* data);
    int flash_load__command(uint32_t address);
    int host_to_flash_write__command(size_t length, const uint8_t* data);
    int Flash_Set_Property(uint16_t id, uint16_t value);
    int Flash_Get_Properties(uint16_t id, uint16_t* value);
    int Erase_Flash();
    int load_init__command();
    int boot__command();

    int get_part_info__command();
    int get_part_info__reply(_get_part_info__data* info);
    int getPartinfo(_get_part_info__data* info);
    int get_sys_state__command();
    int get_sys_state__reply(_get_sys_state__data* state);
    int getSysState(_get_sys_state__data* state);
    int get_power_up_args__command();
    int get_power_up_args__reply(_get_power_up_args__data* args);
    int read_offset__command(uint16_t offset);
    int get_func_info__command();
    int get_func_info__reply(_get_func_info__data* info);

    int set_property__command(uint16_t id, uint16_t value);
    int get_property__command(uint16_t id);
    int get_property__reply(uint16_t* value);
    int getProperty(uint16_t id, uint16_t* value);
    int read_storage(uint16_t offset, size_t length, uint8_t* destination);

    int get_digital_service_list__command(uint8_t type);
    int get_digital_service_list__reply(uint32_t offset, _get_digital_service_list__data* list);
    int getDigitalServiceList(uint8_t type, uint32_t offset, _get_digital_service_list__data* list,
                              int64_t delay_ms);
    // Makes list bytes [position, position + length) readable through list,
    // moving the window when they lie outside it.
    int realign_service_list_buffer(uint32_t position, uint32_t length, _get_digital_service_list__data* list);
    int start_digital_service__command(uint8_t type, uint32_t sid, uint32_t cid);
    int stop_digital_service__command(uint8_t type, uint32_t sid, uint32_t cid);
    int get_digital_service_data__command(bool statusOnly, bool ack);
    int get_digital_service_data__reply(_get_digital_service_data__data* data);
    int getDigitalServiceData(bool statusOnly, bool ack, _get_digital_service_data__data* data);

    int dab_tune_freq__command(uint8_t injection, uint8_t index, uint16_t antcap);
    int dab_digrad_status__command(bool digradAck, bool attune, bool stcAck);
    int dab_digrad_status__reply(dab_metrics_digital* metrics);
    int digRadioState(bool digradAck, bool attune, bool stcAck, dab_metrics_digital* metrics);
    int dab_get_event_status__command(bool ack);
    int dab_get_event_status__reply(_dab_get_event_status__data* status);
    int getEventStatus(bool ack, _dab_get_event_status__data* status, int64_t delay_ms);
    int dab_get_ensemble_info__command();
    int dab_get_ensemble_info__reply(_dab_get_ensemble_info__data* info);
    int dab_get_service_linking_info__command(uint32_t sid);
    int dab_get_service_linking_info__reply(_dab_get_service_linking_info__data* info);
    int dab_set_freq_list__command(uint8_t count, const uint32_t* frequencies);
    int dab_get_freq_list__command();
    int dab_get_freq_list__reply(_dab_get_freq_list__data* list);
    int dab_get_component_info__command(uint32_t sid, uint32_t cid);
    int dab_get_component_info__reply(_dab_get_component_info__data* info);
    int getComponentInfo(uint32_t sid, uint32_t cid, _dab_get_component_info__data* info);
    int dab_get_time__command(uint8_t type);
    int dab_get_time__reply(_dab_get_time__data* time);
    int getTime(uint8_t type, _dab_get_time__data* time);
    int dab_get_audio_info__command();
    int dab_get_audio_info__reply(_dab_get_audio_info__data* info);
    int getAudioInfo(_dab_get_audio_info__data* info);
    int dab_get_freq_info__command();
    int dab_get_freq_info__reply(_dab_get_freq_info__data* info);
    int test_get_rssi__command();
    int test_get_rssi__reply(int16_t* value);
    int getHighResolutionRssi(int16_t* value);
    int dab_test_get_ber_info__command();
    int dab_test_get_ber_info__reply(_dab_test_get_ber_info__data* ber);
    int getBerInfo(_dab_test_get_ber_info__data* ber);

private:
    // Clears the first length bytes of cmd_arg and sets the opcode.
    void begin(uint8_t opcode, size_t length);
    // Sends cmd_arg[0..length) and records the opcode on success.
    int send(size_t length);
    // Reads length reply bytes after checking that opcode was the last command.
    int readFor(uint8_t opcode, size_t length);
    int readMore(size_t length);  // a longer read of the reply in hand

    std::unique_ptr<cHw_Access> hw_;
    uint8_t lastCommand_ = 0;
    uint8_t serviceListType_ = 0;
    uint32_t flashWriteAddress_ = 0;
};

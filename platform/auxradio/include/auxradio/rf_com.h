#pragma once
// Stand-in for the auxiliary radio module's library (libauxradio): the
// calls the program makes.  The library talks to the module over one serial
// line (tSerial, 115200 baud) with HDLC framing; every call sends one
// request and waits for its answer.  Calls are not meant to interleave: the
// program serialises them with a lock of its own.
//
// Shared failure codes of the calls: 0 common error, -1 NACK, -2 unexpected
// response, -3 time-out (no answer), -9 system time-out (the line could not
// be written), -10 unexpected behaviour (the library is not initialised).
#include <cstdint>

extern "C" {

typedef void (*rf_com_log_fn)(const char* text);
// A radio network interface came up; called on a thread of the library.
typedef void (*rf_com_interface_cb)(uint64_t* address, const char* interfaceName, uint32_t localIp,
                                    uint32_t remoteIp);

void rf_com_registerLog(rf_com_log_fn fn);
// Opens the line.  tunnelPort is the UDP port the radio tunnels use.
// 0 or 1 success, negative error.
int rf_com_init(const char* device, bool master, rf_com_interface_cb interfaceCb, int tunnelPort);
void rf_com_exit();
int rf_com_initialied();

int rf_com_app_is_running();
int rf_com_start_application();
// The texts stay valid until the next call of the same function or exit.
const char* rf_com_get_app_version();
const char* rf_com_get_btl_version();
int rf_com_restart_module();

int rf_com_set_param(int id, const void* data, int size);
// Bytes the module answered (copied up to size) when positive.
int rf_com_get_param(int id, void* buffer, int size);

int rf_com_get_if_state(uint64_t address);
int rf_com_new_if(uint64_t address, uint32_t localIp, uint32_t remoteIp);
int rf_com_delete_if(uint64_t address);

// Sends the file (Intel HEX records, whatever its name ends in; the
// program receives them as "luRadio...bin") to the module's bootloader;
// 1 success.
int rf_com_write_fw(const char* path);
int rf_com_set_app_valid();

int rf_com_check_I2C_device(uint8_t address);

// Share of the frames received since init whose check sum failed.
double rf_com_hdlcErrorRate();

} // extern "C"

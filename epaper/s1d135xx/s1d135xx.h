#pragma once
// Command layer of the Epson S1D135xx e-paper display controllers (S1D13524):
// 16-bit command and parameter words over SPI, framed by chip select and the
// host data/command line.  Every function returns 0 on success or a code of
// the error list, after adding the codes of failed inner steps to the list.
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "epdc_common.h"
#include "pl_wflib.h"

#ifdef __cplusplus
extern "C" {
#endif

// A line that is not wired.
#define S1D135XX_PIN_NONE 0xFFFFFFFFu

typedef struct s1d135xx_pins {
    uint32_t reset;  // reset line
    uint32_t cs;     // chip select (255 on a USB bridge port: the bridge selects by itself)
    uint32_t hrdy;   // ready line; S1D135XX_PIN_NONE: the status register is polled
    uint32_t hdc;    // host data/command line
} s1d135xx_pins;

struct epdc_ctrl;
struct i2c_bridge;
struct hwinfo_record;
struct dispinfo_record;
struct hv_pmic_state;

typedef struct epdc_platform {
    bool (*gpio_get)(unsigned char port, unsigned pin);
    void (*gpio_set)(unsigned char port, unsigned pin, int value);
    unsigned char port;  // transport id handed to both
    struct epdc_ctrl* epdc;
    struct i2c_bridge* i2c;
    struct hwinfo_record* hwinfo;
    struct dispinfo_record* dispinfo;
    struct hv_pmic_state* pmic;
} epdc_platform;

typedef struct s1d135xx_ctx {
    s1d135xx_pins* pins;
    epdc_platform* platform;
    uint16_t statusMask;       // applied to the status word when polling for idle
    uint16_t statusIdleValue;  // masked status word when idle
    uint16_t status;           // status word of the latest poll
    uint16_t previousStatus;
    uint8_t port;              // printed as "[%d]" in every log line
    uint8_t earlyInitDone;
    int temperature;           // degrees C, from s1d13524_update_temp
    uint32_t xres, yres;
    uint8_t idleSeen;
    uint8_t spiPort;           // transport id handed to the word functions
    void (*readWord)(unsigned char port, unsigned short* word);
    void (*writeWord)(unsigned char port, unsigned short word);
    void (*writeWords)(unsigned char port, unsigned short* words, unsigned count);
    uint32_t transferCrc;      // controller's CRC over the last image transfer
} s1d135xx_ctx;

typedef struct pl_wfid {
    const char* path;
    int id;
} pl_wfid;

extern const char wf_refresh[];
extern const char wf_delta[];
extern const char wf_delta_mono[];
extern const char wf_refresh_mono[];
extern const char wf_init[];
extern const pl_wfid epson_epdc_wf_table_s1d13524[];

typedef struct epdc_ctrl {
    int (*set_power)(struct epdc_ctrl* epdc, int state);
    const pl_wfid* wf_table;
    struct dispinfo_record* dispinfo;
    wflib_reader wflib;
    int power_state;
    int temp_mode;    // S1D13524_TEMP_*
    int manual_temp;  // degrees C
    uint32_t xres, yres;
    s1d135xx_ctx* data;
} epdc_ctrl;

enum { S1D13524_TEMP_MANUAL = 0, S1D13524_TEMP_INTERNAL = 1, S1D13524_TEMP_EXTERNAL = 2 };
enum { S1D135XX_POWER_RUN = 0, S1D135XX_POWER_STANDBY = 1, S1D135XX_POWER_SLEEP = 2, S1D135XX_POWER_OFF = 3 };

// Registers and commands used by the layer and its users.
enum {
    S1D135XX_REG_REV_CODE = 0x0000,
    S1D135XX_REG_PROD_CODE = 0x0002,
    S1D135XX_REG_CONF = 0x0004,
    S1D135XX_REG_SOFT_RESET = 0x0008,
    S1D135XX_REG_SYSTEM_STATUS = 0x000A,
    S1D135XX_REG_HOST_MEM_CONF = 0x0142,
    S1D135XX_REG_HOST_MEM_PORT = 0x0154,
    S1D135XX_REG_TRANSFER_CRC = 0x0156,
    S1D135XX_REG_SPI_READ_DATA = 0x0200,
    S1D135XX_REG_SPI_WRITE_DATA = 0x0202,
    S1D135XX_REG_SPI_CTRL = 0x0204,
    S1D135XX_REG_SPI_STATUS = 0x0206,
    S1D135XX_REG_SPI_CS = 0x0208,
    S1D135XX_REG_I2C_STATUS = 0x0218,
    S1D135XX_REG_I2C_CMD = 0x021A,
    S1D135XX_REG_I2C_READ_DATA = 0x021C,
    S1D135XX_REG_I2C_WRITE_DATA = 0x021E,
    S1D135XX_REG_PWR_CTRL = 0x0230,
    S1D135XX_REG_PWR_BYPASS = 0x0232,
    S1D135XX_REG_GPIO_CONF = 0x0250,
    S1D135XX_REG_GPIO_DATA = 0x0252,
    S1D135XX_REG_WF_LOAD = 0x0260,
    S1D135XX_REG_CODE_STATUS = 0x02A8,
    S1D135XX_REG_FRAME_DATA_LENGTH = 0x0300,
    S1D135XX_REG_LINE_DATA_LENGTH = 0x0306,
    S1D135XX_REG_TEMP_CONF = 0x0320,
    S1D135XX_REG_TEMP = 0x0322,
    S1D135XX_REG_WF_CHECKSUM_ERRORS = 0x0338,
    S1D135XX_REG_WF_ADDR_LO = 0x0390,
    S1D135XX_REG_WF_ADDR_HI = 0x0392
};

enum {
    S1D135XX_CMD_INIT_CODE = 0x0000,
    S1D135XX_CMD_INIT_PLL = 0x0001,
    S1D135XX_CMD_RUN = 0x0002,
    S1D135XX_CMD_STBY = 0x0004,
    S1D135XX_CMD_OFF = 0x0005,
    S1D135XX_CMD_INIT_STBY = 0x0006,
    S1D135XX_CMD_INIT_CTLR_MODE = 0x000E,
    S1D135XX_CMD_RD_REG = 0x0010,
    S1D135XX_CMD_WR_REG = 0x0011,
    S1D135XX_CMD_BST_WR_SDR = 0x001D,
    S1D135XX_CMD_BST_END_SDR = 0x001E,
    S1D135XX_CMD_LD_IMG = 0x0020,
    S1D135XX_CMD_LD_IMG_AREA = 0x0022,
    S1D135XX_CMD_LD_IMG_END = 0x0023,
    S1D135XX_CMD_WAIT_DSPE_TRG = 0x0028,
    S1D135XX_CMD_WAIT_DSPE_FREND = 0x0029,
    S1D135XX_CMD_RD_WF_INFO = 0x0030,
    S1D135XX_CMD_UPD_INIT = 0x0032,
    S1D135XX_CMD_UPD_FULL = 0x0033,
    S1D135XX_CMD_UPD_FULL_AREA = 0x0034,
    S1D135XX_CMD_UPD_PART = 0x0035,
    S1D135XX_CMD_UPD_PART_AREA = 0x0036,
    S1D135XX_CMD_GATE_DRV_INIT = 0x0037
};

// Largest piece of a file or image that is read or copied at a time.
enum { S1D135XX_DATA_PIECE = 0x40000 };

// Framing and registers.
void s1d135xx_cmd(s1d135xx_ctx* ctx, uint16_t opcode, const uint16_t* params, size_t count);
uint16_t s1d135xx_read_reg(s1d135xx_ctx* ctx, uint16_t reg);
void s1d135xx_write_reg(s1d135xx_ctx* ctx, uint16_t reg, uint16_t value);
int s1d135xx_read_reg_idle(s1d135xx_ctx* ctx, uint16_t reg, uint16_t* value);
int s1d135xx_write_reg_idle(s1d135xx_ctx* ctx, uint16_t reg, uint16_t value);
bool s1d135xx_is_idle(s1d135xx_ctx* ctx);
int s1d135xx_wait_idle(s1d135xx_ctx* ctx);
int s1d135xx_wait_idle_info(s1d135xx_ctx* ctx, int step);
void s1d135xx_unselect_epdc(s1d135xx_ctx* ctx);

// Identification, resets and set-up.
int s1d135xx_check_prod_code(s1d135xx_ctx* ctx, uint16_t expected);
int s1d13524_check_rev(s1d135xx_ctx* ctx);
int s1d135xx_hard_reset(epdc_platform* platform, s1d135xx_ctx* ctx);
int s1d135xx_soft_reset(s1d135xx_ctx* ctx);
int s1d13524_init_clocks(s1d135xx_ctx* ctx);
int s1d13524_init_ctlr_mode(s1d135xx_ctx* ctx);
int s1d135xx_init_gate_drv(s1d135xx_ctx* ctx);
int s1d135xx_wait_dspe_trig(s1d135xx_ctx* ctx);
int s1d135xx_clear_init(s1d135xx_ctx* ctx);
int s1d13524_clear_init(epdc_ctrl* epdc, uint16_t value);
void s1d135xx_init_update_end(s1d135xx_ctx* ctx);
int s1d135xx_wait_update_end(s1d135xx_ctx* ctx);
int s1d135xx_load_init_code(s1d135xx_ctx* ctx, const char* path);
int s1d135xx_load_wflib(s1d135xx_ctx* ctx, wflib_reader* reader, uint32_t address);
int s1d13524_load_wflib(epdc_ctrl* epdc);

// Power.
int s1d135xx_set_power_state(s1d135xx_ctx* ctx, int state);
int epson_epdc_set_power(epdc_ctrl* epdc, int state);
int epson_epdc_setOff_s1d13524(epdc_ctrl* epdc);
bool epson_epdc_is_idle(epdc_ctrl* epdc);
int s1d135xx_set_epd_power(s1d135xx_ctx* ctx, bool on);
int s1d135xx_wait_epd_power_ok(s1d135xx_ctx* ctx);
bool s1d135xx_epd_power_isOn(s1d135xx_ctx* ctx);
bool s1d135xx_epd_power_isOff(s1d135xx_ctx* ctx);
int s1d135xx_bypass_pwr0(s1d135xx_ctx* ctx, bool on);
int s1d135xx_bypass_pwr1(s1d135xx_ctx* ctx, bool on);
int s1d135xx_bypass_pwrcom(s1d135xx_ctx* ctx, bool on);
int s1d135xx_bypass(s1d135xx_ctx* ctx, bool pwr0, bool com);
int s1d135xx_disable_bypass(s1d135xx_ctx* ctx);

// Images, fill and update.
int s1d135xx_load_image_fb(s1d135xx_ctx* ctx, const void* data, uint16_t mode, const epdc_rect* area,
                           uint32_t length);
int s1d13524_load_image_fb(epdc_ctrl* epdc, const void* data, const epdc_rect* area, uint32_t length);
int s1d135xx_load_image_byFilename(s1d135xx_ctx* ctx, const char* path, uint16_t mode, int unused,
                                   const epdc_rect* area);
uint32_t s1d135xx_calc_crc32(int unused, const char* data, uint32_t length);
int s1d135xx_fill(s1d135xx_ctx* ctx, uint16_t mode, unsigned bpp, const epdc_rect* area, uint8_t grey);
int s1d13524_fill(epdc_ctrl* epdc, const epdc_rect* area, uint8_t grey);
int s1d135xx_pattern_check(s1d135xx_ctx* ctx, uint16_t height, uint16_t width, uint16_t size, uint16_t mode);
int s1d13524_pattern_check(epdc_ctrl* epdc, uint16_t size);
int s1d135xx_update(s1d135xx_ctx* ctx, int wfid, const epdc_rect* area, bool partial, bool waitTrigger);
int pl_epdc_get_wfid(epdc_ctrl* epdc, const char* name);

// Temperature.
int s1d13524_set_temp_mode(epdc_ctrl* epdc, int mode);
int s1d13524_update_temp(epdc_ctrl* epdc);

// The controller's SPI master (panel flash).
int s1d135xx_spi_init(s1d135xx_ctx* ctx, uint16_t divider);
void s1d135xx_spi_chipSelect(s1d135xx_ctx* ctx, bool on);
bool s1d135xx_spi_busy(s1d135xx_ctx* ctx);
int s1d135xx_spi_waitIdle(s1d135xx_ctx* ctx);
int s1d135xx_spi_read(uint16_t divider, s1d135xx_ctx* ctx, uint32_t address, uint8_t* buffer, size_t length);

// System status.
bool s1d135xx_getEpdcSystemState(s1d135xx_ctx* ctx, tstEpdcState* state, bool noWait);
void s1d135xx_initEpdcSystemState(tstEpdcState* state);
void s1d135xx_printEpdcSystemState(s1d135xx_ctx* ctx);
void s1d135xx_printEpdcSystemStateDifference(s1d135xx_ctx* ctx);

#ifdef __cplusplus
}
#endif

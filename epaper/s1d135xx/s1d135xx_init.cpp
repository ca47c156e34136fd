// Identification, resets, clock and mode set-up, instruction code and
// waveform library loads.
#include <cstdlib>

#include "log_time.h"
#include "s1d135xx_wire.h"

namespace {

// The product code, configuration and revision must all match for check_rev to succeed.
constexpr uint16_t kS1d13524ProductCode = 0x004F;
constexpr uint16_t kS1d13524Revision = 0x0100;
constexpr uint16_t kS1d13524Configuration = 0x001F;
// Bit of CODE_STATUS that must be set after the instruction-code load for it to count as accepted.
constexpr uint16_t kCodeAccepted = 0x8000;

// Sends one chunk of the waveform library as its own framed data write.
struct WflibSink {
    // Passed to reader->read as the opaque pointer, so each chunk reaches this controller.
    s1d135xx_ctx* ctx;
};

// Called by the reader for each chunk. It packs little-endian byte pairs (0x34, 0x12 gives 0x1234)
// into batches of up to 256 words on the stack. Each chunk gets its own begin_data and chip-select
// release. It returns -1 for null data or a negative size.
int sendWflibChunk(void* opaque, const void* data, int size) {
    auto* sink = static_cast<WflibSink*>(opaque);
    if (!data || size < 0) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    s1d135xx_begin_data(sink->ctx);
    uint16_t words[256];
    // The chunk is sent as size / 2 words; with an odd size, the last byte is not sent.
    size_t remaining = size_t(size) / 2;
    while (remaining > 0) {
        size_t n = remaining < 256 ? remaining : 256;
        for (size_t i = 0; i < n; ++i) words[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        s1d135xx_send_stream(sink->ctx, words, n);
        bytes += n * 2;
        remaining -= n;
    }
    s1d135xx_set_cs(sink->ctx, 1);
    return 0;
}

} // namespace

extern "C" {

int s1d135xx_check_prod_code(s1d135xx_ctx* ctx, uint16_t expected) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    uint16_t code = s1d135xx_read_reg(ctx, S1D135XX_REG_PROD_CODE);
    if (code != expected) {
        epdc_log("[%d] s1d135xx : product code check failed (is:0x%04X, should:0x%04X)", ctx->port, code, expected);
        return EPDC_ERR_INVALID_PRODUCT_CODE;
    }
    return 0;
}

int s1d13524_check_rev(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    // A product-code failure is added to the error list, and conf and rev are then not read.
    int r = s1d135xx_check_prod_code(ctx, kS1d13524ProductCode);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_S1D135XX_CHECK_PRODUCT_CODE;
    }
    uint16_t conf = s1d135xx_read_reg(ctx, S1D135XX_REG_CONF);
    uint16_t rev = s1d135xx_read_reg(ctx, S1D135XX_REG_REV_CODE);
    if (conf == kS1d13524Configuration && rev == kS1d13524Revision) {
        epdc_log("[%d] s1d13524 : valid rev (0x%04u) and conf (0x%04u)", ctx->port, unsigned(rev), unsigned(conf));
        return 0;
    }
    epdc_log("[%d] s1d13524 : Invalid rev/conf values", ctx->port);
    return EPDC_ERR_INVALID_REV_OR_CONF;
}

int s1d135xx_hard_reset(epdc_platform* platform, s1d135xx_ctx* ctx) {
    if (!platform || !ctx || !ctx->pins || !platform->gpio_set) return EPDC_ERR_INVALID_PARAMETER;
    const s1d135xx_pins* pins = ctx->pins;
    // With no reset line wired, this returns success without touching any line or waiting.
    if (pins->reset == S1D135XX_PIN_NONE) return 0;
    // HDC and CS are driven high only if they are wired. A 10 ms settle follows, then reset is
    // held low for HARD_RESET_TIME, raised, and left for HARD_RESET_IDLE_TIME before the idle
    // wait.
    if (pins->hdc != S1D135XX_PIN_NONE) platform->gpio_set(platform->port, pins->hdc, 1);
    if (pins->cs != S1D135XX_PIN_NONE) platform->gpio_set(platform->port, pins->cs, 1);
    mdelay(10);
    platform->gpio_set(platform->port, pins->reset, 0);
    epdc_sleep_ms(epdc_getTiming(EPDC_TIMING_HARD_RESET_TIME));
    platform->gpio_set(platform->port, pins->reset, 1);
    epdc_sleep_ms(epdc_getTiming(EPDC_TIMING_HARD_RESET_IDLE_TIME));
    return s1d135xx_wait_or(ctx, 1, EPDC_ERR_S1D135XX_HARD_RESET);
}

int s1d135xx_soft_reset(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    // The SOFT_RESET_IDLE_TIME sleep runs only if the idle wait succeeded.
    s1d135xx_write_reg(ctx, S1D135XX_REG_SOFT_RESET, 0x00FF);
    int r = s1d135xx_wait_or(ctx, EPDC_ERR_STEP_SOFT_RESET, EPDC_ERR_STEP_SOFT_RESET);
    if (r) return r;
    epdc_sleep_ms(epdc_getTiming(EPDC_TIMING_SOFT_RESET_IDLE_TIME));
    return 0;
}

int s1d13524_init_clocks(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    static const uint16_t params[4] = {0x340F, 0x0300, 0x1680, 0x1880};
    s1d135xx_cmd(ctx, S1D135XX_CMD_INIT_PLL, params, 4);
    epdc_log("[%d] s1d13524 : init clocks", ctx->port);
    // A failing wait is logged and reported as STEP_INIT_PLL, not as the result of wait_or; the
    // register writes below run only after the PLL step is idle.
    if (s1d135xx_wait_or(ctx, EPDC_ERR_STEP_INIT_PLL, EPDC_ERR_STEP_INIT_PLL)) {
        epdc_log("[%d] s1d13524 : init clocks failed", ctx->port);
        return EPDC_ERR_STEP_INIT_PLL;
    }
    s1d135xx_write_reg(ctx, 0x0006, 0x0000);
    s1d135xx_write_reg(ctx, 0x001A, 0x0007);
    return s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_AFTER_INIT_CLOCKS);
}

// Also called by s1d13524_clear_init after its UPD_INIT.
int s1d13524_init_ctlr_mode(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    static const uint16_t params[2] = {0x8200, 0x4002};
    s1d135xx_cmd(ctx, S1D135XX_CMD_INIT_CTLR_MODE, params, 2);
    return s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_AFTER_INIT_CTLR_MODE);
}

int s1d135xx_init_gate_drv(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    s1d135xx_cmd(ctx, S1D135XX_CMD_GATE_DRV_INIT, nullptr, 0);
    return s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_AFTER_INIT_GATE_DRV);
}

// Shared by s1d135xx_clear_init and by s1d135xx_update when waitTrigger is set.
int s1d135xx_wait_dspe_trig(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    s1d135xx_cmd(ctx, S1D135XX_CMD_WAIT_DSPE_TRG, nullptr, 0);
    return s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_AFTER_DSPE_TRIG);
}

int s1d135xx_clear_init(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    s1d135xx_cmd(ctx, S1D135XX_CMD_UPD_INIT, nullptr, 0);
    int r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_AFTER_CMD_UPD_INIT);
    if (r) return r;
    // A trigger failure adds its code to the error list and returns EPDC_ERR_CLEAR_INIT.
    r = s1d135xx_wait_dspe_trig(ctx);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_CLEAR_INIT;
    }
    return 0;
}

// Sends UPD_INIT with value, reruns controller-mode set-up, then fills the whole panel at 4 bpp
// with 0xFF (nibble 0xF*17 = 0xFF); each stage's failure adds its inner code and returns that
// stage's error.
int s1d13524_clear_init(epdc_ctrl* epdc, uint16_t value) {
    if (!epdc || !epdc->data) return EPDC_ERR_INVALID_PARAMETER;
    s1d135xx_ctx* ctx = epdc->data;
    s1d135xx_cmd(ctx, S1D135XX_CMD_UPD_INIT, &value, 1);
    int r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_BEFORE_CLEAR_INIT);
    if (r) return r;
    r = s1d13524_init_ctlr_mode(ctx);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_S1D13524_INIT_CTLR_MODE;
    }
    r = s1d135xx_fill(ctx, 0, 4, nullptr, 0xFF);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_S1D135XX_FILL;
    }
    return 0;
}

// Sends WAIT_DSPE_FREND only, with no null check and no wait; s1d135xx_wait_update_end adds the
// idle wait.
void s1d135xx_init_update_end(s1d135xx_ctx* ctx) { s1d135xx_cmd(ctx, S1D135XX_CMD_WAIT_DSPE_FREND, nullptr, 0); }

int s1d135xx_wait_update_end(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    s1d135xx_init_update_end(ctx);
    return s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_UPDATE_END);
}

int s1d135xx_load_init_code(s1d135xx_ctx* ctx, const char* path) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    rc_file file = nullptr;
    if (f_open(&file, path, FA_READ) != FR_OK) {
        epdc_log("[%d] s1d135xx : opening init code file failed (%s)", ctx->port, path ? path : "<empty path>");
        return EPDC_ERR_OPEN_CODE_FILE;
    }
    // The controller must be idle before INIT_CODE; the file is closed on failure.
    if (s1d135xx_wait_or(ctx, 1, EPDC_ERR_CODE_NOT_READY)) {
        f_close(&file);
        return EPDC_ERR_CODE_NOT_READY;
    }
    s1d135xx_cmd(ctx, S1D135XX_CMD_INIT_CODE, nullptr, 0);

    auto* piece = static_cast<uint16_t*>(malloc(S1D135XX_DATA_PIECE));
    if (!piece) {
        epdc_log("[%d] s1d135xx : no memory to transfer init code", ctx->port);
        f_close(&file);
        return EPDC_ERR_TRANSFER_CODE;
    }
    // Counts bytes sent, used only in the mismatch log.
    unsigned long total = 0;
    for (;;) {
        unsigned count = 0;
        if (f_read(&file, piece, S1D135XX_DATA_PIECE, &count) != FR_OK) {
            free(piece);
            f_close(&file);
            return EPDC_ERR_TRANSFER_CODE;
        }
        if (count == 0) break;
        total += count;
        // Each piece gets its own chip-select window and is sent as count / 2 words.
        s1d135xx_set_cs(ctx, 0);
        s1d135xx_send_stream(ctx, piece, count / 2);
        s1d135xx_set_cs(ctx, 1);
    }
    free(piece);
    s1d135xx_set_cs(ctx, 1);
    f_close(&file);

    int r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_NOT_READY_AFTER_CODE);
    if (r) return r;
    const uint16_t standby = 0x0500;
    // After INIT_STBY, a fixed INIT_STANDBY_WAIT sleep runs, then the idle wait; only after that
    // is CODE_STATUS read.
    s1d135xx_cmd(ctx, S1D135XX_CMD_INIT_STBY, &standby, 1);
    epdc_sleep_ms(epdc_getTiming(EPDC_TIMING_INIT_STANDBY_WAIT));
    r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_INIT_STANDBY);
    if (r) return r;
    // With the accepted bit clear, the byte total is logged and EPDC_ERR_CODE_CHECKSUM is
    // returned.
    if (s1d135xx_read_reg(ctx, S1D135XX_REG_CODE_STATUS) & kCodeAccepted) return 0;
    epdc_log("[%d] s1d135xx : init code doesn't match (%lu bytes transfered, file %s)", ctx->port, total, path);
    return EPDC_ERR_CODE_CHECKSUM;
}

// Once the arguments pass, the reader is closed on every path.
int s1d135xx_load_wflib(s1d135xx_ctx* ctx, wflib_reader* reader, uint32_t address) {
    if (!ctx || !reader || !reader->read) return EPDC_ERR_INVALID_PARAMETER;
    uint32_t size = reader->size;
    if (s1d135xx_wait_or(ctx, 1, EPDC_ERR_WFLIB_NOT_READY)) {
        pl_wflib_close(reader);
        return EPDC_ERR_WFLIB_NOT_READY;
    }
    // Address and word count are each split into low and high halves: 0x30000 bytes is 0x18000
    // words, sent as 0x8000 and 1 (size >> 17 equals (size / 2) >> 16).
    const uint16_t params[4] = {uint16_t(address & 0xFFFF), uint16_t(address >> 16), uint16_t((size / 2) & 0xFFFF),
                                uint16_t(size >> 17)};
    s1d135xx_cmd(ctx, S1D135XX_CMD_BST_WR_SDR, params, 4);
    WflibSink sink{ctx};
    int r = reader->read(reader, sendWflibChunk, &sink);
    // Only positive reader codes are added to the error list; negative ones, such as the chunk
    // callback's -1, are not.
    if (r != 0) {
        if (r > 0) epdc_addError(r);
        pl_wflib_close(reader);
        return EPDC_ERR_TRANSFER_WFLIB;
    }
    pl_wflib_close(reader);
    r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_NOT_READY_AFTER_WFLIB);
    if (r) return r;
    // BST_END_SDR is sent only after the data transfer is idle.
    s1d135xx_cmd(ctx, S1D135XX_CMD_BST_END_SDR, nullptr, 0);
    return s1d135xx_wait_or(ctx, 1, EPDC_ERR_NOT_READY_AFTER_BURST_END);
}

int s1d13524_load_wflib(epdc_ctrl* epdc) {
    if (!epdc || !epdc->data) return EPDC_ERR_INVALID_PARAMETER;
    s1d135xx_ctx* ctx = epdc->data;
    // The address is built from two registers: LO 0x0000 and HI 0x0008 give 0x00080000. The same
    // address is used for the burst and for RD_WF_INFO.
    uint32_t address = s1d135xx_read_reg(ctx, S1D135XX_REG_WF_ADDR_LO) |
                       (uint32_t(s1d135xx_read_reg(ctx, S1D135XX_REG_WF_ADDR_HI)) << 16);
    s1d135xx_write_reg(ctx, S1D135XX_REG_WF_LOAD, 0x8001);
    int r = s1d135xx_load_wflib(ctx, &epdc->wflib, address);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_S1D135XX_LOAD_WFLIB;
    }
    const uint16_t params[2] = {uint16_t(address & 0xFFFF), uint16_t(address >> 16)};
    s1d135xx_cmd(ctx, S1D135XX_CMD_RD_WF_INFO, params, 2);
    if (s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_AFTER_RD_WF_INFO)) {
        epdc_log("[%d] s1d13524 : s1d135xx_wait_idle failed", ctx->port);
        return EPDC_ERR_WAIT_IDLE_AFTER_RD_WF_INFO;
    }
    uint16_t errors = s1d135xx_read_reg(ctx, S1D135XX_REG_WF_CHECKSUM_ERRORS);
    // Only bits 8 to 12 are checked, and each set bit adds its own code; 0x1200 adds N_FRAME and
    // TEMPERATURE_REGION, then returns EPDC_ERR_WF_CHECKSUM.
    if ((errors & 0x1F00) == 0) return 0;
    if (errors & 0x1000) epdc_addError(EPDC_ERR_WF_CHECKSUM_N_FRAME);
    if (errors & 0x0800) epdc_addError(EPDC_ERR_WF_CHECKSUM_REGION_POINTER);
    if (errors & 0x0400) epdc_addError(EPDC_ERR_WF_CHECKSUM_MODE_TABLE);
    if (errors & 0x0200) epdc_addError(EPDC_ERR_WF_CHECKSUM_TEMPERATURE_REGION);
    if (errors & 0x0100) epdc_addError(EPDC_ERR_WF_CHECKSUM_WAVEFORM_HEADER);
    return EPDC_ERR_WF_CHECKSUM;
}

} // extern "C"

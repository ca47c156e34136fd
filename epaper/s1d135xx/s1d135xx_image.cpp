// Image loads with CRC read-back, fill, test pattern and display updates.
#include <cstdlib>
#include <cstring>

#include "log_time.h"
#include "pl_crc.h"
#include "s1d135xx_wire.h"

namespace {

// Bit set in the saved host-memory configuration while image data is sent; the CRC read-back
// writes that follow start again from the saved value, so they drop it.
constexpr uint16_t kHostMemTransfer = 0x0010;
// Selects the upper 16 bits of the 32-bit transfer CRC in TRANSFER_CRC; with it clear, the
// register gives the lower 16 bits.
constexpr uint16_t kHostMemCrcHigh = 0x0080;
// Largest scratch buffer of a fill, in words.
constexpr size_t kFillScratchWords = 0x8000;

// Framed load-image command, whole panel or an area.
void sendLoadImage(s1d135xx_ctx* ctx, uint16_t mode, const epdc_rect* area) {
    // With an area, the command carries mode, x, y, width and height, each cut to 12 bits (width
    // 4100 goes out as 4); without one, only the mode word is sent and the whole panel is loaded.
    if (area) {
        const uint16_t p[5] = {mode, uint16_t(area->x & 0x0FFF), uint16_t(area->y & 0x0FFF),
                               uint16_t(area->width & 0x0FFF), uint16_t(area->height & 0x0FFF)};
        s1d135xx_cmd(ctx, S1D135XX_CMD_LD_IMG_AREA, p, 5);
    } else {
        s1d135xx_cmd(ctx, S1D135XX_CMD_LD_IMG, &mode, 1);
    }
}

// Waits for idle and ends the image load.
int finishLoad(s1d135xx_ctx* ctx, int stepBefore, int ownBefore) {
    // If the wait fails, its result is returned and LD_IMG_END is not sent; the second wait uses
    // the LD_IMG_END step both as step and as its own code.
    int r = s1d135xx_wait_or(ctx, stepBefore, ownBefore);
    if (r) return r;
    s1d135xx_cmd(ctx, S1D135XX_CMD_LD_IMG_END, nullptr, 0);
    return s1d135xx_wait_or(ctx, EPDC_ERR_STEP_LOAD_IMG_END, EPDC_ERR_STEP_LOAD_IMG_END);
}

} // namespace

extern "C" {

// The table entries point at these same arrays, so a caller passing wf_delta itself is matched by
// pointer in pl_epdc_get_wfid before any strcmp.
const char wf_refresh[] = "refresh";
const char wf_delta[] = "delta";
const char wf_delta_mono[] = "delta/mono";
const char wf_refresh_mono[] = "refresh/mono";
const char wf_init[] = "init";

// Name-to-id map; the null-path entry stops the search, and a name not found gives -1 from the
// lookup, not from this entry.
const pl_wfid epson_epdc_wf_table_s1d13524[] = {
    {wf_refresh, 2}, {wf_delta, 3}, {wf_delta_mono, 4}, {wf_refresh_mono, 1}, {wf_init, 0}, {nullptr, -1},
};

int s1d135xx_load_image_fb(s1d135xx_ctx* ctx, const void* data, uint16_t mode, const epdc_rect* area,
                           uint32_t length) {
    // Null data is let through only with a length of 0 or 1.
    if (!ctx || (!data && length > 1)) return EPDC_ERR_INVALID_PARAMETER;
    // Saved so the configuration can be restored on failure and used as the base for the transfer
    // and CRC-select writes.
    uint16_t v = s1d135xx_read_reg(ctx, S1D135XX_REG_HOST_MEM_CONF);
    sendLoadImage(ctx, mode, area);
    // A failed wait returns before any data is sent or any register is changed.
    int r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_BEFORE_LOAD_IMAGE);
    if (r) return r;
    s1d135xx_write_reg(ctx, S1D135XX_REG_HOST_MEM_CONF, uint16_t(v | kHostMemTransfer));
    s1d135xx_begin_data(ctx);
    bool sent = s1d135xx_send_memory(ctx, static_cast<const uint8_t*>(data), length);
    // Chip select is released after the single data phase, before any further register access.
    s1d135xx_set_cs(ctx, 1);
    // On failure, the saved configuration is restored and LD_IMG_END is sent with no idle wait.
    if (!sent) {
        epdc_log("[%d] s1d135xx : no memory to transfer the image", ctx->port);
        s1d135xx_write_reg(ctx, S1D135XX_REG_HOST_MEM_CONF, v);
        s1d135xx_cmd(ctx, S1D135XX_CMD_LD_IMG_END, nullptr, 0);
        return EPDC_ERR_TRANSFER_IMAGE_FILE;
    }
    // The CRC is read as two halves: high 0x1234 and low 0xABCD give 0x1234ABCD, which is kept in
    // transferCrc for callers to compare.
    s1d135xx_write_reg(ctx, S1D135XX_REG_HOST_MEM_CONF, uint16_t(v | kHostMemCrcHigh));
    uint32_t high = s1d135xx_read_reg(ctx, S1D135XX_REG_TRANSFER_CRC);
    s1d135xx_write_reg(ctx, S1D135XX_REG_HOST_MEM_CONF, uint16_t(v & 0xFF7F));
    uint32_t low = s1d135xx_read_reg(ctx, S1D135XX_REG_TRANSFER_CRC);
    ctx->transferCrc = (high << 16) + low;
    epdc_log("[%d] s1d135xx : image transfered (crc epdc: 0x%08x)", ctx->port, ctx->transferCrc);
    return finishLoad(ctx, 1, EPDC_ERR_WAIT_IDLE_AFTER_LOAD_IMAGE);
}

// Uses mode 0; a null epdc->data reaches the callee and is rejected there.
int s1d13524_load_image_fb(epdc_ctrl* epdc, const void* data, const epdc_rect* area, uint32_t length) {
    if (!epdc) return EPDC_ERR_INVALID_PARAMETER;
    return s1d135xx_load_image_fb(epdc->data, data, 0, area, length);
}

int s1d135xx_load_image_byFilename(s1d135xx_ctx* ctx, const char* path, uint16_t mode, int /*unused*/,
                                   const epdc_rect* area) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    rc_file file = nullptr;
    // An open failure returns before any command is sent.
    if (f_open(&file, path, FA_READ) != FR_OK) return EPDC_ERR_OPEN_IMAGE_FILE;
    sendLoadImage(ctx, mode, area);
    if (s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_BEFORE_LOAD_IMAGE)) {
        f_close(&file);
        return EPDC_ERR_WAIT_IDLE_BEFORE_LOAD_IMAGE;
    }
    auto* piece = static_cast<uint16_t*>(malloc(S1D135XX_DATA_PIECE));
    // A failed allocation skips the loop and returns the transfer error once the file is closed.
    bool readFailed = piece == nullptr;
    s1d135xx_begin_data(ctx);
    bool first = true;
    while (!readFailed) {
        unsigned count = 0;
        if (f_read(&file, piece, S1D135XX_DATA_PIECE, &count) != FR_OK) {
            readFailed = true;
            break;
        }
        if (count == 0) break;
        // The first piece uses the selection opened by begin_data, and later pieces select again
        // because each piece ends by releasing chip select; a full 0x40000-byte piece is sent as
        // 0x20000 words.
        if (!first) s1d135xx_set_cs(ctx, 0);
        first = false;
        s1d135xx_send_stream(ctx, piece, count / 2);
        s1d135xx_set_cs(ctx, 1);
    }
    free(piece);
    // Releases chip select also when the loop ended before sending anything.
    s1d135xx_set_cs(ctx, 1);
    f_close(&file);
    if (readFailed) return EPDC_ERR_TRANSFER_IMAGE_FILE;
    return finishLoad(ctx, 1, EPDC_ERR_WAIT_IDLE_AFTER_LOAD_IMAGE);
}

// The first argument is ignored; null data yields crc32_init unchanged.
uint32_t s1d135xx_calc_crc32(int /*unused*/, const char* data, uint32_t length) {
    if (!data) return crc32_init;
    return crc32_mpeg2_swaped(crc32_init, reinterpret_cast<const uint8_t*>(data), length);
}

int s1d135xx_fill(s1d135xx_ctx* ctx, uint16_t mode, unsigned bpp, const epdc_rect* area, uint8_t grey) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    sendLoadImage(ctx, mode, area);
    // Without an area, the fill covers the whole panel, with xres and yres cut to 16 bits.
    epdc_rect whole = {0, 0, uint16_t(ctx->xres), uint16_t(ctx->yres)};
    const epdc_rect* a = area ? area : &whole;
    // The width is checked after the load command has gone out.
    if (a->width & 1) {
        epdc_addError(EPDC_ERR_ODD_WIDTH);
        return EPDC_ERR_FILL;
    }
    size_t wordsPerRow;
    uint8_t byte;
    switch (bpp) {
    case 1:
    // 1 and 2 bpp give UNSUPPORTED_BPP; any value other than 4 or 8 gives INVALID_BPP; both return
    // EPDC_ERR_FILL.
    case 2: epdc_addError(EPDC_ERR_UNSUPPORTED_BPP); return EPDC_ERR_FILL;
    case 4:
        // At 4 bpp each word holds four pixels, so width 800 needs 200 words per row; the top
        // nibble of grey fills both halves of each byte, e.g. 0xA7 gives 0xA*17 = 0xAA.
        wordsPerRow = a->width / 4;
        byte = uint8_t(((grey >> 4) & 0x0F) * 17);
        break;
    case 8:
        // At 8 bpp each word holds two pixels, and grey is used as it is.
        wordsPerRow = a->width / 2;
        byte = grey;
        break;
    default: epdc_addError(EPDC_ERR_INVALID_BPP); return EPDC_ERR_FILL;
    }
    // On failure, both the inner code and the step are added to the error list.
    int r = s1d135xx_wait_idle_info(ctx, 1);
    if (r) {
        epdc_addError(r);
        epdc_addError(EPDC_ERR_WAIT_IDLE_BEFORE_FILL);
        return EPDC_ERR_FILL;
    }
    // For 800x600 at 4 bpp, total is 120000 words; the scratch is capped at 32768 words (64 KiB),
    // so it goes out as three full batches and one of 21696 words.
    size_t total = wordsPerRow * a->height;
    size_t scratchWords = total < kFillScratchWords ? total : kFillScratchWords;
    uint16_t* scratch = nullptr;
    // A zero-size fill allocates nothing, skips the loop and goes straight to the final waits.
    if (scratchWords > 0) {
        scratch = static_cast<uint16_t*>(malloc(scratchWords * 2));
        if (!scratch) {
            epdc_log("[%d] s1d135xx : fill: no memory for %zu words", ctx->port, scratchWords);
            // Ends the load with no idle wait when the scratch cannot be allocated.
            s1d135xx_cmd(ctx, S1D135XX_CMD_LD_IMG_END, nullptr, 0);
            epdc_addError(EPDC_ERR_STEP_FILL);
            return EPDC_ERR_FILL;
        }
    }
    s1d135xx_begin_data(ctx);
    while (total > 0) {
        size_t n = total < scratchWords ? total : scratchWords;
        // The stream exchanges bytes in place, so the pattern is renewed.
        memset(scratch, byte, n * 2);
        s1d135xx_send_stream(ctx, scratch, n);
        total -= n;
    }
    s1d135xx_set_cs(ctx, 1);
    free(scratch);
    // A failed data wait is reported with STEP_FILL; a failed wait after LD_IMG_END is reported
    // with STEP_LOAD_IMG_END.
    int steps[2] = {EPDC_ERR_STEP_FILL, EPDC_ERR_STEP_LOAD_IMG_END};
    r = s1d135xx_wait_idle_info(ctx, steps[0]);
    if (r == 0) {
        s1d135xx_cmd(ctx, S1D135XX_CMD_LD_IMG_END, nullptr, 0);
        r = s1d135xx_wait_idle_info(ctx, steps[1]);
        if (r == 0) return 0;
        epdc_addError(r);
        epdc_addError(steps[1]);
        return EPDC_ERR_FILL;
    }
    epdc_addError(r);
    epdc_addError(steps[0]);
    return EPDC_ERR_FILL;
}

// Fixed to mode 0 and 4 bpp.
int s1d13524_fill(epdc_ctrl* epdc, const epdc_rect* area, uint8_t grey) {
    if (!epdc) return EPDC_ERR_INVALID_PARAMETER;
    return s1d135xx_fill(epdc->data, 0, 4, area, grey);
}

int s1d135xx_pattern_check(s1d135xx_ctx* ctx, uint16_t height, uint16_t width, uint16_t size, uint16_t mode) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    // A size of 0 would divide by zero in the square parity, so it is treated as 1.
    if (size == 0) size = 1;
    s1d135xx_cmd(ctx, S1D135XX_CMD_LD_IMG, &mode, 1);
    int r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_BEFORE_PATTERN_CHECK);
    if (r) return r;
    s1d135xx_begin_data(ctx);
    for (unsigned row = 0; row < height; ++row) {
        // One word covers two columns, so col advances by 2. With size 8, row 0 sends 0x0000 for
        // columns 0 to 7 and 0xFFFF for columns 8 to 15, and row 8 inverts this.
        for (unsigned col = 0; col < width; col += 2) {
            bool dark = ((col / size) & 1) != ((row / size) & 1);
            s1d135xx_send_word(ctx, dark ? 0xFFFF : 0x0000);
        }
    }
    s1d135xx_set_cs(ctx, 1);
    r = s1d135xx_wait_or(ctx, 1, EPDC_ERR_WAIT_IDLE_AFTER_PATTERN_CHECK);
    if (r) return r;
    // Unlike finishLoad, no idle wait follows LD_IMG_END here.
    s1d135xx_cmd(ctx, S1D135XX_CMD_LD_IMG_END, nullptr, 0);
    return 0;
}

int s1d13524_pattern_check(epdc_ctrl* epdc, uint16_t size) {
    if (!epdc || !epdc->data) return EPDC_ERR_INVALID_PARAMETER;
    // Height comes from yres and width from xres, with mode 16.
    return s1d135xx_pattern_check(epdc->data, uint16_t(epdc->data->yres), uint16_t(epdc->data->xres), size, 16);
}

int s1d135xx_update(s1d135xx_ctx* ctx, int wfid, const epdc_rect* area, bool partial, bool waitTrigger) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    // The waveform id goes in bits 8 to 11: wfid 3 gives 0x0300, and wfid 18 is cut to 2, giving
    // 0x0200.
    uint16_t mode = uint16_t((wfid & 0x0F) << 8);
    // The command word and its parameters are written by hand inside one chip-select window rather
    // than through s1d135xx_cmd.
    s1d135xx_set_cs(ctx, 0);
    if (area) {
        s1d135xx_send_cmd_word(ctx, partial ? S1D135XX_CMD_UPD_PART_AREA : S1D135XX_CMD_UPD_FULL_AREA);
        s1d135xx_send_word(ctx, mode);
        s1d135xx_send_word(ctx, uint16_t(area->x & 0x0FFF));
        s1d135xx_send_word(ctx, uint16_t(area->y & 0x0FFF));
        s1d135xx_send_word(ctx, uint16_t(area->width & 0x0FFF));
        s1d135xx_send_word(ctx, uint16_t(area->height & 0x0FFF));
        epdc_log("[%d] s1d135xx : update image part fb to offset x:%u y:%u w:%u h:%u", ctx->port,
                 unsigned(area->x), unsigned(area->y), unsigned(area->width), unsigned(area->height));
    } else {
        s1d135xx_send_cmd_word(ctx, partial ? S1D135XX_CMD_UPD_PART : S1D135XX_CMD_UPD_FULL);
        s1d135xx_send_word(ctx, mode);
    }
    s1d135xx_set_cs(ctx, 1);
    // The error code reported depends on whether an area was given.
    int r = s1d135xx_wait_or(ctx, 1, area ? EPDC_ERR_WAIT_IDLE_AFTER_UPDATE_AREA : EPDC_ERR_WAIT_IDLE_AFTER_UPDATE_FULL);
    if (r) return r;
    // A trigger-wait failure adds its code to the error list and returns EPDC_ERR_UPDATE.
    if (waitTrigger) {
        r = s1d135xx_wait_dspe_trig(ctx);
        if (r) {
            epdc_addError(r);
            return EPDC_ERR_UPDATE;
        }
    }
    return 0;
}

// Returns -1 for a null epdc, table or name, or for no match; "delta/mono" gives 4.
int pl_epdc_get_wfid(epdc_ctrl* epdc, const char* name) {
    if (!epdc || !epdc->wf_table || !name) return -1;
    for (const pl_wfid* w = epdc->wf_table; w->path; ++w) {
        if (w->path == name || strcmp(w->path, name) == 0) return w->id;
    }
    return -1;
}

} // extern "C"

// Framing, words, registers and the wait for idle.
#include <cstdlib>
#include <cstring>

#include "s1d135xx_wire.h"
#include "log_time.h"

namespace {

bool lineWired(uint32_t line) { return line != S1D135XX_PIN_NONE; }

// Does nothing when the line is not wired or the platform has no gpio_set hook.
void setLine(s1d135xx_ctx* ctx, uint32_t line, int level) {
    if (!ctx || !lineWired(line)) return;
    epdc_platform* p = ctx->platform;
    if (p && p->gpio_set) p->gpio_set(p->port, line, level);
}

} // namespace

void s1d135xx_set_cs(s1d135xx_ctx* ctx, int level) {
    if (ctx && ctx->pins) setLine(ctx, ctx->pins->cs, level);
}

void s1d135xx_set_hdc(s1d135xx_ctx* ctx, int level) {
    if (ctx && ctx->pins) setLine(ctx, ctx->pins->hdc, level);
}

void s1d135xx_send_word(s1d135xx_ctx* ctx, uint16_t word) {
    // The word is byte-swapped before the port's writeWord hook. Without a hook, nothing is sent.
    if (ctx->writeWord) ctx->writeWord(ctx->spiPort, swap16(word));
}

uint16_t s1d135xx_read_word(s1d135xx_ctx* ctx) {
    unsigned short w = 0;
    // With no readWord hook, w stays 0, which swaps to 0.
    if (ctx->readWord) ctx->readWord(ctx->spiPort, &w);
    return swap16(w);
}

void s1d135xx_send_cmd_word(s1d135xx_ctx* ctx, uint16_t opcode) {
    // A low HDC marks the opcode word. HDC goes back high so the following words are taken as
    // data.
    s1d135xx_set_hdc(ctx, 0);
    s1d135xx_send_word(ctx, opcode);
    s1d135xx_set_hdc(ctx, 1);
}

void s1d135xx_send_stream(s1d135xx_ctx* ctx, uint16_t* words, size_t count) {
    if (!ctx->writeWords || !words) return;
    // The swap happens in place, so the caller's buffer is left swapped afterwards; send_memory
    // uses a scratch copy for this reason.
    for (size_t i = 0; i < count; ++i) words[i] = swap16(words[i]);
    size_t piece = count;
    // Port 0 sends in pieces of the configured buffer size, at least 1 word. For example, 5000
    // words with a size of 2048 go as 2048, 2048 and 904. Other ports send everything in one call.
    if (ctx->spiPort == 0) {
        int configured = epdc_getTiming(EPDC_TIMING_SPI_BUF_SIZE);
        piece = configured > 0 ? size_t(configured) : 1;
    }
    while (count > 0) {
        size_t n = count < piece ? count : piece;
        ctx->writeWords(ctx->spiPort, words, static_cast<unsigned>(n));
        words += n;
        count -= n;
    }
}

// Chip select is left low so the caller can stream data into the same frame.
// s1d135xx_unselect_epdc ends the frame.
void s1d135xx_begin_data(s1d135xx_ctx* ctx) {
    s1d135xx_set_cs(ctx, 0);
    s1d135xx_send_cmd_word(ctx, S1D135XX_CMD_WR_REG);
    s1d135xx_send_word(ctx, S1D135XX_REG_HOST_MEM_PORT);
}

bool s1d135xx_send_memory(s1d135xx_ctx* ctx, const uint8_t* data, size_t length) {
    // An odd trailing byte is dropped: a length of 7 sends 3 words. A length below 2 returns true
    // without allocating.
    size_t words = length / 2;
    if (words == 0) return true;
    // The scratch buffer holds every word when they fit in S1D135XX_DATA_PIECE bytes; otherwise it
    // holds one piece. It keeps data unchanged despite the in-place swap.
    size_t scratchWords = words * 2 < S1D135XX_DATA_PIECE ? words : S1D135XX_DATA_PIECE / 2;
    auto* scratch = static_cast<uint16_t*>(malloc(scratchWords * 2));
    if (!scratch) return false;
    while (words > 0) {
        size_t n = words < scratchWords ? words : scratchWords;
        memcpy(scratch, data, n * 2);
        s1d135xx_send_stream(ctx, scratch, n);
        data += n * 2;
        words -= n;
    }
    free(scratch);
    return true;
}

int s1d135xx_wait_or(s1d135xx_ctx* ctx, int step, int own) {
    // The wait's own code goes to the error list, and the caller-chosen code is returned instead.
    int r = s1d135xx_wait_idle_info(ctx, step);
    if (r == 0) return 0;
    epdc_addError(r);
    return own;
}

extern "C" {

// The whole command is framed by chip select low and high. With null params, only the opcode is
// sent.
void s1d135xx_cmd(s1d135xx_ctx* ctx, uint16_t opcode, const uint16_t* params, size_t count) {
    if (!ctx) return;
    s1d135xx_set_cs(ctx, 0);
    s1d135xx_send_cmd_word(ctx, opcode);
    for (size_t i = 0; params && i < count; ++i) s1d135xx_send_word(ctx, params[i]);
    s1d135xx_set_cs(ctx, 1);
}

uint16_t s1d135xx_read_reg(s1d135xx_ctx* ctx, uint16_t reg) {
    if (!ctx) return 0;
    s1d135xx_set_cs(ctx, 0);
    s1d135xx_send_cmd_word(ctx, S1D135XX_CMD_RD_REG);
    s1d135xx_send_word(ctx, reg);
    // The controller returns one word ahead of the register value, and it is discarded here.
    s1d135xx_read_word(ctx);  // dummy word
    uint16_t value = s1d135xx_read_word(ctx);
    s1d135xx_set_cs(ctx, 1);
    return value;
}

void s1d135xx_write_reg(s1d135xx_ctx* ctx, uint16_t reg, uint16_t value) {
    const uint16_t params[2] = {reg, value};
    s1d135xx_cmd(ctx, S1D135XX_CMD_WR_REG, params, 2);
}

// value may be null; the register is still read.
int s1d135xx_read_reg_idle(s1d135xx_ctx* ctx, uint16_t reg, uint16_t* value) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    int r = s1d135xx_wait_idle(ctx);
    if (r) return r;
    uint16_t v = s1d135xx_read_reg(ctx, reg);
    if (value) *value = v;
    return 0;
}

int s1d135xx_write_reg_idle(s1d135xx_ctx* ctx, uint16_t reg, uint16_t value) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    int r = s1d135xx_wait_idle(ctx);
    if (r) return r;
    s1d135xx_write_reg(ctx, reg, value);
    return 0;
}

bool s1d135xx_is_idle(s1d135xx_ctx* ctx) {
    if (!ctx || !ctx->pins) return false;
    // Without an HRDY pin, the status register is read. The old word moves to previousStatus for
    // the difference printout, and idle means the masked status equals statusIdleValue.
    if (ctx->pins->hrdy == S1D135XX_PIN_NONE) {
        uint16_t status = s1d135xx_read_reg(ctx, S1D135XX_REG_SYSTEM_STATUS);
        ctx->previousStatus = ctx->status;
        ctx->status = status;
        return (status & ctx->statusMask) == ctx->statusIdleValue;
    }
    epdc_platform* p = ctx->platform;
    // With an HRDY pin, its level decides. A missing gpio_get hook counts as not idle.
    return p && p->gpio_get ? p->gpio_get(p->port, ctx->pins->hrdy) : false;
}

int s1d135xx_wait_idle(s1d135xx_ctx* ctx) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    return s1d135xx_wait_idle_info(ctx, 1);
}

int s1d135xx_wait_idle_info(s1d135xx_ctx* ctx, int step) {
    if (!ctx) return EPDC_ERR_INVALID_PARAMETER;
    int budget = epdc_getTiming(EPDC_TIMING_WAIT_HRDY_TIMEOUT);
    int interval = epdc_getTiming(EPDC_TIMING_WAIT_HRDY_INTERVAL);
    // An interval below 1 ms would never use up the budget.
    if (interval < 1) interval = 1;
    for (;;) {
        bool idle = s1d135xx_is_idle(ctx);
        // Idle counts only while budget remains. With a timeout of 100 and an interval of 10, the
        // check made after the tenth sleep (budget 0) is not accepted. A timeout of 0 or less
        // fails at once.
        if (idle && budget > 0) {
            ctx->idleSeen = 1;
            return 0;
        }
        if (budget <= 0) break;
        epdc_sleep_ms(interval);
        budget -= interval;
    }
    // Steps below 2 give the plain message. Larger steps are named through their error
    // description.
    if (step < 2)
        epdc_log("[%d] s1d135xx : HRDY timeout (0x%04u)", ctx->port, unsigned(ctx->status));
    else
        epdc_log("[%d] s1d135xx : HRDY timeout after '%s' (0x%04u)", ctx->port, epdc_errorDescription(step),
                 unsigned(ctx->status));
    // idleSeen is set on the time-out path as well.
    ctx->idleSeen = 1;
    // The printed status is current only when no HRDY pin is wired, because only then does is_idle
    // re-read it.
    s1d135xx_printEpdcSystemState(ctx);
    return EPDC_ERR_HRDY_TIMEOUT;
}

void s1d135xx_unselect_epdc(s1d135xx_ctx* ctx) { s1d135xx_set_cs(ctx, 1); }

} // extern "C"

// Epson S1D13524 panel controller: CRC check after a transfer, the wait icon
// and the demonstration operations.
#include <algorithm>

#include "epd_cntrl_epson.h"
#include "epson_hw.h"
#include "kt/tFile.h"
#include "log_time.h"
#include "pl_crc.h"
#include "tImage.h"

namespace {

// Left or top edge of the icon: 0 centre, 1 near edge, 2 far edge.
int iconEdge(int position, unsigned panel, unsigned icon) {
    // For a panel 800 wide and an icon 100 wide: 1 gives 10, 2 gives 690, and any other value
    // gives 350.
    if (position == 1) return 10;
    if (position == 2) return int(panel) - 10 - int(icon);
    return (int(panel) - int(icon)) / 2;
}

} // namespace

// Returns true when nothing has been sent since `init`. Otherwise it compares the CRC of the
// buffer that was sent, the part buffer while an area is pending, with the CRC recorded during the
// transfer.
bool epd_cntrl_epson::checkCrc(bool fastReaction) {
    if (!m_inited || !m_imageTransferred) return true;
    uint32_t computed;
    if (fastReaction) {
        tLockGuard guard(fastLock, "checkCrc");
        computed = crc32_mpeg2_swaped(crc32_init, fastFb->buf(), fastFb->fbByteCount());
    } else {
        tLockGuard guard(partLock, "checkCrc");
        const epdc_framebuffer* fb = (m_areaPending && partFb) ? partFb.get() : mainFb.get();
        computed = crc32_mpeg2_swaped(crc32_init, fb->buf(), fb->fbByteCount());
    }
    if (computed == m_hw->ctx.transferCrc) return true;
    log_td(tString::sprintfmt("crc MISMATCH (is %08X, should: %08X)", computed, m_hw->ctx.transferCrc), false);
    return false;
}

bool epd_cntrl_epson::postUpdateProcessing(bool fastReaction, bool waitIcon) {
    const bool ok = checkCrc(fastReaction);
    if (fastReaction) {
        if (waitIcon) {
            // mainFb takes what the panel now shows.
            tLockGuard guard(fastLock, "postUpdateProcessing");
            // A negative area size counts as 0, and the copy never exceeds the fast buffer.
            const unsigned w = std::min<unsigned>(unsigned(std::max(fastFb->areaWidth(), 0)), fastFb->fb_width());
            const unsigned h = std::min<unsigned>(unsigned(std::max(fastFb->areaHeight(), 0)), fastFb->fb_height());
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x)
                    mainFb->setPixel(m_fastArea.x + x, m_fastArea.y + y, fastFb->getPixel(x, y));
        }
        // The part buffer holds the image under the icon, taken in `prepareWaitIcon`. Marking it
        // valid and pending makes the next update restore that area.
        if (m_fastAreaShown) {
            m_fastAreaShown = false;
            tLockGuard guard(partLock, "postUpdateProcessing");
            partFb->setValid(true);
            m_areaPending = true;
            m_changedArea = m_fastArea;
        }
        return ok;
    }
    // After a normal update, the icon is prepared for the next fast reaction.
    if (!m_waitIconFile.empty() && tFileInfo::exists(m_waitIconFile.c_str())) prepareWaitIcon();
    return ok;
}

void epd_cntrl_epson::prepareWaitIcon() {
    tLockGuard guard(fastLock, "prepareWaitIcon");
    tImage icon;
    if (!icon.loadPng(m_waitIconFile, true)) {
        log("wait icon not loaded: " + m_waitIconFile);
        return;
    }
    icon.rotate(int8_t(m_waitIconRotation));
    const unsigned panelW = mainFb->px_width(), panelH = mainFb->px_height();
    // One pixel of margin is required because the size is rounded up to even below.
    if (icon.width() == 0 || icon.height() == 0 || icon.width() + 1 > panelW || icon.height() + 1 > panelH) {
        log("wait icon does not fit the panel");
        return;
    }
    int x = iconEdge(m_waitIconHorizontal, panelW, icon.width());
    int y = iconEdge(m_waitIconVertical, panelH, icon.height());
    x = std::max(x, 0);
    y = std::max(y, 0);
    // The area starts on whole bytes and even rows and has an even size, so
    // that it goes to the controller as whole words; what lies under the
    // icon is taken from that same area.
    if (x & 1) ++x;
    if (y & 1) ++y;
    unsigned w = (icon.width() + 1) & ~1u, h = (icon.height() + 1) & ~1u;
    // If rounding pushed the area past the edge, it moves back one even step.
    if (unsigned(x) + w > panelW) x -= 2;
    if (unsigned(y) + h > panelH) y -= 2;
    icon.convertToGrayscale(true);
    // `fastFb` and `partFb` both get the area of the current image. The icon is then drawn only
    // into `fastFb`, so `partFb` keeps the background.
    mainFb->getArea(fastFb.get(), x, y, int(w), int(h));
    m_fastArea = epdc_rect{uint16_t(x), uint16_t(y), uint16_t(w), uint16_t(h)};
    {
        tLockGuard partGuard(partLock, "prepareWaitIcon");
        mainFb->getArea(partFb.get(), x, y, int(w), int(h));
    }
    fastFb->assign(&icon, nullptr, false, 0, 0, int(icon.width()), int(icon.height()), true);
}

bool epd_cntrl_epson::demo_transferImage() {
    if (!m_inited || !mainFb) return false;
    epdc_err_clearErrorList();
    // A failed power state is recorded, but the transfer is still attempted.
    if (int rc = setPowerState(true)) epdc_addError(rc);
    const bool ok = loadImage(mainFb.get(), nullptr, EPDC_ERR_TRANSFER_FULL_IMAGE, "whole display");
    unselect();
    if (ok) m_imageTransferred = true;
    return ok;
}

bool epd_cntrl_epson::demo_updateDisplay(bool clear, bool delta, unsigned char waveformId) {
    epdc_err_clearErrorList();
    // Delta updates use the given id; full updates use the refresh id from `setWaveformId`.
    const int id = delta ? int(waveformId) : m_refreshWaveformId;
    if (id < 0) {
        epdc_addError(EPDC_ERR_WRONG_WFID);
        return false;
    }
    const int rc = s1d135xx_update(&m_hw->ctx, id, nullptr, delta, clear);
    unselect();
    if (rc) {
        epdc_addError(rc);
        epdc_addError(EPDC_ERR_SHOW_UPDATE);
        epdc_log("[%d] epson : complete image update start failed (wfid: %d, delta: %s)", m_port, id,
                 delta ? "true" : "false");
        return false;
    }
    epdc_log("[%d] epson : complete image update start successful (wfid: %d, delta: %s)", m_port, id,
             delta ? "true" : "false");
    return true;
}

bool epd_cntrl_epson::demo_initUpdateEnd() {
    s1d135xx_init_update_end(&m_hw->ctx);
    unselect();
    return true;
}

bool epd_cntrl_epson::demo_waitIdle(unsigned int ms) {
    tTimeout limit(tTimeout::MILLISECONDS);
    limit.setTimeout(ms);
    // At least 1 ms between polls, even if the table holds 0.
    const int interval = std::max(epdc_getTiming(EPDC_TIMING_WAIT_HRDY_INTERVAL), 1);
    bool idle;
    while (!(idle = epson_epdc_is_idle(&m_hw->epdc)) && !limit.timeoutOccured()) epdc_sleep_ms(interval);
    unselect();
    // Returns the last poll, so idle seen just as the time ran out still counts.
    return idle;
}

bool epd_cntrl_epson::demo_setTemp(signed char t) {
    // Negative values become 0, and no offset is applied here, unlike in `setTemperature`.
    m_hw->epdc.manual_temp = t < 0 ? 0 : t;
    const int rc = s1d13524_update_temp(&m_hw->epdc);
    unselect();
    if (rc) {
        epdc_addError(rc);
        epdc_addError(EPDC_ERR_SHOW_UPDATE_TEMPERATURE);
        return false;
    }
    return true;
}

bool epd_cntrl_epson::demo_psuOff() {
    m_updateFailed = false;
    m_updateResult = true;
    m_updateState = UPD_PSU_OFF;
    const int interval = std::max(epdc_getTiming(EPDC_TIMING_WAIT_HRDY_INTERVAL), 1);
    bool ok = true;
    // Steps the update state machine until it ends. It sleeps only when a step left the state
    // unchanged, and a failing step makes the result false without stopping the loop.
    while (m_updateState != UPD_ENDED) {
        const int before = m_updateState;
        if (!updateEndStep(false, false, true, true)) ok = false;
        if (m_updateState == before) epdc_sleep_ms(interval);
    }
    m_updateState = UPD_FINISHED;
    return ok && m_updateResult;
}

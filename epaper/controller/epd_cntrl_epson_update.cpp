// Epson S1D13524 panel controller: assigning content, transfer, clear and
// show sequences, the panel update and the update end machine.
#include "epd_cntrl_epson.h"
#include "epson_hw.h"

#include "log_time.h"

namespace {
const char* yesNo(bool v) { return v ? "yes" : "no"; }
} // namespace

// Clears the previous assignment and any pending changed area, then decides between a partial and
// a full assignment. Partial is possible only after init, with a framebuffer source and without
// forceFull. The counter permits maxPartialUpdates partial assignments in a row. With a limit of 3
// the count goes 1, 2, 3; the fourth call resets it to 0 and does a full assign. A limit of 0
// always resets it.
bool epd_cntrl_epson::assignImage(tImage* image, epdc_framebuffer* fb, bool invert, int x, int y, int w, int h,
                                  unsigned short maxPartialUpdates, bool forceFull) {
    unassignImage();
    m_imageTransferred = false;
    // Without a main framebuffer nothing can be assigned, but the earlier assignment has already
    // been dropped.
    if (!mainFb) return false;
    {
        // partLock guards m_areaPending, m_changedArea and partFb, which transferImage and
        // updateDisplay read under the same lock.
        tLockGuard guard(partLock, "assignImage");
        m_areaPending = false;
    }
    const char* kind = image ? "img" : fb ? "fb" : "error";
    log_td(tString("assign ") + kind + " puc " + tString::fromUInt(m_partialCount) + "/" +
               tString::fromUInt(maxPartialUpdates),
           true);

    bool partialAllowed = false;
    if (m_inited) {
        if (maxPartialUpdates == 0) {
            m_partialCount = 0;
        } else if (m_partialCount < maxPartialUpdates) {
            ++m_partialCount;
            partialAllowed = true;
        } else {
            m_partialCount = 0;
        }
    }

    // Once this branch is entered the counter has already been advanced, even if the comparison
    // later falls back to a full assign.
    if (partialAllowed && fb && !forceFull) {
        tLockGuard guard(partLock, "assignImage");
        int left = 0, top = 0;
        // compare copies the changed bytes of fb into mainFb and cuts the changed rectangle into
        // partFb. It returns 0 for no change, 1 for an area, 2 for the whole panel and -1 when it
        // cannot compare.
        const int rc = mainFb->compare(fb, &left, &top, partFb.get(), invert);
        log("comparisson finished");
        switch (rc) {
        case 0:
            epdc_log("[%d] epson : content didn't change", m_port);
            return true;
        case 1:
            // The rectangle takes its size from partFb, which compare has just resized to the
            // changed area.
            m_changedArea = epdc_rect{uint16_t(left), uint16_t(top), uint16_t(partFb->fb_width()),
                                      uint16_t(partFb->fb_height())};
            m_areaPending = true;
            epdc_log("[%d] epson : image area changed (l:%u, t:%u, w:%u, h:%u)", m_port, unsigned(m_changedArea.x),
                     unsigned(m_changedArea.y), unsigned(m_changedArea.width), unsigned(m_changedArea.height));
            return true;
        case 2:
            epdc_log("[%d] epson : complete content changed", m_port);
            // mainFb already holds the new content. m_areaPending stays false, so transferImage
            // sends the whole mainFb.
            mainFb->setValid(true);
            return true;
        case -1:
            epdc_log("[%d] epson : part comparison not complete", m_port);
            // Falls through to the full assignment below.
            break;
        default:
            epdc_log("[%d] epson : unexpected behaviour", m_port);
            return false;
        }
    }
    epdc_log("[%d] epson : assign complete image", m_port);
    // A full assignment leaves m_areaPending false, so the transfer and the update cover the whole
    // display.
    return mainFb->assign(image, fb, invert, x, y, w, h, false);
}

// Sends fb to the controller, either the given area or, with a null area, the whole display. On
// failure the driver's code is added first and then failCode, so the error list holds both.
bool epd_cntrl_epson::loadImage(epdc_framebuffer* fb, const epdc_rect* area, int failCode, const char* what) {
    log_td(tString("image transfer start (") + what + ")", false);
    const int rc = s1d13524_load_image_fb(&m_hw->epdc, fb->buf(), area, fb->fbByteCount());
    if (rc) {
        epdc_addError(rc);
        epdc_addError(failCode);
        log_td(tString("image transfer failed (") + (area ? "area" : "whole display") + ")", false);
        return false;
    }
    log_td(tString("image transfer finished (") + what + ")", false);
    return true;
}

// Chooses what to send. A fast reaction sends fastFb's area under fastLock. Otherwise a pending
// changed area is sent from partFb, or else the whole mainFb. A power-state error is recorded but
// does not stop the transfer. Success sets m_imageTransferred, which updateDisplay requires for a
// non-clear update.
bool epd_cntrl_epson::transferImage(bool fastReaction) {
    if (!m_inited) {
        log(tString("transfer image failed: (inited: ") + yesNo(m_inited) + ", content changed: " +
            yesNo(contentChanged()) + ")");
        return false;
    }
    // The error list is emptied first, so after the call it holds only this transfer's codes.
    epdc_err_clearErrorList();
    if (int rc = setPowerState(true)) epdc_addError(rc);
    bool ok;
    if (fastReaction) {
        tLockGuard guard(fastLock, "transferImage");
        ok = loadImage(fastFb.get(), &m_fastArea, EPDC_ERR_TRANSFER_PARTIAL_IMAGE, "area for fast reaction");
    } else {
        tLockGuard guard(partLock, "transferImage");
        if (m_areaPending && partFb)
            ok = loadImage(partFb.get(), &m_changedArea, EPDC_ERR_TRANSFER_PARTIAL_IMAGE, "area");
        else
            ok = loadImage(mainFb.get(), nullptr, EPDC_ERR_TRANSFER_FULL_IMAGE, "whole display");
    }
    // The controller is unselected on both success and failure.
    unselect();
    if (ok) m_imageTransferred = true;
    return ok;
}

// Records the start time that the end of the update sequence logs. Then it fills the panel memory
// with 0xFF and runs the clear init. Both steps are tried even if the first fails, and either
// failure makes the result false.
bool epd_cntrl_epson::initClear_stage_1() {
    m_updateStartTime = systime_ms();
    if (!m_inited) {
        log("not inited (clr stage 1)");
        return false;
    }
    if (int rc = setPowerState(true)) epdc_addError(rc);
    bool ok = true;
    if (int rc = s1d13524_fill(&m_hw->epdc, nullptr, 0xFF)) {
        epdc_addError(rc);
        epdc_addError(EPDC_ERR_FILL_FAILED);
        ok = false;
    }
    if (int rc = s1d13524_clear_init(&m_hw->epdc, m_clearInitParam)) {
        epdc_addError(rc);
        epdc_addError(EPDC_ERR_INIT_CLEAR);
        ok = false;
    }
    unselect();
    return ok;
}

// Resets the update flags and enters UPD_POWERING. If powering up fails, the state stays
// UPD_POWERING, and the next updateEndStep ends the sequence with EPDC_ERR_UPDATE_STATE.
bool epd_cntrl_epson::clear_psu_on() {
    if (!m_inited) {
        log("not inited (clr stage 2)");
        return false;
    }
    m_updateState = UPD_POWERING;
    m_updateFailed = false;
    m_updateResult = true;
    return powerUpForUpdate(EPDC_ERR_INIT_CLEAR_PSU_ON);
}

// Runs the three power-up steps in order, each only if the previous one returned 0. The first
// non-zero code is reported together with failCode. Only success moves the state to UPD_UPDATE.
bool epd_cntrl_epson::powerUpForUpdate(int failCode) {
    int rc = pre_powerOn();
    if (!rc) rc = psuOn();
    if (!rc) rc = post_powerOn();
    unselect();
    if (rc) {
        epdc_addError(rc);
        epdc_addError(failCode);
        return false;
    }
    m_updateState = UPD_UPDATE;
    return true;
}

// The partial counter restarts after a clear, so the next run of partial assignments counts from
// zero.
bool epd_cntrl_epson::clear_psu_off(bool* finished, bool keepRunning) {
    const bool ok = finishUpdate(finished, true, false, keepRunning);
    m_partialCount = 0;
    return ok;
}

// The temperature is updated before the supply is switched on. If that fails, the call returns
// with the state left at UPD_POWERING.
bool epd_cntrl_epson::showImage_psu_on() {
    if (!m_inited) return false;
    epdc_err_clearErrorList();
    m_updateState = UPD_POWERING;
    m_updateFailed = false;
    m_updateResult = true;
    if (int rc = setPowerState(true)) epdc_addError(rc);
    m_updateStartTime = systime_ms();
    if (int rc = s1d13524_update_temp(&m_hw->epdc)) {
        epdc_addError(rc);
        epdc_addError(EPDC_ERR_SHOW_UPDATE_TEMPERATURE);
        unselect();
        return false;
    }
    return powerUpForUpdate(EPDC_ERR_SHOW_PSU_ON);
}

bool epd_cntrl_epson::showImage_psu_off(bool* finished, bool fastReaction, bool keepRunning) {
    const bool ok = finishUpdate(finished, false, fastReaction, keepRunning);
    // In stepwise mode the force-clear request is dropped only on the call that reaches
    // UPD_FINISHED.
    if (m_updateState == UPD_FINISHED) m_forceClear = false;
    return ok;
}

// A non-clear update needs a transferred image; a clear needs none. A clear uses the clear
// waveform and resets the partial counter, while a refresh uses the refresh waveform. A negative
// waveform id is rejected with EPDC_ERR_WRONG_WFID.
bool epd_cntrl_epson::updateDisplay(bool clear, bool fastReaction) {
    epdc_err_clearErrorList();
    if (!m_inited || !(m_imageTransferred || clear)) return false;
    int id;
    if (clear) {
        m_partialCount = 0;
        id = m_clearWaveformId;
        log_td("update display (clear, wfid=" + tString::fromInt(id) + ")", false);
    } else {
        id = m_refreshWaveformId;
        log_td("update display (content refresh, wfid=" + tString::fromInt(id) + ")", false);
    }
    if (id < 0) {
        epdc_addError(EPDC_ERR_WRONG_WFID);
        return false;
    }
    bool partial = false;
    // A partial update is enabled only by a non-zero "epdcAreaPartUpdate" parameter, and only
    // takes effect when an area is chosen.
    if (m_paramByName) partial = m_paramByName("epdcAreaPartUpdate").toIntDef(0) != 0;

    int rc;
    {
        tLockGuard guard(partLock, "updateDisplay");
        const epdc_rect* area = nullptr;
        // The fast area takes precedence. The changed area is used only for a refresh whose
        // previous update was not a clear. So right after a clear, even a pending area gets a
        // whole-panel update.
        if (fastReaction)
            area = &m_fastArea;
        else if (!clear && m_areaPending && partFb && !m_lastWasClear)
            area = &m_changedArea;
        if (!area) partial = false;
        rc = s1d135xx_update(&m_hw->ctx, id, area, partial, true);
        if (rc) {
            epdc_addError(rc);
            if (area) {
                epdc_addError(EPDC_ERR_SHOW_PARTIAL_UPDATE);
                epdc_log("[%d] epson : partial image update failed (wfid:%d)", m_port, id);
            } else {
                epdc_addError(EPDC_ERR_SHOW_UPDATE);
                epdc_log("[%d] epson : complete image update failed (wfid:%d)", m_port, id);
            }
        }
    }
    // This is set whether or not the update succeeded, and it steers the area choice of the next
    // update.
    m_lastWasClear = clear;
    unselect();
    return rc == 0;
}

// Advances the end-of-update machine by one state per call. The order is UPDATE, WAIT_IDLE,
// SETTLE, PSU_OFF, WAIT_PSU_OFF, POST_POWER_OFF, ENDED, FINISHED. Failures gather in
// m_updateFailed, and POST_POWER_OFF turns them into m_updateResult. In blocking mode the settle
// wait is skipped.
bool epd_cntrl_epson::updateEndStep(bool clear, bool fastReaction, bool keepRunning, bool blocking) {
    // A step reports false only for a failure it found itself, so that the
    // caller sees each failure once, with its codes in the error list.
    bool stepOk = true;
    switch (m_updateState) {
    case UPD_UPDATE:
        m_updateFailed = false;
        m_updateResult = true;
        if (!updateDisplay(clear, fastReaction)) {
            m_updateFailed = true;
            stepOk = false;
        }
        // The idle wait is armed even after a failed update, so the supply is still switched off
        // later.
        m_waitTimeout.setTimeout(epdc_getTiming(EPDC_TIMING_WAIT_UPDATE_FINISHED));
        s1d135xx_init_update_end(&m_hw->ctx);
        m_updateState = UPD_WAIT_IDLE;
        break;
    case UPD_WAIT_IDLE:
        if (epson_epdc_is_idle(&m_hw->epdc)) {
            log_td("update finished", false);
            m_settleTimeout.setTimeout(m_settleTime);
            // In blocking mode the settle state is skipped and the next step switches the supply
            // off.
            m_updateState = blocking ? UPD_PSU_OFF : UPD_SETTLE;
        } else if (m_waitTimeout.timeoutOccured()) {
            log_td("wait update end TIMEOUT, force psu off immediatly", false);
            m_updateFailed = true;
            stepOk = false;
            m_updateState = UPD_PSU_OFF;
        }
        break;
    case UPD_SETTLE:
        if (blocking || m_settleTimeout.timeoutOccured()) m_updateState = UPD_PSU_OFF;
        break;
    case UPD_PSU_OFF:
        // Both power-off calls run before the loop, left to right, so psuOff runs even if
        // pre_powerOff failed. Each failing code is added with EPDC_ERR_PSU_OFF.
        for (int rc : {pre_powerOff(), psuOff()}) {
            if (!rc) continue;
            epdc_addError(rc);
            epdc_addError(EPDC_ERR_PSU_OFF);
            m_updateFailed = true;
            stepOk = false;
        }
        m_waitTimeout.setTimeout(kPsuOffTimeoutMs);
        m_updateState = UPD_WAIT_PSU_OFF;
        break;
    case UPD_WAIT_PSU_OFF:
        // A time-out is recorded as a failure, but the sequence still continues to the post
        // power-off step.
        if (psu_isOff()) {
            m_updateState = UPD_POST_POWER_OFF;
        } else if (m_waitTimeout.timeoutOccured()) {
            m_updateFailed = true;
            stepOk = false;
            log_td("psu off : TIMEOUT", false);
            m_updateState = UPD_POST_POWER_OFF;
        }
        break;
    case UPD_POST_POWER_OFF:
        // The result covers every failure recorded by the earlier steps of this sequence.
        m_updateResult = !m_updateFailed;
        if (int rc = post_powerOff()) {
            epdc_addError(rc);
            epdc_addError(EPDC_ERR_PSU_OFF);
            m_updateResult = false;
            stepOk = false;
        }
        m_updateState = UPD_ENDED;
        // The fast area counts as shown once the sequence ends, even if a step failed.
        if (fastReaction) m_fastAreaShown = true;
        break;
    case UPD_ENDED:
        log_td("finished update (" + tString::fromUInt(systime_ms() - m_updateStartTime) + " ms)", false);
        m_updateState = UPD_FINISHED;
        // The power state stays on only when the caller asks to keep running.
        if (!keepRunning) setPowerState(false);
        break;
    // Reaching this state here means powering up never completed, so the sequence ends with an
    // error.
    case UPD_POWERING:
        epdc_addError(EPDC_ERR_UPDATE_STATE);
        m_updateResult = false;
        stepOk = false;
        m_updateState = UPD_FINISHED;
        break;
    case UPD_FINISHED:
        break;
    default:
        log("invalid update state : " + tString::fromInt(m_updateState));
        m_updateResult = false;
        stepOk = false;
        // An unknown state is set to UPD_POWERING, so the next step ends the sequence with
        // EPDC_ERR_UPDATE_STATE.
        m_updateState = UPD_POWERING;
        break;
    }
    unselect();
    return stepOk;
}

// With a finished pointer this runs one non-blocking step. It only ever writes false to *finished,
// so the caller's initial value is what signals completion. Without the pointer it steps in
// blocking mode until UPD_FINISHED and returns true only if every step and the final result
// succeeded. In stepwise mode each call clears the error list, so errors from earlier steps are
// not kept.
bool epd_cntrl_epson::finishUpdate(bool* finished, bool clear, bool fastReaction, bool keepRunning) {
    if (!m_inited) return false;
    epdc_err_clearErrorList();
    if (finished) {
        const bool ok = updateEndStep(clear, fastReaction, keepRunning, false);
        if (m_updateState != UPD_FINISHED) *finished = false;
        return ok;
    }
    // A non-positive interval becomes 1 ms, so the waiting states still sleep between polls.
    const int interval = epdc_getTiming(EPDC_TIMING_WAIT_HRDY_INTERVAL);
    bool ok = true;
    while (m_updateState != UPD_FINISHED) {
        const int before = m_updateState;
        if (!updateEndStep(clear, fastReaction, keepRunning, true)) ok = false;
        // Waiting states poll until their condition or time-out.
        if (m_updateState == before && m_updateState != UPD_FINISHED) epdc_sleep_ms(interval > 0 ? interval : 1);
    }
    return ok && m_updateResult;
}

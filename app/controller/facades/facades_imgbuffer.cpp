// Facades of the frame buffer cache (lock "_ib") and the callbacks the
// cache calls for its settings and its canvases (lock "_c").
#include "controller/pk_proxy.h"
#include "core/pk_config.h"
#include "core/tDisplayUnitArray.h"
#include "facade.h"
#include "fbc/pk_imgBuffer.h"
#include "protocol/pk_messageConfig.h"

bool pk_proxy::imgBuf_getFrambufferForFile_ts(const tString& file, uint8_t logicalDisplay, tFbcontainer* out,
                                              bool renderWhenMissing) {
    // Answers false when the cache cannot be reached. Otherwise the answer is whatever
    // getFbForFile_ts returns for the file on that logical display.
    return reach(&pk_proxy::imgBuffer_, false, [&](pk_imgBuffer& b) {
        return b.getFbForFile_ts(file, logicalDisplay, true, out, renderWhenMissing);
    });
}

int pk_proxy::imgBuf_updateFrambufferForFile_ts(const tString& file, uint8_t logicalDisplay, tFbcontainer* in) {
    // Goes through pProxy_save directly and takes no lock here. The result is -2 when the proxy or
    // the cache is absent, which keeps it apart from the cache's own results.
    pk_proxy* proxy = pProxy_save.load();
    pk_imgBuffer* buffer = proxy ? proxy->imgBuffer_.get() : nullptr;
    return buffer ? buffer->updateFbForFile_ts(file, logicalDisplay, in) : -2;
}

bool pk_proxy::imgBuf_addFile_ts(const tString& file, uint8_t logicalDisplay) {
    return reach(&pk_proxy::imgBuffer_, false, [&](pk_imgBuffer& b) { return b.addFile_ts(file, logicalDisplay); });
}

bool pk_proxy::imgBuf_imgBuffered_ts(const tString& file, uint8_t logicalDisplay) {
    return reach(&pk_proxy::imgBuffer_, false,
                 [&](pk_imgBuffer& b) { return b.imgBuffered_ts(file, logicalDisplay); });
}

bool pk_proxy::imgBuf_clearImageBufferForFile(const tString& file) {
    return reach(&pk_proxy::imgBuffer_, false, [&](pk_imgBuffer& b) { return b.clearBufferdImage_ts(file); });
}

void pk_proxy::clearFramebuffer() {
    // Drops every cached frame buffer; clearFramebufferSvg below drops only entries whose file
    // ends in ".svg".
    reachVoid(&pk_proxy::imgBuffer_, [](pk_imgBuffer& b) { b.clear_ts(); });
}

void pk_proxy::clearFramebufferSvg() {
    reachVoid(&pk_proxy::imgBuffer_, [](pk_imgBuffer& b) { b.clearBufferdImageByExtension_ts(".svg"); });
}

void pk_proxy::getImageOperationSettings(tstImageOperationSettings* out) {
    if (!out) return;
    // The settings are collected into a local copy under the configuration lock. They are written
    // to out only when the configuration was reached, so out is left untouched otherwise.
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        tstImageOperationSettings s;
        s.set(tstImageOperationSettings::STRETCH, c.image_stretch());
        s.set(tstImageOperationSettings::DITHER, c.image_dither());
        s.set(tstImageOperationSettings::GAMMA_CORRECTION, c.image_gammaCorrection());
        s.set(tstImageOperationSettings::BRIGHTEN_LINEAR, c.image_brightenLinear());
        s.set(tstImageOperationSettings::INVERT, c.image_getInvertImage());
        s.ditherColorDepth = c.image_ditherColorDepth();
        s.ditherAlgorithm = c.image_ditherAlgorithmn();
        s.gammaCorrectionValue = c.image_gammaCorrectionValue();
        s.brightenLinearValue = c.image_brightenLinearValue();
        *out = s;
    });
}

bool pk_proxy::setImageOperationSettings(const tstImageOperationSettings& s) {
    // stored is false only when the configuration cannot be reached. In that case nothing is saved
    // and nothing is rendered again.
    const bool stored = reach(&pk_proxy::config_, false, [&](pk_config& c) {
        c.image_setStretch(s.stretch());
        c.image_setDither(s.dither());
        c.image_setDitherColorDepth(s.ditherColorDepth);
        c.image_setDitherAlgorithmn(s.ditherAlgorithm);
        c.image_setGammaCorrection(s.gammaCorrection());
        c.image_setGammaCorrectionValue(s.gammaCorrectionValue);
        c.image_setBrightenLinear(s.brightenLinear());
        c.image_setBrightenLinearValue(s.brightenLinearValue);
        c.image_setInvertImage(s.invert());
        return true;
    });
    if (!stored) return false;
    // The save result is what the caller gets, but the re-render below runs even when saving
    // failed.
    const bool saved = saveConfig("imaging settings");
    // The cache renders with the settings it is given, so every picture is
    // rendered again; the configuration lock is no longer held here.
    img_configChanged();
    return saved;
}

bool pk_proxy::getDisplayArrayForLogicalDisplay_ts(tDisplayUnitArray* out, int index) {
    // An index of -1 selects the default logical display, and 0 to 255 select one by index. For
    // example, -1 asks for the default display's array, while 3 asks for the array of logical
    // display 3. Anything else is rejected before the lock is taken.
    if (!out || index < -1 || index > 0xFF) return false;
    return reach(&pk_proxy::config_, false, [&](pk_config& c) {
        return index < 0 ? c.dispCfg_getDisplayArrayForDefaultLogicalDisplay_ts(out)
                         : c.dispCfg_getDisplayArrayByLogicalDisplayIdx_ts(out, static_cast<uint8_t>(index));
    });
}

uint16_t pk_proxy::logicalDisplayCount_ts() {
    // A negative count, or an unreachable configuration, gives 0.
    const int count = reach(&pk_proxy::config_, 0, [](pk_config& c) { return c.dispCfg_logDispCount_ts(); });
    return static_cast<uint16_t>(count > 0 ? count : 0);
}

bool pk_proxy::frm_getById(uint16_t id, tFrame* out) {
    if (!out) return false;
    // frame_get_ts fills *out; the answer is false when the configuration is unreachable.
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.frame_get_ts(id, *out); });
}

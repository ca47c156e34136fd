// VCOM calibration: millivolts to PMIC DAC values from two calibration
// points of the board.
#include "log_time.h"
#include "pl_hv_pmic.h"

extern "C" {

// Turns the board's two calibration points into a line from scaled voltage to DAC value.
// dac_offset is y1 minus the rounded dy*x1/dx. vcom_calculate maps mv to (mv-500)/10, scales that
// by swing over swing_ideal, then inverts the line. For example, x 100→300 and y 1000→2000 give an
// offset of 500; with an ideal swing, 15500 mV maps to 1500 and then to DAC 200. If dx is 0 the
// offset stays unset.
void vcom_init(vcom_calibration* c, const pl_hw_vcom_info* info) {
    if (!c || !info) return;
    *c = vcom_calibration{};
    int dx = info->dac_x2 - info->dac_x1;
    int dy = info->dac_y2 - info->dac_y1;
    c->swing = info->vgpos_mv - info->vgneg_mv;
    c->swing_ideal = info->swing_ideal;
    c->dac_dx = dx;
    c->dac_dy = dy;
    if (dx == 0) {
        epdc_log("vcom : invalid calibration: both points at DAC %d", int(info->dac_x1));
        return;
    }
    c->dac_offset = int(info->dac_y1 - (dx / 2 + int64_t(dy) * info->dac_x1) / dx);
    c->dac_step = (dy + dx / 2) / dx;
}

int vcom_calculate(uint8_t port, const vcom_calibration* c, int mv) {
    if (!c) return 0;
    if (c->swing_ideal == 0 || c->dac_dy == 0) {
        epdc_log("[%d] vcom : no usable calibration", port);
        return 0;
    }
    int64_t input = (int64_t(mv) - 500) / 10;
    int64_t scaled = (c->swing_ideal / 2 + int64_t(c->swing) * input) / c->swing_ideal;
    int64_t dac = (c->dac_dy / 2 + int64_t(c->dac_dx) * (scaled - c->dac_offset)) / c->dac_dy;
    epdc_log("[%d] vcom : input: %d, scaled: %i, DAC reg: 0x%02X", port, int(input), int(scaled), unsigned(int(dac)));
    return int(dac);
}

} // extern "C"

#pragma once
// VCOM scaling of the Plastic Logic panels: the PMIC takes 15/62 of the
// panel's VCOM in millivolts.
#include "log_time.h"

inline int plasticLogicVcom(unsigned char port, int mv, const char* tag) {
    const int scaled = mv * 15 / 62;
    epdc_log("[%d] %s : set vcom from %d mV real to %d mV scaled", port, tag, mv, scaled);
    return scaled;
}

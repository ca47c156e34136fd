#pragma once
// The panel types the port manager can drive, one row each: the panel class
// that serves the type, the directory of its instruction code and the reset
// line of its port 0.  A further panel type is its name in teEpdcType, its
// panel class (epdc_panels.h and its own source file) and one row here.
#include <memory>

#include "kt/tString.h"
#include "tEpdControl.h"

// What the port manager hands every panel class it creates.
struct epdc_panel_args {
    unsigned char port;
    unsigned char chipSelect;
    unsigned char reset;
    unsigned char hostDataCommand;
    unsigned char transport;
    tString codeDir;  // the instruction code directory of the type
    bool flag;
    epdc_getVcom_fn getVcom;
    epdc_panelDataRead_fn onPanelDataRead;  // may be null
    epdc_waveformRead_fn onWaveformRead;    // may be null
    epdc_paramByName_fn paramByName;
};

struct epdc_panel_type {
    teEpdcType type;
    const char* codeDir;  // below epson/ecode/; null: the panel takes no instruction code
    unsigned resetBase;   // reset line of port 0; port n uses resetBase + n
    std::unique_ptr<tEpd_cntrl> (*create)(const epdc_panel_args& args);
};

// The row of a type number; null when no panel has that number.
const epdc_panel_type* epdc_findPanelType(int type);

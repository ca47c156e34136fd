// Panel type 4: a panel with its own timing controller.
#include "epdc_panels.h"

epd_cntrl_tcon_PDI_102::epd_cntrl_tcon_PDI_102(unsigned char port, unsigned char /*chipSelect*/,
                                               unsigned char /*reset*/, epdc_getVcom_fn getVcom)
    : tEpd_cntrl(port, getVcom, nullptr) {}

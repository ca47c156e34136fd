#pragma once
// The supported panels.  Each class fixes what differs between panels:
// resolution, framebuffer kind and orientation, hardware information
// defaults, PMIC power-sequence timings, VCOM scaling, extra controller
// registers, the controller's GPIO lines and the power hooks.  The port
// manager creates them by panel type (teEpdcType) from one table of panel
// types (panels/panel_types.cpp).
#include <cstdint>
#include <vector>

#include "epd_cntrl_epson.h"

// Panel type 1: Plastic Logic 10.7", type 11 (1280 x 960).
class epd_cntrl_epson_PL_107T11 : public epd_cntrl_epson {
public:
    epd_cntrl_epson_PL_107T11(unsigned char port, unsigned char chipSelect, unsigned char reset,
                              unsigned char hostDataCommand, unsigned char transport, const tString& codeDir,
                              bool flag, epdc_getVcom_fn getVcom, epdc_paramByName_fn paramByName);
    void assignVcom(int mv) override;
};

// Panel type 2: E Ink 13.3" (1600 x 1200); the PMIC supply hangs on
// controller GPIO line 5.
class epd_cntrl_eposn_EINK_ES133UT1 : public epd_cntrl_epson {
public:
    epd_cntrl_eposn_EINK_ES133UT1(unsigned char port, unsigned char chipSelect, unsigned char reset,
                                  unsigned char hostDataCommand, unsigned char transport, const tString& codeDir,
                                  bool flag, epdc_getVcom_fn getVcom, epdc_paramByName_fn paramByName);
    void initGpio() override;
    int enablePmic(bool on) override;
};

// Panel type 3: Plastic Logic 10.7", type 4 (1280 x 960), with extra
// controller registers and GPIO lines 1 to 5.
class epd_cntrl_epson_PL_107T4 : public epd_cntrl_epson {
public:
    epd_cntrl_epson_PL_107T4(unsigned char port, unsigned char chipSelect, unsigned char reset,
                             unsigned char hostDataCommand, unsigned char transport, const tString& codeDir,
                             bool flag, epdc_getVcom_fn getVcom, epdc_paramByName_fn paramByName);
    void assignVcom(int mv) override;
    bool initLoadAdditionalRegister_() override;
    bool getAdditionalRegisterValue_(unsigned short* reg, unsigned short* value) override;
    void initGpio() override;

private:
    unsigned m_nextRegister = 0;
};

// What the two E Ink 31.2" panels share (1440 x 640, rows stored bottom-up):
// VCOM switched through the controller's power bypass, one extra register.
class epd_cntrl_eink_312 : public epd_cntrl_epson {
public:
    bool initLoadAdditionalRegister_() override;
    bool getAdditionalRegisterValue_(unsigned short* reg, unsigned short* value) override;
    int post_powerOn() override { return vcom_enable(true); }
    int pre_powerOff() override { return vcom_enable(false); }
    void initGpio() override;
    void enaHv(bool) override {}
    // 0, or the panel's vcom enable error after adding the failed step's code.
    int vcom_enable(bool on);

protected:
    epd_cntrl_eink_312(const char* tag, int vcomError, unsigned char port, unsigned char chipSelect,
                       unsigned char reset, unsigned char hostDataCommand, unsigned char transport,
                       const tString& codeDir, bool flag, epdc_getVcom_fn getVcom, epdc_paramByName_fn paramByName,
                       teColourType colour);

private:
    const char* m_tag;  // a literal: the panel's name in log lines
    int m_vcomError;
    bool m_registerPending = false;
};

// Panel type 5: E Ink 31.2" grey.
class epd_cntrl_eposn_EINK_ED312TT1 : public epd_cntrl_eink_312 {
public:
    epd_cntrl_eposn_EINK_ED312TT1(unsigned char port, unsigned char chipSelect, unsigned char reset,
                                  unsigned char hostDataCommand, unsigned char transport, const tString& codeDir,
                                  bool flag, epdc_getVcom_fn getVcom, epdc_paramByName_fn paramByName);
};

// Panel type 7: E Ink 31.2" colour (colour filter array).
class epd_cntrl_eposn_EINK_EC312TT2 : public epd_cntrl_eink_312 {
public:
    epd_cntrl_eposn_EINK_EC312TT2(unsigned char port, unsigned char chipSelect, unsigned char reset,
                                  unsigned char hostDataCommand, unsigned char transport, const tString& codeDir,
                                  bool flag, epdc_getVcom_fn getVcom, epdc_paramByName_fn paramByName);
};

// Panel type 6: Plastic Logic 10.7", type 3 (1280 x 960).  Its supply runs
// through the controller's power bypass, and its own SPI flash names the
// waveform, the VCOM and the display id.
class epd_cntrl_epson_PL_107T3 : public epd_cntrl_epson {
public:
    // Where the flash keeps its header, and how much of it is read.
    static constexpr uint32_t kFlashHeaderAddress = 0x70000;
    static constexpr unsigned kFlashHeaderLength = 191;
    // Largest waveform the flash reading copies.
    static constexpr unsigned kFlashBufferSize = 0x700C0;
    // Directory that receives waveform copies.
    static const char* const kWaveformCopyDir;

    epd_cntrl_epson_PL_107T3(unsigned char port, unsigned char chipSelect, unsigned char reset,
                             unsigned char hostDataCommand, unsigned char transport, const tString& codeDir,
                             bool flag, epdc_getVcom_fn getVcom, epdc_panelDataRead_fn onPanelDataRead,
                             epdc_waveformRead_fn onWaveformRead, epdc_paramByName_fn paramByName);
    void assignVcom(int mv) override;
    int pre_powerOn() override { return 0; }
    int post_powerOn() override { return 0; }
    int pre_powerOff() override { return 0; }
    int post_powerOff() override { return 0; }
    void initGpio() override;
    int psuOn() override;
    int psuOff() override;
    bool psu_isOff() override;
    void onInited() override;

    // 0, or 150 (vcom) / 151 (pwr0) after adding the failed step's code.
    int epson_bypass(bool pwr0, bool com);
    int vcom_bypass(bool on);
    int pwr0_bypass(bool on);

    // True when name can become a file name: letters, digits, '.', '_', '-'.
    static bool plainWaveformName(const char* name);

private:
    void readWaveformFromFlash(const tString& name, uint32_t start, uint32_t length, std::vector<uint8_t>& buffer);

    epdc_waveformRead_fn m_onWaveformRead;
};

// Panel type 4: a panel with its own timing controller.  It has no
// framebuffer and takes part in no transfer or update.
class epd_cntrl_tcon_PDI_102 : public tEpd_cntrl {
public:
    epd_cntrl_tcon_PDI_102(unsigned char port, unsigned char chipSelect, unsigned char reset, epdc_getVcom_fn getVcom);
    bool init() override { return true; }
    unsigned char setInterface(unsigned char transport, unsigned char, unsigned char, unsigned char) override {
        return transport;
    }
    unsigned memoryConsumption() override { return 4; }
};

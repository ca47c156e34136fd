#pragma once
// The panel controller of panels driven by an Epson S1D13524: turns the port
// manager's steps (initialise, clear, assign, transfer, update, post-process)
// into command-layer sequences, keeps the whole-panel, changed-area and
// fast-reaction framebuffers, decides between full and partial updates, ends
// every update with a small state machine that the manager can poll for
// several panels at once, checks every transfer by CRC and prepares the
// wait icon.  Panel differences live in the panel classes through the
// second block of virtual operations.
#include <cstdint>
#include <memory>

#include "epdc_common.h"
#include "kt/tTime.h"
#include "tEpd_cntrl.h"

struct dispinfo_record;
struct hv_pmic_state;
struct hwinfo_record;

// Colour type of a panel: plain grey or a colour filter array.
enum teColourType { EPDC_COLOUR_NONE = 0, EPDC_COLOUR_CFA = 1 };

class epd_cntrl_epson : public tEpd_cntrl {
public:
    // States of the update end machine.
    enum {
        UPD_UPDATE = 0,
        UPD_WAIT_IDLE = 1,
        UPD_SETTLE = 2,
        UPD_PSU_OFF = 3,
        UPD_POST_POWER_OFF = 4,
        UPD_WAIT_PSU_OFF = 5,
        UPD_ENDED = 6,
        UPD_POWERING = 7,
        UPD_FINISHED = 8
    };
    // Supply off wait of the update end machine.
    static constexpr int kPsuOffTimeoutMs = 4000;
    // PMIC power-sequence timings of a panel: power-up 1 to 4, power-down 1 to 4.
    static constexpr unsigned kPmicTimings = 8;

    epd_cntrl_epson(unsigned char port, unsigned short width, unsigned short height, unsigned char chipSelect,
                    unsigned char reset, unsigned char hostDataCommand, unsigned char transport, const tString& codeDir,
                    bool flag, epdc_getVcom_fn getVcom, bool mirror, epdc_panelDataRead_fn onPanelDataRead,
                    epdc_paramByName_fn paramByName, teColourType colour);
    ~epd_cntrl_epson() override;

    // --- operations of tEpd_cntrl --------------------------------------------
    void unassignImage() override;
    bool init() override;
    bool transferImage(bool fastReaction) override;
    bool contentChanged() override;
    void setTemperature(signed char t) override;
    bool showImage_psu_on() override;
    bool showImage_psu_off(bool* finished, bool fastReaction, bool keepRunning) override;
    bool postUpdateProcessing(bool fastReaction, bool waitIcon) override;
    bool fastReactionPossible() override;
    bool assignImage(tImage* image, epdc_framebuffer* fb, bool invert, int x, int y, int w, int h,
                     unsigned short maxPartialUpdates, bool forceFull) override;
    bool initClear_stage_1() override;
    bool clear_psu_on() override;
    bool clear_psu_off(bool* finished, bool keepRunning) override;
    void printSystemState() override;
    bool setOff() override;
    std::unique_ptr<epdc_framebuffer> getNewFrambuffer() override;
    bool getEpdcSystemState(tstEpdcState* state, unsigned char noWait) override;
    bool printFbContentToImage(tImage* image) override;
    bool write_reg(unsigned short reg, unsigned short value) override;
    bool read_reg(unsigned short reg, unsigned short* value) override;
    void adviseFullUpdate() override;
    uint64_t getUpdateTime_ms() const override { return m_updateStartTime; }
    void hardReset() override;
    unsigned char setInterface(unsigned char transport, unsigned char chipSelect, unsigned char reset,
                               unsigned char hostDataCommand) override;
    void resetLogTime() override;
    bool swapFramebuffer(std::unique_ptr<epdc_framebuffer>& fb) override;
    bool demo_updateDisplay(bool clear, bool delta, unsigned char waveformId) override;
    bool demo_psuOff() override;
    bool demo_transferImage() override;
    bool demo_initUpdateEnd() override;
    bool demo_waitIdle(unsigned int ms) override;
    bool demo_setTemp(signed char t) override;
    void setWaveformId(int id) override;
    unsigned memoryConsumption() override;

    // --- panel hooks (0 or a code of the error list) ---------------------------
    virtual bool initLoadAdditionalRegister_() { return false; }
    virtual bool getAdditionalRegisterValue_(unsigned short* /*reg*/, unsigned short* /*value*/) { return false; }
    virtual int vcom_enable_(bool) { return 0; }
    virtual int hv_enable_(bool) { return 0; }
    virtual int pre_powerOn() { return 0; }
    virtual int post_powerOn() { return 0; }
    virtual int pre_powerOff() { return 0; }
    virtual int post_powerOff() { return 0; }
    virtual void initGpio() {}
    virtual int psuOn();
    virtual int psuOff();
    virtual void enaHv(bool) {}
    virtual int enablePmic(bool) { return 0; }
    virtual bool updateDisplay(bool clear, bool fastReaction);
    virtual bool psu_isOff() { return true; }
    virtual void onInited() {}

    static bool initLoadAdditionalRegister(void* controller);
    static bool getAdditionalRegisterValue(void* controller, unsigned short* reg, unsigned short* value);

    // --- own operations --------------------------------------------------------
    // Takes the first file of dir as the instruction code.
    void setInstructionCodeFile(const tString& dir);
    // Sets (on) or clears line n (1 to 5) of the controller's GPIO data register.
    void enaGpio(unsigned char n, bool on);
    // Run (true) or standby (false); 0 or the command's error code.
    int setPowerState(bool run);
    void unselect();
    // Ends a clear or show: one step with the finished flag, the whole
    // sequence without it.
    bool finishUpdate(bool* finished, bool clear, bool fastReaction, bool keepRunning);
    // Panel supply on for an update; on failure files the step's error code.
    bool powerUpForUpdate(int failCode);
    // The CRC of what was transferred against what the controller received.
    bool checkCrc(bool fastReaction);

    // --- state for the port manager and tests -----------------------------------
    const tString& instructionCodeFile() const { return m_instructionCodeFile; }
    unsigned short partialCount() const { return m_partialCount; }
    bool areaPending() const { return m_areaPending; }
    bool imageTransferred() const { return m_imageTransferred; }
    epdc_rect changedArea() const { return m_changedArea; }
    epdc_rect fastArea() const { return m_fastArea; }
    int updateState() const { return m_updateState; }
    unsigned char powerState() const { return m_powerState; }
    int refreshWaveformId() const { return m_refreshWaveformId; }
    unsigned short clearInitParam() const { return m_clearInitParam; }
    unsigned short settleTime() const { return m_settleTime; }
    int panelTemperature() const;
    const hwinfo_record& hwinfo() const;
    const dispinfo_record& dispinfo() const;
    const hv_pmic_state& pmicState() const;
    epdc_framebuffer* mainFramebuffer() { return mainFb.get(); }

protected:
    // Gate supply, board name, panel type text and PMIC power-sequence
    // timings of a panel class.
    void setPanelDefaults(int vgpos, int vgneg, int swing, const char* boardType, const char* panelType,
                          const uint8_t (&timings)[kPmicTimings]);
    // Sets bits of the controller's GPIO configuration register.
    void setGpioConfigBits(uint16_t bits);
    void log(const tString& text);
    void log_td(const tString& text, bool restart);
    // One step of the update end machine; blocking skips the settle pause.
    bool updateEndStep(bool clear, bool fastReaction, bool keepRunning, bool blocking);
    bool initSequence();
    bool loadImage(epdc_framebuffer* fb, const epdc_rect* area, int failCode, const char* what);
    void prepareWaitIcon();

    tString m_instructionCodeFile;
    bool m_flag;
    bool m_lastWasClear = true;
    uint64_t m_lastLogTime = 0;  // microseconds
    bool m_imageTransferred = false;
    bool m_areaPending = false;
    // The records of the C-style layers below (command layer, PMIC, I2C,
    // panel information, waveform file), wired to each other at construction.
    struct Hw;
    std::unique_ptr<Hw> m_hw;
    epdc_rect m_changedArea{};
    epdc_rect m_fastArea{};
    unsigned short m_clearInitParam = 1280;
    int m_clearWaveformId = 0;
    int m_refreshWaveformId = 2;
    unsigned short m_settleTime = 200;
    unsigned short m_partialCount = 0;
    uint64_t m_updateStartTime = 0;
    int m_updateState = 0;
    tTimeout m_waitTimeout{tTimeout::MILLISECONDS};
    tTimeout m_settleTimeout{tTimeout::MILLISECONDS};
    bool m_updateFailed = false;
    bool m_updateResult = true;
    bool m_fastAreaShown = false;
    unsigned char m_powerState = 255;
    epdc_paramByName_fn m_paramByName;
};

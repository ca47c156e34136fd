#pragma once
// The abstract panel controller: one object per e-paper port, owned by the
// port manager tEpdControl, which reaches every panel only through the
// virtual operations below.  The base holds what every panel has (port,
// waveform file, temperature offset, VCOM, the initialised and force-clear
// flags, three framebuffers with their locks, the wait-icon settings and two
// callbacks into the program) and the default of every operation.
#include <cstdint>
#include <memory>

#include "epdc_common.h"
#include "epdc_framebuffer.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class tImage;

// Callbacks of the program (see tEpdControl).
typedef int (*epdc_getVcom_fn)(unsigned char port);
typedef void (*epdc_panelDataRead_fn)(unsigned char port, int vcom, const tString& displayId);
typedef tString (*epdc_paramByName_fn)(const char* name);
typedef tString (*epdc_waveformRead_fn)(unsigned char port, tString file);

class tEpd_cntrl {
public:
    tEpd_cntrl(unsigned char port, epdc_getVcom_fn getVcom, epdc_panelDataRead_fn onPanelDataRead);
    virtual ~tEpd_cntrl();
    tEpd_cntrl(const tEpd_cntrl&) = delete;
    tEpd_cntrl& operator=(const tEpd_cntrl&) = delete;

    virtual void unassignImage() {}
    virtual bool init() = 0;
    virtual bool transferImage(bool /*fastReaction*/) { return false; }
    virtual bool contentChanged() { return false; }
    virtual void setTemperature(signed char) {}
    virtual bool showImage_psu_on() { return false; }
    virtual bool showImage_psu_off(bool* /*finished*/, bool /*fastReaction*/, bool /*keepRunning*/) { return false; }
    virtual bool postUpdateProcessing(bool /*fastReaction*/, bool /*waitIcon*/) { return false; }
    virtual bool fastReactionPossible() { return false; }
    virtual bool assignImage(tImage* /*image*/, epdc_framebuffer* /*fb*/, bool /*invert*/, int /*x*/, int /*y*/,
                             int /*w*/, int /*h*/, unsigned short /*maxPartialUpdates*/, bool /*forceFull*/) {
        return false;
    }
    virtual bool initClear_stage_1() { return false; }
    virtual bool clear_psu_on() { return false; }
    virtual bool clear_psu_off(bool* /*finished*/, bool /*keepRunning*/) {
        m_forceClear = false;
        return false;
    }
    virtual void assignVcom(int vcom) { m_vcom = vcom; }
    virtual void printSystemState() {}
    virtual bool setOff() { return false; }
    // An empty framebuffer of the panel's kind and size for the caller.
    virtual std::unique_ptr<epdc_framebuffer> getNewFrambuffer() { return nullptr; }
    virtual bool getEpdcSystemState(tstEpdcState* /*state*/, unsigned char /*noWait*/) { return false; }
    virtual bool printFbContentToImage(tImage* /*image*/) { return false; }
    virtual bool write_reg(unsigned short /*reg*/, unsigned short /*value*/) { return false; }
    virtual bool read_reg(unsigned short /*reg*/, unsigned short* /*value*/) { return false; }
    virtual void adviseFullUpdate() {}
    virtual uint64_t getUpdateTime_ms() const { return 0; }
    virtual void hardReset() {}
    virtual unsigned char setInterface(unsigned char transport, unsigned char chipSelect, unsigned char reset,
                                       unsigned char hostDataCommand) = 0;
    virtual void reset() {
        m_inited = false;
        m_forceClear = true;
    }
    virtual void resetLogTime() {}
    // Exchanges fb with the whole-panel framebuffer: the controller keeps fb
    // and fb receives the one it held.  False, fb untouched, when fb is of
    // another kind or size.
    virtual bool swapFramebuffer(std::unique_ptr<epdc_framebuffer>& /*fb*/) { return false; }
    virtual bool demo_updateDisplay(bool /*clear*/, bool /*delta*/, unsigned char /*waveformId*/) { return false; }
    virtual bool demo_psuOff() { return false; }
    virtual bool demo_transferImage() { return false; }
    virtual bool demo_initUpdateEnd() { return true; }
    virtual bool demo_waitIdle(unsigned int /*ms*/) { return true; }
    virtual bool demo_setTemp(signed char) { return false; }
    virtual void setWaveformId(int) {}
    virtual unsigned memoryConsumption() = 0;

    unsigned char idx() const { return m_port; }
    bool inited() const { return m_inited; }
    const tString& waveformFile() const { return m_waveformFile; }
    int vcom() const { return m_vcom; }
    // Stores the file and offset and forgets the initialisation: the next
    // run initialises the panel again.
    void setWaveformFile(const tString& file, int temperatureOffset, int waveformId);
    void forceClearScreen(bool on);
    // True when the panel must be cleared before its next update.
    bool forceClearScreen() const { return !m_inited || m_forceClear; }
    // True when the panel has something to show: a framebuffer with content
    // that was assigned, loaded or copied into it.
    bool hasContent() const { return mainFb && mainFb->hasContent(); }
    bool loadContent(const tString& file);
    bool saveContent(const tString& file);
    // The whole-panel framebuffer as a PNG file.
    bool saveFbContent(const tString& file);
    // Position as seen on the mounted display: horizontal 0 centre, 1 left,
    // 2 right; vertical 0 centre, 1 top, 2 bottom; stored in panel coordinates.
    void setWaitIconFile(const tString& file, int rotation, int horizontal, int vertical);
    const tString& waitIconFile() const { return m_waitIconFile; }
    int waitIconRotation() const { return m_waitIconRotation; }
    int waitIconHorizontal() const { return m_waitIconHorizontal; }
    int waitIconVertical() const { return m_waitIconVertical; }

protected:
    tString m_waveformFile;
    unsigned char m_port;
    int m_vcom = 0;
    bool m_inited = false;
    int m_temperatureOffset = 0;
    bool m_forceClear = true;
    // Owned: the whole-panel, fast-reaction and changed-area framebuffers.
    std::unique_ptr<epdc_framebuffer> mainFb;
    tCriticalSection fastLock{"epdcFast"};
    std::unique_ptr<epdc_framebuffer> fastFb;
    tCriticalSection partLock{"epdcPart"};
    std::unique_ptr<epdc_framebuffer> partFb;
    epdc_getVcom_fn m_getVcom;
    epdc_panelDataRead_fn m_onPanelDataRead;
    tString m_waitIconFile;
    int m_waitIconRotation = 0;
    int m_waitIconHorizontal = 0;
    int m_waitIconVertical = 0;
};

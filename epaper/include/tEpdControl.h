#pragma once
// The one class through which the device program drives its e-paper panels:
// it owns the transports and one panel controller per configured port (0 to
// 3), switches the global supply of all ports, and performs a whole display
// update across all ports in one call, run().  What it needs from the program
// comes through function pointers (bridge to port, parameters, VCOM, panel
// data); what it reports goes out through a log hook, an event hook and
// lists of error texts.
//
// Other threads may query state and registers while run() works: every
// operation on the controllers and the power-up and power-down of the
// transports hold the manager's lock.  One manager drives the panels of a
// process; a second one drives none (its calls fail, its creation is logged).
#include <atomic>
#include <memory>
#include <vector>

#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "kt/tTime.h"
#include "tEpd_cntrl.h"

class epdc_interface;
class epdc_interfaces;
class pk_gpio;
class tImage;

// Panel types, the numbers the display configuration names; the table of
// panel types (panels/panel_types.cpp) gives each its panel class.
enum teEpdcType {
    EPDC_TYPE_PL_107T11 = 1,
    EPDC_TYPE_EINK_ES133UT1 = 2,
    EPDC_TYPE_PL_107T4 = 3,
    EPDC_TYPE_TCON_PDI_102 = 4,
    EPDC_TYPE_EINK_ED312TT1 = 5,
    EPDC_TYPE_PL_107T3 = 6,
    EPDC_TYPE_EINK_EC312TT2 = 7
};

// One image of the demonstration: the loaded image (until freeImage), its
// framebuffer and the waveform id to show it with.
class tDemoImg {
public:
    explicit tDemoImg(const tString& file);
    ~tDemoImg();
    tDemoImg(const tDemoImg&) = delete;
    tDemoImg& operator=(const tDemoImg&) = delete;

    // The image's framebuffer; the demonstration exchanges it with the
    // controller's own while the image is shown (swapFramebuffer).
    std::unique_ptr<epdc_framebuffer>& fb() { return m_fb; }
    tImage* getImg() const { return m_img.get(); }
    void setWaveform(unsigned char id) { m_waveform = id; }
    unsigned char getWaveform() const { return m_waveform; }
    void freeImage();

private:
    std::unique_ptr<tImage> m_img;
    std::unique_ptr<epdc_framebuffer> m_fb;
    unsigned char m_waveform = 2;
};

// Time-out of the demonstration's timed steps (milliseconds).
extern tTimeout toDemo;

class tEpdControl {
public:
    typedef void (*log_fn)(const char* line);
    typedef void (*event_fn)(unsigned char port, bool ok, const char* text);
    typedef int (*portOfBridgeSerial_fn)(long long serial);

    // Board GPIO lines driven by the manager.
    enum {
        GPIO_HDC = 22,             // host data/command line of all board ports
        GPIO_RESET_BASE = 9,       // reset lines 9 to 12 (types 2, 5, 6, 7)
        GPIO_RESET_ALT_BASE = 32,  // reset lines 32 to 35 (types 1, 3, 4)
        GPIO_CS_BASE = 17,         // chip select lines 17 to 20
        GPIO_ACTIVITY = 27         // high while a clear or update pass runs
    };
    enum { MAX_PORTS = 4 };
    // Longest poll of a parallel update and of a parallel clear.
    static constexpr int kUpdateLimitMs = 20000;
    static constexpr int kClearLimitMs = 25000;

    // The manager driving the panels (set and cleared by it), for the bridge
    // notification, which carries no context.
    static std::atomic<tEpdControl*> pThis;
    static std::atomic<log_fn> s_pNotifHandler;

    tEpdControl(pk_gpio* gpio, bool flag, const tString& fbContentPath, portOfBridgeSerial_fn portOfBridgeSerial,
                epdc_paramByName_fn paramByName);
    ~tEpdControl();
    tEpdControl(const tEpdControl&) = delete;
    tEpdControl& operator=(const tEpdControl&) = delete;

    void registerNotificationHandler(log_fn log, event_fn event);
    void parallelUpdateEnable(bool on) { m_parallelUpdate = on; }
    // False for a manager created while another one drives the panels.
    bool active() const;
    // width and height are ignored: each panel class has its resolution.
    bool addEpdcController(teEpdcType type, unsigned char port, unsigned short width, unsigned short height,
                           tString dir, epdc_getVcom_fn getVcom, epdc_panelDataRead_fn onPanelDataRead,
                           epdc_waveformRead_fn onWaveformRead);
    void clearEpdController();
    bool setSpi(const tString& device, unsigned int clockHz);
    bool setWaveformFile(unsigned char port, tString file, int temperatureOffset, int waveformId);
    bool setWaitIconFile(const tString& file, unsigned char port, int rotation, int horizontal, int vertical);
    bool assignPortData(unsigned char port, tImage* image, signed char temperature, epdc_framebuffer* fb, bool invert,
                        int x, int y, int w, int h, unsigned short maxPartialUpdates, bool forceFull);
    void unassignImages();
    // One whole display update; mode has no effect.
    bool run(unsigned char mode, tStringList* errors, bool stayPowered, bool clearAll, bool clear, bool fastReaction,
             unsigned int waitIconMask, bool skipPost);
    bool postUpdateProcessing(bool fastReaction, unsigned int waitIconMask, bool* crcFailed);
    void deactivateEpdc() { enablePortGlobalPower(false); }
    bool getEpdcSystemState(unsigned char port, tstEpdcState* state, unsigned char noWait, bool* busy);
    // An empty framebuffer of the port's panel for the caller; null without controller.
    std::unique_ptr<epdc_framebuffer> getPortNewFramebuffer(unsigned char port);
    bool printFbContentToImage(unsigned char port, tImage* image);
    bool write_reg(unsigned char port, unsigned short reg, unsigned short value);
    bool read_reg(unsigned char port, unsigned short reg, unsigned short* value);
    unsigned memoryConsumption();
    void test_setWfId(int waveformId);
    bool demo_kq_init(const tString& pngDir);
    void demo_poll(int procedure);

    bool fastReactionPossible();
    bool initPorts(tStringList* errors, bool all);
    bool clearScreens(tStringList* errors, bool clearAll);
    bool doUpdate(tStringList* errors, bool unused, bool fastReaction);
    unsigned getClearScreenCount_nts(bool clear);
    void forceClearAndUpdate_nts();
    void enablePortGlobalPower(bool on);
    void storeFrameBufferContent();
    void fillErrorSummary(tStringList* errors, const tString& text);
    void resetLogTime();
    tEpd_cntrl* getPortByIdx(unsigned char port);
    // dir becomes the instruction code directory of the named panel.
    void completeEpsonEcodePath(tString& dir, const tString& codeName);
    bool loadFbContent();
    bool setOff();
    void logEpdcState();
    static void notify(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void onNotifyInterface(epdc_interface* iface);

    bool portPowerOn() const { return m_portPowerOn; }
    bool reinitRequired() const { return m_reinitRequired; }
    size_t controllerCount() const { return m_controllers.size(); }

private:
    // A controller has something to show: framebuffer content that was
    // assigned, loaded or copied.  Controllers without take no part.
    static bool needsClear(tEpd_cntrl* c);
    static bool takesPart(tEpd_cntrl* c, bool fastReaction);
    void setLine(unsigned line, int value);
    // Logs a failure text and adds it to the caller's list.
    void failure(tStringList* errors, const tString& text, bool tagged);
    tString contentFile(size_t position) const;
    void demo_reset();
    void demo_advance(tEpd_cntrl* c, int index);
    // Shows demonstration image index on c: gives back what was swapped in
    // before, then exchanges the image's framebuffer with c's own.
    void demo_swapIn(tEpd_cntrl* c, int index);
    // Exchanges back: the controller has its own framebuffer again and the
    // image its own.
    void demo_restore();

    std::atomic<bool> m_reinitRequired{true};
    std::atomic<bool> m_rerunActive{false};
    std::vector<std::unique_ptr<tEpd_cntrl>> m_controllers;
    tCriticalSection m_lock{"epdControl"};
    std::unique_ptr<epdc_interfaces> m_interfaces;
    pk_gpio* m_gpio;  // borrowed from the program for the manager's lifetime
    event_fn m_eventHandler = nullptr;
    std::atomic<bool> m_portPowerOn{false};
    std::atomic<bool> m_parallelUpdate{true};
    bool m_controllerFlag;
    tString m_fbContentPath;
    portOfBridgeSerial_fn m_portOfBridgeSerial;
    epdc_paramByName_fn m_paramByName;

    // Demonstration state.
    struct DemoState {
        std::vector<std::unique_ptr<tDemoImg>> images;
        unsigned loadCalls = 0;
        bool ready = false;
        int procedure = 0;
        bool delta = false;
        bool prepared = false;
        bool supplyOn = false;
        int index = 0;
        unsigned char waveformInController = 2;
        // One of m_controllers while it holds the framebuffer of image
        // `swapped`; demo_restore runs before either goes.
        tEpd_cntrl* controller = nullptr;
        int swapped = -1;
    } m_demo;
};

/*
 * All test state lives in one static Env reached through env(), because the callback lambdas
 * capture nothing and can only get at test data that way. EngineTest resets that Env, builds a
 * temporary work directory holding controller code and two waveform files, and routes the library
 * log into env().log_lines. Tests then call panelsOn, start, show, and finally runUntilIdle or
 * runSeconds to drive pass(). The tests always call panelsOn before start, and the configuration
 * log lines they check are already present right after start returns.
 */
#pragma once
// The refresh engine on the simulated board with a callback table of the
// test's own: the table answers from `env()` and records what the engine
// raised (device events, journal entries, heating switches, removals).
// The frame buffer cache is stood in for by rendering a flat grey level per
// file straight into the ports' framebuffers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/tDisplayConfig.h"
#include "core/tFbcontainer.h"
#include "core/tParam.h"
#include "epdc_common.h"
#include "epdc_sim.h"
#include "kt/clock.h"
#include "kt/tFile.h"
#include "pk_gpio.h"
#include "refresh/pk_platform.h"
#include "sim/board.h"
#include "tImage.h"
#include "testsupport/temp_dir.h"

namespace refresh_test {

// One addDeviceEvent call, kept in the order the engine raised it.
struct Event {
    tePkEvent code;
    tStringList args;
};
// One events_addEvent_ call; when the engine passes no details, an empty list is stored.
struct JournalEntry {
    tString text;
    uint16_t category;
    uint8_t level;
    tStringList details;
};

struct Env {
    tString workDir;
    bool withDisplay = false;  // false: no display configuration
    std::vector<uint8_t> ports;
    // Readings for the four ports, handed out by getSystemState; 22 is the default for every port.
    double temperature[4] = {22, 22, 22, 22};
    tEpdcConfig epdc;
    tEpdcOpCfg op;
    tBasicConfig basic;
    tUpdateParameter update;
    tLogConfig log;
    // Indexed by the configuration enums and read by get_globalBool and get_globalInt; everything
    // starts false or zero.
    bool optionBool[CFG_BOOL_COUNT] = {};
    int optionInt[CFG_INT_COUNT] = {};
    bool instantMessage = false;
    std::vector<Event> events;
    std::vector<JournalEntry> journal;
    std::vector<bool> heating;
    std::vector<tString> removed;
    std::vector<std::string> log_lines;
    // Counts the clearFramebuffer callbacks.
    int cacheClears = 0;
    // Set by start and cleared in TearDown; the framebuffer lambda uses it to ask the engine for
    // port framebuffers.
    pk_platform* engine = nullptr;
};

inline Env& env() {
    // A function-local static, so one instance lives across every test; SetUp wipes it by
    // assigning a fresh Env.
    static Env e;
    return e;
}

inline void captureLog(const char* format, va_list args) {
    char line[1024];
    // vsnprintf cuts any line longer than 1023 characters, and the cut text is what logged()
    // compares.
    vsnprintf(line, sizeof line, format, args);
    env().log_lines.push_back(line);
}

inline bool logged(const std::string& line) {
    // An exact whole-line match, not a substring search.
    for (const auto& l : env().log_lines)
        if (l == line) return true;
    return false;
}

inline size_t loggedCount(const std::string& line) {
    size_t n = 0;
    for (const auto& l : env().log_lines)
        if (l == line) ++n;
    return n;
}

// Returns copies in the order the events were raised.
inline std::vector<Event> eventsOf(tePkEvent code) {
    std::vector<Event> out;
    for (const auto& e : env().events)
        if (e.code == code) out.push_back(e);
    return out;
}

inline const JournalEntry* journalEntry(const std::string& text) {
    // Returns the first entry with exactly this text; the pointer points into env().journal and
    // stops being valid once the journal grows or is cleared.
    for (const auto& j : env().journal)
        if (j.text == text) return &j;
    return nullptr;
}

// The grey level a file renders to: the first letter of its name decides.
inline uint8_t levelOf(const tString& file) {
    const tString name = file.fileName();
    // For "a.png": 97 * 37 = 3589 = 0xE05, masked to 0. For "b.png": 98 * 37 = 3626 = 0xE2A,
    // masked to 0x20 = 32. The mask keeps levels at multiples of 16.
    return name.empty() ? 0 : static_cast<uint8_t>((name[0] * 37) & 0xF0);
}

constexpr unsigned kPanelWidth = 1280;
constexpr unsigned kPanelHeight = 960;

// Declared ahead because the dispCfg_getCopy lambda in testMethods calls it before its definition.
void displayWithPorts(tDisplayConfig* d, const std::vector<uint8_t>& ports);

inline tstPkGeneralMethods testMethods() {
    tstPkGeneralMethods m;
    m.addDeviceEvent = [](tePkEvent e, const tStringList& args) {
        env().events.push_back({e, args});
        return true;
    };
    m.events_addEvent_ = [](const tString& text, uint16_t category, uint8_t level, tStringList* details,
                            const tString&) {
        env().journal.push_back({text, category, level, details ? *details : tStringList()});
    };
    // Work files and system images share the temp directory; returning a reference works because
    // the static Env outlives every call.
    m.workDir = []() -> const tString& { return env().workDir; };
    m.sysImgDir = []() -> const tString& { return env().workDir; };
    m.getSystemState = [](tSystemState* s) {
        for (int i = 0; i < 4; ++i) s->panelTemperature[i] = env().temperature[i];
    };
    m.getEpdcConfig = [](tEpdcConfig* out) { *out = env().epdc; };
    m.getEpdcOpCfg = [](tEpdcOpCfg* out) {
        *out = env().op;
        return true;
    };
    m.getBasicConfig = [](tBasicConfig* out) {
        *out = env().basic;
        return true;
    };
    m.getUpdateParameter = [](tUpdateParameter* out) {
        *out = env().update;
        return 0;
    };
    m.getLogConfig = [](tLogConfig* out) { *out = env().log; };
    m.get_globalBool = [](teCfgValueBool i) { return env().optionBool[i]; };
    m.get_globalInt = [](teCfgVlaueInt i) { return env().optionInt[i]; };
    m.heating_enable = [](bool on) { env().heating.push_back(on); };
    m.dispCfg_getCopy = [](tDisplayConfig* out) {
        // Without a display the engine logs "get display configuration FAILED" and makes no
        // controllers.
        if (!env().withDisplay) return false;
        displayWithPorts(out, env().ports);
        return true;
    };
    m.instantMessageActiveForFrame = [](uint16_t) { return env().instantMessage; };
    m.clearFramebuffer = []() { ++env().cacheClears; };
    m.fileRemove = [](const tString& file, bool, const char*) {
        env().removed.push_back(file);
        // The name is recorded as given, but the file deleted is workDir plus the bare name, so
        // any directory in the argument is ignored.
        return tFile::removeFile((env().workDir + file.fileName()).c_str());
    };
    m.imgBuf_getFrambufferForFile_ts = [](const tString& file, uint8_t, tFbcontainer* out, bool) {
        // A missing file fails the lookup the same way a cache miss would.
        if (!tFileInfo::exists(file.c_str())) return false;
        out->clear();
        // All four ports are asked; a port without a controller returns no framebuffer and is
        // skipped. This needs env().engine, so it only works after start.
        for (uint8_t port = 0; port < 4; ++port) {
            std::unique_ptr<epdc_framebuffer> fb = env().engine->getPortNewFramebuffer(port);
            if (!fb) continue;
            tImage picture;
            picture.init(fb->px_width(), fb->px_height(), 3);
            const uint8_t level = levelOf(file);
            for (uint32_t y = 0; y < picture.height(); ++y)
                for (uint32_t x = 0; x < picture.width(); ++x) picture.setPixelGray(x, y, level);
            // If any port's framebuffer rejects the picture, the whole lookup fails and the
            // container is left partly filled.
            if (!fb->assign(&picture, nullptr, false, 0, 0, int(picture.width()), int(picture.height()), false))
                return false;
            out->addFramebufferCopy(port, fb.get());
        }
        return true;
    };
    return m;
}

// Fills d with one selected hardware configuration that has one
// 1280 x 960 panel on each of the given ports.
inline void displayWithPorts(tDisplayConfig* d, const std::vector<uint8_t>& ports) {
    // Any earlier content is dropped first. Entry i of ports becomes column i of a single row.
    d->clear();
    tDisplayHardwareConfiguration* hw = d->add("test panels", 24);
    tDisplaySoftwareConfiguration* sw = hw->add("row");
    tDisplayUnitArray array(tString("row"));
    array.init(static_cast<uint8_t>(ports.size()), 1, "row");
    for (size_t i = 0; i < ports.size(); ++i) {
        const tDisplayUnit unit(ports[i], 0, kPanelWidth, kPanelHeight, EPDC_TYPE_PL_107T11);
        array.configDisplayUnit(static_cast<uint32_t>(i), 0, &unit, 0);
    }
    sw->addConfiguration(array);
    // Index 0 selects the only hardware and software configuration just added.
    d->selectHwConfig(0);
    d->selectSwConfigByIndex(0);
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before anything else, so events, journal and log lines from an earlier test never
        // leak in.
        env() = Env();
        env().workDir = tString(work.path()).completePath();
        // The engine looks for controller code and waveform files under epson/; their bytes come
        // from simple index formulas.
        std::vector<uint8_t> code(2001), waveform(1024);
        for (size_t i = 0; i < code.size(); ++i) code[i] = uint8_t(i * 3 + 1);
        for (size_t i = 0; i < waveform.size(); ++i) waveform[i] = uint8_t(i * 5 + 2);
        work.dir("epson/ecode/PL107T11");
        work.file("epson/ecode/PL107T11/S1D13524.bin", code);
        work.file("epson/panel.wbf", waveform);
        work.file("epson/wide.wbf", waveform);
        // Every port names panel.wbf as its normal waveform and wide.wbf as its wide-temperature
        // one; the heating tests check the loaded paths.
        for (auto& p : env().epdc.port) {
            p.waveform = "panel.wbf";
            p.wtwfWaveform = "wide.wbf";
        }
        env().log.slowInterval = 300;
        dfi_ovra_log_init(captureLog);
    }

    void TearDown() override {
        // The engine is destroyed first, while log capture and env() are still hooked up, and then
        // env().engine is cleared so the framebuffer lambda cannot reach a dead engine.
        engine.reset();
        env().engine = nullptr;
        dfi_ovra_log_init(nullptr);
        // Each protocol violation the simulation recorded during the test becomes a failure.
        for (const std::string& v : sim.violations()) ADD_FAILURE() << "protocol violation: " << v;
    }

    // Simulated panels and the matching configuration on the ports.
    void panelsOn(std::vector<uint8_t> ports) {
        // Each port gets a simulated controller of panel size and is marked active; panels[port]
        // keeps it so tests can inject faults and read pixels.
        for (uint8_t port : ports) {
            epdcsim::ControllerConfig cfg;
            cfg.width = kPanelWidth;
            cfg.height = kPanelHeight;
            panels[port] = &sim.addBoardController(port, cfg);
            env().epdc.port[port].active = true;
        }
        env().withDisplay = true;
        env().ports = ports;
    }

    void start() {
        // The engine keeps pointers to methods and gpio; engine is declared last, so it is
        // destroyed before them.
        engine = std::make_unique<pk_platform>("luB3", &methods, &gpio, nullptr, [](unsigned char) { return 4200; });
        env().engine = engine.get();
    }

    tString file(const char* name) {
        // Creates the file with placeholder content in the work directory and returns the bare
        // name.
        work.file(name, std::string("picture"));
        return name;
    }

    bool show(const tString& name, bool queueWhileBusy = true, const tString& id = "", const tString& tts = "") {
        // Always logical display 0 and source UPD_SRC_WEB_SHOW_FILE, with every other flag false.
        return engine->updateDisplay(name, 0, queueWhileBusy, false, false, false, false, UPD_SRC_WEB_SHOW_FILE,
                                     false, id, tts);
    }

    // Passes until the engine is idle with nothing queued (at most n).
    void runUntilIdle(int n = 50) {
        // Idle alone can happen between two tasks, so the queue must be empty too. The clock never
        // moves here, so anything waiting on a timer does not finish.
        for (int i = 0; i < n; ++i) {
            engine->pass();
            if (engine->state() == pk_platform::STATE_IDLE && engine->pendingUpdateCount() == 0) return;
        }
        ADD_FAILURE() << "engine did not become idle (" << engine->stateName() << ")";
    }

    // A second of test time, then passes as the thread makes them: the
    // next at once while the state machine has more to do.
    void runSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock->advanceMs(1000);
            // Capped at ten passes, so a state machine that keeps returning 0 cannot hang the
            // test.
            for (int n = 0; n < 10 && engine->pass() == 0; ++n) {
            }
        }
    }

    // Time moves only through advanceMs in runSeconds.
    kt::ScopedManualClock clock;
    testsupport::TempDir work{"ovra-refresh"};
    sim::Board board;
    epdcsim::Simulation sim{board};
    // Indexed by port number; ports without a simulated controller stay null.
    epdcsim::Controller* panels[4] = {};
    pk_gpio gpio;
    tstPkGeneralMethods methods = testMethods();
    std::unique_ptr<pk_platform> engine;
};

} // namespace refresh_test

// Demonstration mode: a series of PNG images stepped over the panel of the
// first controller with fixed procedures, driven by keys of the device.
#include <algorithm>

#include "kt/tFile.h"
#include "log_time.h"
#include "tEpdControl.h"
#include "tImage.h"

// Demonstration mode for the first controller. Each demo_kq_init call decodes one more PNG from
// the sorted directory list and dithers it to black and white in a framebuffer of its own.
// demo_poll then steps through the images: procedure 2 runs continuously, while procedures 1 and 3
// advance once per request. The toDemo timer lets later procedure-0 polls resume the stored
// procedure by themselves. Image framebuffers are exchanged into the controller with
// swapFramebuffer. The demo state records which image is swapped in so it can be swapped back
// before the controller or the images go away.
tTimeout toDemo(tTimeout::MILLISECONDS);

namespace {
// kWaitIdleMs bounds the wait for the update end. kContinuousStepMs is the delay between steps of
// procedure 2. kStepwisePauseMs is the delay before the automatic alternation. kPowerCycleMs is
// the off time when first preparing. Images with only black and white get waveform 1; all others
// get 2.
constexpr unsigned kWaitIdleMs = 1500;
constexpr int kContinuousStepMs = 10;
constexpr int kStepwisePauseMs = 5000;
constexpr int kPowerCycleMs = 10;
// Procedures 1 and 3 show images 0 to 5, then alternate the last two.
constexpr int kStepwiseLast = 5;
constexpr unsigned char kWaveformRefresh = 2;
constexpr unsigned char kWaveformRefreshMono = 1;
} // namespace

tDemoImg::tDemoImg(const tString& file) : m_img(std::make_unique<tImage>(file, "kq demo", false)) {}

tDemoImg::~tDemoImg() = default;

void tDemoImg::freeImage() { m_img.reset(); }

void tEpdControl::demo_reset() {
    // The framebuffer is swapped back before the state is wiped, so no controller is left holding
    // an image framebuffer.
    demo_restore();
    m_demo = DemoState();
    toDemo.clear();
}

void tEpdControl::demo_restore() {
    // Before the controller or the images go, each gets its own framebuffer
    // back: the exchange is its own inverse.
    if (m_demo.controller && m_demo.swapped >= 0)
        m_demo.controller->swapFramebuffer(m_demo.images[size_t(m_demo.swapped)]->fb());
    m_demo.controller = nullptr;
    m_demo.swapped = -1;
}

// Does nothing if this image is already swapped into this controller. If the swap fails, the
// earlier swap has still been undone and nothing is recorded.
void tEpdControl::demo_swapIn(tEpd_cntrl* c, int index) {
    if (m_demo.controller == c && m_demo.swapped == index) return;
    demo_restore();
    if (!c->swapFramebuffer(m_demo.images[size_t(index)]->fb())) return;
    m_demo.controller = c;
    m_demo.swapped = index;
}

// Loads at most one new image per call and reports ready only once every file has an image, so the
// caller repeats the call. With a controller but no files, it reports ready at once with no
// images, and demo_poll then does nothing.
bool tEpdControl::demo_kq_init(const tString& pngDir) {
    tStringList files = tFileInfo::getFileList(pngDir.c_str(), true, "png");
    files.sortAlphabetical();
    notify("kq demo: init");
    {
        tLockGuard guard(m_lock, "demo_kq_init");
        tEpd_cntrl* c = m_controllers.empty() ? nullptr : m_controllers.front().get();
        if (c) {
            if (m_demo.images.size() < files.size()) {
                const int index = int(m_demo.images.size());
                // The next image is always the file at the current count, in sorted order.
                m_demo.images.push_back(std::make_unique<tDemoImg>(files[m_demo.images.size()]));
                tDemoImg* demoImg = m_demo.images.back().get();
                demoImg->fb() = c->getNewFrambuffer();
                // Lives on in the controller while swapped in below.
                epdc_framebuffer* fb = demoImg->fb().get();
                if (fb) {
                    tImage image;
                    // The image is rendered at the framebuffer's pixel size before dithering.
                    image.init(fb->px_width(), fb->px_height(), 3);
                    demoImg->getImg()->resize(&image, false);
                    image.ditherAtkinson(tImage::LEVEL_BLACK_WHITE);
                    notify("kq demo: image %i loaded", index);
                    // Once dithered, the decoded file is no longer needed.
                    demoImg->freeImage();
                    // Swapped in first, so that assignImage writes into this image's own
                    // framebuffer.
                    demo_swapIn(c, index);
                    c->assignImage(&image, nullptr, false, 0, 0, int(image.width()), int(image.height()), 0, true);
                    unsigned counts[16];
                    fb->getHistogram(counts);
                    bool mono = true;
                    tString histogram;
                    // Only levels 0 and 15 keep the image mono. The label prints each used level
                    // doubled, so black and white give "0 30".
                    for (unsigned level = 0; level < 16; ++level) {
                        if (!counts[level]) continue;
                        if (level != 0 && level != 15) mono = false;
                        if (level > 0) histogram += " ";
                        histogram += tString::fromUInt(level * 2);
                    }
                    demoImg->setWaveform(mono ? kWaveformRefreshMono : kWaveformRefresh);
                    if (mono)
                        notify("kq demo: image %i assigned (histogram: [%s], delta allowed)", index, histogram.c_str());
                    else
                        notify("kq demo: image %i assigned (histogram: [%s], just gc16)", index, histogram.c_str());
                }
            }
            ++m_demo.loadCalls;
            // ready is recomputed each call, and loadCalls counts every call made with a
            // controller present.
            m_demo.ready = m_demo.images.size() >= files.size();
        }
    }
    // Both are reset even when no controller exists.
    m_demo.procedure = 0;
    m_demo.supplyOn = false;
    notify("kq demo: ready");
    return m_demo.ready;
}

// Swaps the image in, transfers it and records its waveform for the next demo_updateDisplay, then
// waits for the update end.
void tEpdControl::demo_advance(tEpd_cntrl* c, int index) {
    tDemoImg* img = m_demo.images[size_t(index)].get();
    demo_swapIn(c, index);
    notify("transfer file %i", index);
    c->demo_transferImage();
    m_demo.waveformInController = img->getWaveform();
    c->demo_initUpdateEnd();
    if (!c->demo_waitIdle(kWaitIdleMs)) notify("wait update end timeout occured");
}

void tEpdControl::demo_poll(int procedure) {
    if (!m_demo.ready || m_demo.images.empty() || m_controllers.empty()) return;
    // Procedures 1 and 2 allow delta updates and 3 forbids them. Procedure 0 keeps the setting.
    if (procedure == 1 || procedure == 2) m_demo.delta = true;
    if (procedure == 3) m_demo.delta = false;
    // Procedure 0 is the timer tick: it does nothing until toDemo has been set and has expired,
    // then resumes the stored procedure.
    if (procedure == 0) {
        if (!toDemo.initialized() || !toDemo.timeoutOccured()) return;
        toDemo.clear();
        procedure = m_demo.procedure;
        if (procedure == 0) return;
    }
    if (procedure < 1 || procedure > 3) return;

    tLockGuard guard(m_lock, "demo_poll");
    tEpd_cntrl* c = m_controllers.front().get();
    bool switchStep = false;
    // Switching procedure restarts at image 0. Only the first switch power-cycles and initialises
    // the controller; later switches just clear and transfer image 0.
    if (procedure == m_demo.procedure) {
        notify("kq demo: continue test procedure %i (index: %i)", procedure, m_demo.index);
    } else {
        m_demo.supplyOn = false;
        toDemo.clear();
        notify("kq demo: switch to test procedure %i", procedure);
        m_demo.index = 0;
        demo_swapIn(c, 0);
        switchStep = true;
        bool cleared = false;
        const char* line = "display cleared";
        if (m_demo.prepared) {
            cleared = true;
        } else {
            enablePortGlobalPower(false);
            epdc_sleep_ms(kPowerCycleMs);
            enablePortGlobalPower(true);
            if (c->init() && c->inited()) {
                cleared = true;
                line = "epdc inited and display cleared";
                m_demo.prepared = true;
            }
        }
        if (cleared) {
            c->initClear_stage_1();
            c->clear_psu_on();
            c->clear_psu_off(nullptr, true);
            notify("%s", line);
            c->demo_transferImage();
            m_demo.waveformInController = m_demo.images.front()->getWaveform();
        }
        m_demo.procedure = procedure;
    }
    // The first step after a switch is never a delta update.
    bool delta = m_demo.delta && !switchStep;

    const tString temperatureText = m_paramByName ? m_paramByName("epdcTemp0") : tString();
    // A missing or non-numeric parameter gives 25. Values are clamped to the signed char range, so
    // "300" becomes 127.
    const int temperature = temperatureText.empty() ? 25 : temperatureText.toIntDef(25);
    c->setTemperature(static_cast<signed char>(std::clamp(temperature, -128, 127)));
    c->demo_setTemp(static_cast<signed char>(std::clamp(temperature, -128, 127)));

    const int count = int(m_demo.images.size());
    if (procedure == 2) {
        // The supply is switched on only for the first continuous step. Later steps use the stored
        // delta setting.
        if (m_demo.supplyOn) {
            delta = m_demo.delta;
        } else {
            c->showImage_psu_on();
            m_demo.supplyOn = true;
        }
        c->demo_updateDisplay(false, delta, m_demo.waveformInController);
        // The index wraps, so with 4 images the step after 3 goes back to 0.
        m_demo.index = (m_demo.index + 1) % count;
        demo_advance(c, m_demo.index);
        toDemo.setTimeout(kContinuousStepMs);
        return;
    }
    // Procedures 1 and 3: one image per request; after the last of the
    // first six the last two alternate by themselves.
    const int last = std::min(kStepwiseLast, count - 1);
    c->showImage_psu_on();
    c->demo_updateDisplay(false, delta, m_demo.waveformInController);
    ++m_demo.index;
    bool timed = false;
    if (m_demo.index > last) {
        m_demo.index = std::max(last - 1, 0);
        timed = true;
    }
    demo_advance(c, m_demo.index);
    c->demo_psuOff();
    if (m_demo.index > last - 1) timed = true;
    if (timed) toDemo.setTimeout(kStepwisePauseMs);
}

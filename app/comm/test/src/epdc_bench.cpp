/*
 * Runs the bench state machine for the board under test. step is called once per pass: it reads
 * the jig through the controller's getSystemState and acts on the state, and changeState does each
 * state's entry work (prompt, timeout, baseline, supply switch, picture). notifyUpdate, called
 * from the reporting thread, only records a result or an abort under resultLock_, and step picks
 * these up on its next pass. Every prompt and verdict goes through prnt to the program log and,
 * ended by CR LF, to the test log; logLock_ keeps lines written from both threads whole. Whether a
 * board is present is judged only from the panel temperature.
 */
#include "test/epdc_bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "core/dfi_ovra_log.h"
#include "core/system_state.h"

namespace epdctest {

namespace {

constexpr int64_t kInsertWait_s = 5;
constexpr int64_t kMeasure_s = 5;
constexpr int64_t kUpdateWait_s = 120;
// The verdict bounds count as failures themselves: a dP of 10 or less is too low and 350 or more
// too high, so 11 to 349 passes.
constexpr int64_t kTooLow_mW = 10;
constexpr int64_t kTooHigh_mW = 350;
constexpr size_t kLineMax = 4096;  // with the line end
// An error whose text before the first colon parses as exactly this number adds the hint about the
// controller's RAM.
constexpr int kRamHintCode = 70;
// Above this the sensor of the board under test is warm, so the board sits
// in the jig; the record's "no reading" value is no board either.
constexpr double kPresentAbove = 10.0;
// A board counts as present only when 10 < t < 120; a reading of exactly 120 counts as no board.
constexpr double kNoReading = 120.0;

} // namespace

tEpdcBench::tEpdcBench(tstPkGeneralMethods* methods, tString logPath)
    : methods_(methods), logPath_(std::move(logPath)) {}

void tEpdcBench::begin() { changeState(ST_IDLE); }

void tEpdcBench::prnt(const char* format, ...) {
    // Two bytes short of kLineMax, which leaves room for the CR LF added in appendToLog; vsnprintf
    // cuts longer text to 4093 characters plus the terminator.
    char text[kLineMax - 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The program log is written first, so the line is there even when the test log cannot be
    // opened.
    dfi_ovra_log("test: %s", text);
    appendToLog(text);
}

void tEpdcBench::appendToLog(const tString& line) {
    std::lock_guard<std::mutex> guard(logLock_);
    // The bench may run without a test log; the program log has the line.
    const int fd = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const tString whole = line + "\r\n";
    const char* p = whole.c_str();
    size_t left = whole.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        // An interrupted write is retried and a short write goes on from where it stopped; an
        // error or a zero-length write abandons the rest of the line.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
}

void tEpdcBench::notifyUpdate(const tString& id, bool ok, const tStringList& errors) {
    // A report for any other id sets aborted_, and the next step returns to idle; result_ is left
    // as it is. prnt, which takes logLock_, runs before resultLock_ is taken, so the two locks are
    // never held together here.
    if (id != kImage1Id && id != kImage2Id) {
        prnt("Fehler: internal error, wrong id returned");
        std::lock_guard<std::mutex> guard(resultLock_);
        aborted_ = true;
        return;
    }
    std::lock_guard<std::mutex> guard(resultLock_);
    // Errors are kept only on failure. After a success errors_ may still hold an older list, but
    // step prints the list only for RESULT_FAILED.
    result_ = ok ? RESULT_OK : RESULT_FAILED;
    if (!ok) errors_ = errors;
}

// result_ is not reset here; showImage sets it back to pending before each picture is queued.
tEpdcBench::teResult tEpdcBench::takeResult(tStringList* errors) {
    std::lock_guard<std::mutex> guard(resultLock_);
    *errors = errors_;
    return result_;
}

void tEpdcBench::changeState(teState next) {
    state_ = next;
    switch (next) {
    case ST_IDLE:
        if (methods_->enableEpdc) methods_->enableEpdc(false);
        break;
    case ST_REMOVE:
        prnt(" ");
        prnt("EPDC aus Testaufbau entfernen");
        break;
    case ST_INSERT:
        timeout_.setTimeout(kInsertWait_s);
        prnt(" ");
        prnt("EPDC in Testaufbau einlegen");
        break;
    case ST_MEASURE:
        prnt("EPDC erkannt");
        // The baseline is the mean of the readings taken in ST_INSERT with the supply off, so it
        // has to be taken before the supply is switched on.
        baseline_mW_ = powerMean();
        if (methods_->enableEpdc) methods_->enableEpdc(true);
        timeout_.setTimeout(kMeasure_s);
        break;
    case ST_IMAGE1:
        timeout_.setTimeout(kUpdateWait_s);
        showImage("epdcTestImg1.png", true, kImage1Id);
        break;
    case ST_IMAGE2:
        timeout_.setTimeout(kUpdateWait_s);
        showImage("epdcTestImg2.png", false, kImage2Id);
        break;
    }
}

void tEpdcBench::showImage(const char* file, bool clearScreen, const char* id) {
    {
        std::lock_guard<std::mutex> guard(resultLock_);
        // Reset before the picture is queued, so the first picture's OK is not taken as the second
        // picture's result.
        result_ = RESULT_PENDING;
    }
    // If the table has no showImageToDisplay, nothing is shown and the state ends through its 120
    // s timeout.
    if (methods_->showImageToDisplay)
        methods_->showImageToDisplay(file, 0, true, clearScreen, false, false, UPD_SRC_PRODUCTION_TEST, id);
}

void tEpdcBench::step() {
    {
        std::lock_guard<std::mutex> guard(resultLock_);
        if (aborted_) {
            aborted_ = false;
            changeState(ST_IDLE);
            return;
        }
    }
    tStringList errors;
    switch (state_) {
    case ST_IDLE:
        if (dut_connected()) changeState(ST_REMOVE);
        break;
    case ST_REMOVE:
        if (!dut_connected()) changeState(ST_INSERT);
        break;
    case ST_INSERT:
        // The state is left only when the 5 s are over and a board reads present. Until then every
        // pass adds a supply-off reading, even a pass after 5 s with no board yet.
        if (timeout_.timeoutOccured() && dut_connected())
            changeState(ST_MEASURE);
        else
            getPower();
        break;
    case ST_MEASURE: {
        if (!dut_connected()) {
            changeState(ST_IDLE);
            break;
        }
        if (!timeout_.timeoutOccured()) {
            getPower();
            break;
        }
        // The samples are never cleared. At one pass every 190 ms the 5 s give about 26 readings,
        // so the 20-reading window holds only supply-on draw. Example: baseline 2000 mW, then 2011
        // mW gives dP 11, which is accepted.
        const int dP = int(powerMean() - baseline_mW_);
        if (dP <= kTooLow_mW) {
            prnt("Leistungsaufnahme ist zu gering, DUT entfernen (dP = %dmW)", dP);
            changeState(ST_IDLE);
        } else if (dP >= kTooHigh_mW) {
            prnt("Leistungsaufnahme ist zu hoch, DUT entfernen, wahrscheinlich defekt (dP = %dmW)", dP);
            changeState(ST_IDLE);
        } else {
            prnt("Leistungsaufnahme ist o.k. (dP = %dmW)", dP);
            changeState(ST_IMAGE1);
        }
        break;
    }
    case ST_IMAGE1:
    case ST_IMAGE2: {
        // Removal is checked before the timeout, so a pulled board ends the run without a verdict.
        // A result that is still pending changes nothing until a later pass.
        if (!dut_connected()) {
            changeState(ST_IDLE);
            break;
        }
        if (timeout_.timeoutOccured()) {
            prnt("timeout aufgetreten");
            changeState(ST_IDLE);
            break;
        }
        const teResult result = takeResult(&errors);
        if (result == RESULT_OK) {
            // state_ is read before changeState overwrites it. An OK on the second picture is the
            // pass verdict, and going back to idle switches the supply off.
            prnt(state_ == ST_IMAGE1 ? "Bildupdate 1 o.k." : "Test BESTANDEN");
            changeState(state_ == ST_IMAGE1 ? ST_IMAGE2 : ST_IDLE);
        } else if (result == RESULT_FAILED) {
            prnt("Test FAILED");
            printErrorList(errors);
            changeState(ST_IDLE);
        }
        break;
    }
    }
}

bool tEpdcBench::dut_connected() {
    tSystemState state;
    if (methods_->getSystemState) methods_->getSystemState(&state);
    // Without getSystemState in the table, the state's default values are judged.
    const double t = state.panelTemperature[0];
    return t > kPresentAbove && t < kNoReading;
}

void tEpdcBench::getPower() {
    tSystemState state;
    if (methods_->getSystemState) methods_->getSystemState(&state);
    // mW = mV × mA / 1000, computed in 64 bits: 5000 mV at 400 mA gives 2000 mW.
    samples_mW_.push_back(int64_t(state.voltage1_mV) * int64_t(state.current1_mA) / 1000);
    // Keeps only the latest kSamples (20) readings by dropping the oldest.
    if (samples_mW_.size() > kSamples) samples_mW_.erase(samples_mW_.begin());
}

int64_t tEpdcBench::powerMean() const {
    if (samples_mW_.empty()) return 0;
    int64_t sum = 0;
    for (int64_t s : samples_mW_) sum += s;
    // Integer mean, truncated toward zero; 0 when there are no samples.
    return sum / int64_t(samples_mW_.size());
}

void tEpdcBench::printErrorList(const tStringList& errors) {
    prnt(" ");
    prnt("Fehlerliste:");
    for (const tString& e : errors) prnt("error: %s", e.c_str());
    for (const tString& e : errors) {
        // "70: ram check failed" matches. "700: other" and "70 no colon" do not. The hint is
        // printed once for each matching error, after the whole list.
        if (e.contains(":") && e.strBefor(":").toIntDef(-1) == kRamHintCode) {
            prnt(" ");
            prnt("Fehler: Problem zwischen EPDC und RAM");
        }
    }
}

} // namespace epdctest

// The engine's tests for the service technician: antenna-capacitance sweeps,
// tune and acquisition timing, and a data drain.  They report on the stream
// given (standard output by default) and in the log.
#include <sys/time.h>

#include <algorithm>
#include <climits>
#include <iostream>

#include "band_scan.h"
#include "dab_log.h"
#include "kt/tTime.h"

namespace {

// The sweep covers capacitances 1 through 128 inclusive, so one full run tunes 128 times.
constexpr uint16_t kFirstAntcap = 1;
constexpr uint16_t kLastAntcap = 128;
// Each capacitance averages this many RSSI reads with integer division, which truncates toward
// zero: reads of -10, -10, -11, -11, -11 sum to -53 and average to -10.
constexpr unsigned kRssiReads = 5;
// TuneTimeTest tunes indices 0 through 40 inclusive, 41 tunes in all.
constexpr unsigned kTuneTimeLastIndex = 40;
// A chip that never reports what a timing test waits for stops it here.
constexpr unsigned kMaxTimingPolls = 2000;

// Milliseconds since midnight from the system clock; 0 when it cannot be read.
unsigned msOfDay() {
    timeval tv{};
    if (gettimeofday(&tv, nullptr) != 0) return 0;
    // Epoch seconds modulo 86400 give the seconds since midnight UTC; for example 3723 s and
    // 456000 µs give 3723456 ms.
    return unsigned((tv.tv_sec % 86400) * 1000 + tv.tv_usec / 1000);
}

// Time between two msOfDay readings, across midnight as well.
unsigned elapsed(unsigned from, unsigned to) { return to >= from ? to - from : to + 86400000u - from; }

// Count, minimum and maximum of the timed calls of one test.
struct PollTimes {
    // min starts at UINT_MAX so that the first add always sets it; minimum() gives 0 instead of
    // that starting value when nothing was added.
    unsigned count = 0, min = UINT_MAX, max = 0;
    void add(unsigned ms) {
        ++count;
        min = std::min(min, ms);
        max = std::max(max, ms);
    }
    unsigned minimum() const { return count ? min : 0; }
};

} // namespace

int cDabBandScan::Test_DeterminePeakANTCAP_DAB(uint8_t index, uint16_t* best) {
    return Test_DeterminePeakANTCAP_DAB(index, best, std::cout);
}

// Tune and tune-complete results are ignored; only a failed RSSI read stops the sweep, which then
// returns COMMAND_ERROR with best holding the best capacitance found so far.
int cDabBandScan::Test_DeterminePeakANTCAP_DAB(uint8_t index, uint16_t* best, std::ostream& out) {
    if (!best) return INVALID_INPUT;
    if (!api_) return COMMAND_ERROR;
    out << "Test_DeterminePeakANTCAP_DAB" << std::endl;
    // Each pass sets antcap_ before tuning, so the caller's value is saved here and put back after
    // the loop, whether the sweep finished or failed.
    const uint16_t kept = antcap_;
    *best = 0;
    // Starting at INT32_MIN lets the first completed average win. The comparison is strict, so on
    // a tie the lower capacitance is kept.
    int32_t bestAverage = INT32_MIN;
    int r = SUCCESS;
    for (uint16_t antcap = kFirstAntcap; antcap <= kLastAntcap && r == SUCCESS; ++antcap) {
        antcap_ = antcap;
        _DAB_tune(index);
        _DAB_confirm_tune_complete();
        int32_t sum = 0;
        for (unsigned read = 0; read < kRssiReads; ++read) {
            int16_t value = 0;
            if (api_->getHighResolutionRssi(&value) != SUCCESS) {
                r = COMMAND_ERROR;
                break;
            }
            sum += value;
        }
        // Leaves before the average and the printout for the capacitance whose read failed.
        if (r != SUCCESS) break;
        const int32_t average = sum / int32_t(kRssiReads);
        if (average > bestAverage) {
            bestAverage = average;
            *best = antcap;
        }
        out << "antcount: " << antcap << std::endl;
    }
    antcap_ = kept;
    return r;
}

int cDabBandScan::Test_ANTCAP_DAB() { return Test_ANTCAP_DAB(std::cin, std::cout); }

int cDabBandScan::Test_ANTCAP_DAB(std::istream& in, std::ostream& out) {
    if (!api_) return COMMAND_ERROR;
    out << "Test_ANTCAP_DAB" << std::endl << "ANTCAP_DAB" << "\t avgRSSI" << std::endl << "Index: " << std::flush;
    unsigned index = 0;
    // Reading into an unsigned and rejecting values above 255 keeps an out-of-range index from
    // wrapping when it is narrowed to uint8_t.
    if (!(in >> index) || index > 255) {
        out << std::endl << "no frequency index given" << std::endl;
        return INVALID_INPUT;
    }
    for (antcap_ = kFirstAntcap; antcap_ <= kLastAntcap; ++antcap_) {
        _DAB_tune(uint8_t(index));
        const int r = _DAB_confirm_tune_complete();
        // BAD_FREQ is not logged, and the sweep goes on whatever the tune returned.
        if (r != SUCCESS && r != BAD_FREQ) PrintRETURN_CODE(RETURN_CODE(r), "DAB_confirm_tune_complete");
        int32_t sum = 0;
        for (unsigned read = 0; read < kRssiReads; ++read) {
            int16_t value = 0;
            const int rr = api_->getHighResolutionRssi(&value);
            // A failed read is logged and ends only this capacitance's reads; the sweep continues
            // and the result stays SUCCESS.
            if (rr != SUCCESS) {
                PrintRETURN_CODE(RETURN_CODE(rr), "getHighResolutionRssi");
                break;
            }
            sum += value;
        }
        out << "\t" << antcap_ << "\t" << sum / int32_t(kRssiReads) << std::endl;
    }
    return SUCCESS;
}

int cDabBandScan::TuneTimeTest() {
    if (!api_) return COMMAND_ERROR;
    for (unsigned index = 0; index <= kTuneTimeLastIndex; ++index) {
        // An index whose tune fails is skipped without a log line.
        if (_DAB_tune(uint8_t(index)) != SUCCESS) continue;
        PollTimes times;
        const unsigned start = msOfDay();
        _status_bits status{};
        int r = SUCCESS;
        // Each status read is timed on its own to give min and max. Polling ends at STCINT, a
        // failed read or 2000 reads, and delta t spans the whole polling.
        do {
            const unsigned before = msOfDay();
            r = api_->read_status(&status);
            times.add(elapsed(before, msOfDay()));
        } while (r == SUCCESS && !status.STCINT && times.count < kMaxTimingPolls);
        dab_log::print(dab_log::LOG_TEST, "TuneTimeTest: idx %u, count %u, delta t: %u ms (min: %u, max: %u)", index,
                       times.count, elapsed(start, msOfDay()), times.minimum(), times.max);
    }
    return SUCCESS;
}

int cDabBandScan::FindEnsembleTime(uint8_t index) {
    if (!api_) return COMMAND_ERROR;
    int r = _DAB_tune(index);
    if (r != SUCCESS) return r;
    // Waits once before a single status read; if STCINT is not set by then, the answer is TIMEOUT
    // without any polling.
    tTime::sleep(1000);
    r = api_->read_status(&status_);
    if (r != SUCCESS) return r;
    if (!status_.STCINT) return TIMEOUT;
    PollTimes times;
    const unsigned tm1 = msOfDay();
    // The queries write into metrics_, so the engine's stored metrics hold the last query's result
    // afterwards.
    for (;;) {
        const unsigned before = msOfDay();
        r = api_->digRadioState(false, false, false, &metrics_);
        times.add(elapsed(before, msOfDay()));
        if (r != SUCCESS || (metrics_.flags & DAB_METRIC_ACQ) || (metrics_.valid & DAB_METRIC_VALID)) break;
        if (times.count >= kMaxTimingPolls) {
            r = TIMEOUT;
            break;
        }
    }
    const unsigned tm2 = msOfDay();
    // The timing is logged whatever ended the loop, a failure or a TIMEOUT included.
    dab_log::print(dab_log::LOG_ALWAYS, "find ensamble time (count: %u) tm2 - tm1: %u ms (min: %u, max: %u)",
                   times.count, elapsed(tm1, tm2), times.minimum(), times.max);
    return r;
}

int cDabBandScan::GetDataTest() {
    if (!api_) return COMMAND_ERROR;
    for (;;) {
        // Apart from an overflow or a failed command, a set cancel flag is the only way out of
        // this loop.
        if (cancelled()) return TIMEOUT;
        _get_digital_service_data__data state{};
        int r = api_->getDigitalServiceData(true, false, &state);
        if (r != SUCCESS) return r;
        // The first query's overflow bit decides whether this round is the last, but the drain
        // below still runs so the data pending at the overflow is read.
        const bool overflow = state.DSRVOVFLINT != 0;
        _status_bits status{};
        r = api_->read_status(&status);
        // Reads blocks while the status shows DSRVINT, re-reading the status after each block; the
        // block contents are discarded.
        while (r == SUCCESS && status.DSRVINT) {
            _get_digital_service_data__data block{};
            r = api_->getDigitalServiceData(false, true, &block);
            if (r == SUCCESS) r = api_->read_status(&status);
        }
        if (r != SUCCESS) return r;
        tTime::sleep(1);
        if (overflow) return SUCCESS;
    }
}

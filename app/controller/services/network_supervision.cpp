#include "network_supervision.h"

#include "kt/tFile.h"

int64_t tNetworkSupervision::sinceLastReboot(int64_t now) const {
    tString text;
    if (!text.loadFromFile(stampFile_.c_str(), 64)) return -1;
    const int64_t last = text.toInt64Def(-1);
    if (last < 0 || last > now) return -1;  // unreadable, or the clock went back since
    return now - last;
}

tNetworkSupervision::Action tNetworkSupervision::onRefresh(bool succeeded, int64_t now) {
    if (succeeded) {
        failures_ = 0;
        heldBackNoted_ = false;
        return NONE;
    }
    ++failures_;
    if (failures_ <= kFailuresBeforeReboot) return NONE;
    const int64_t since = sinceLastReboot(now);
    if (since >= 0 && since < kRebootSpacing_s) {
        if (heldBackNoted_) return NONE;
        heldBackNoted_ = true;
        return HELD_BACK;
    }
    // Kept before the reboot is asked for, so that a reboot that comes
    // back into the same fault waits its hour.
    const tString stamp = tString::fromInt(now) + "\n";
    tFile::writeFileAtomic(stampFile_.c_str(), stamp.data(), stamp.size());
    return REBOOT;
}

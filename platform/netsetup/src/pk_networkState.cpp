/*
 * Keeps a snapshot of the interface list taken from an InterfaceSource, which is the system's
 * unless one is passed in. refresh replaces the snapshot only when the source succeeds. The
 * lookups read the last good snapshot by position or by name, and copy into out only when it is
 * non-null.
 */
#include "pk_networkState.h"

pk_networkState::pk_networkState() : source_(netsetup::systemInterfaces()) {}

pk_networkState::pk_networkState(std::unique_ptr<netsetup::InterfaceSource> source) : source_(std::move(source)) {}

pk_networkState::~pk_networkState() = default;

bool pk_networkState::refresh() {
    std::vector<tNetworkInterface> fresh;
    // Listing into a local vector first means a failing source leaves the previous list in place.
    if (!source_ || !source_->list(&fresh)) return false;
    interfaces_ = std::move(fresh);
    return true;
}

bool pk_networkState::getInterfaceByIndex(unsigned index, tNetworkInterface* out) const {
    if (index >= interfaces_.size()) return false;
    if (out) *out = interfaces_[index];
    return true;
}

bool pk_networkState::getInterface(const tString& name, tNetworkInterface* out) const {
    for (const tNetworkInterface& i : interfaces_) {
        if (i.name() != name) continue;
        if (out) *out = i;
        return true;
    }
    return false;
}

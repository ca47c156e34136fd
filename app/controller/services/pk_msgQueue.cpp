/*
 * Wraps a message queue so each tick reads all waiting messages at once and then takes them by
 * index as raw bytes.
 */
#include "pk_msgQueue.h"

#include "core/dfi_ovra_log.h"

pk_msgQueue::pk_msgQueue(const tString& name) : queue_(name) {
    if (!queue_.open()) dfi_ovra_log("msgQ: cannot open %s, no outside commands", name.c_str());
}

int pk_msgQueue::readMessages() {
    queue_.readAllBytes(messages_);
    return count();
}

bool pk_msgQueue::getMsg(int index, std::string& bytes) const {
    // Negative and past-the-end indexes leave bytes untouched and answer false.
    if (index < 0 || index >= count()) return false;
    bytes = messages_[static_cast<size_t>(index)];
    return true;
}

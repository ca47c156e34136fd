/*
 * Holds the root prefix under which the library's file paths are built. A mutex guards it, so
 * readers always see a whole value.
 */
#include "netsetup_files.h"

#include <mutex>

namespace netsetup {
namespace {
std::mutex rootMutex;
tString root;
} // namespace

void setRootPrefix(const tString& prefix) {
    std::lock_guard<std::mutex> l(rootMutex);
    root = prefix;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root == "/") root.clear();
}

tString rootPrefix() {
    std::lock_guard<std::mutex> l(rootMutex);
    return root;
}

tString interfacesFile() { return rootPrefix() + "/etc/network/interfaces"; }
tString hostApdFile() { return rootPrefix() + "/etc/hostapd.conf"; }

} // namespace netsetup

/*
 * Holds one process-wide tSoundFactory behind a mutex. setSoundFactory replaces it, and
 * soundFactory returns a copy, so callers never share the stored object.
 */
#include "controller/sound_factory.h"

#include <mutex>

namespace ovra {
namespace {

std::mutex factoryLock;
tSoundFactory& installed() {
    static tSoundFactory factory;
    return factory;
}

} // namespace

void setSoundFactory(tSoundFactory factory) {
    std::lock_guard<std::mutex> l(factoryLock);
    installed() = std::move(factory);
}

tSoundFactory soundFactory() {
    std::lock_guard<std::mutex> l(factoryLock);
    return installed();
}

} // namespace ovra

#pragma once
// How the controller holds each component: the object behind its own lock.
// A component is created, reached and deleted only while its lock is held,
// so a facade called from another thread sees either no component or the
// finished one, never one half-built or half-deleted.
#include <memory>

#include "kt/tCriticalSection.h"

template <typename T>
struct tComponent {
    explicit tComponent(const char* lockName = "") : lock(lockName) {}
    T* get() const { return object.get(); }

    tCriticalSection lock;
    std::unique_ptr<T> object;
};

